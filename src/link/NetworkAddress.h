#pragma once
// A port name that names a serial server on the network instead of a serial
// port: tcp://HOST:PORT carries the line's bytes and nothing else,
// rfc2217://HOST:PORT speaks Telnet with the COM port control option, which
// lets the program set the server's serial line to 115200 8N1. HOST is a
// name, an IPv4 address or an IPv6 address in brackets ([::1]).
#include <QString>

#include <optional>

namespace aviary {

struct NetworkAddress
{
    enum class Scheme { RawTcp, Rfc2217 };

    Scheme scheme = Scheme::RawTcp;
    QString host; // without brackets
    quint16 port = 0;

    // "HOST:PORT" as a user writes it ("[::1]:4001" for IPv6).
    QString hostAndPort() const;
    // The whole name back: "rfc2217://HOST:PORT".
    QString name() const;
};

// True when name starts with one of the two schemes (any letter case): it is
// meant as a network port, well formed or not.
bool isNetworkPortName(const QString &name);

// The address a network port name gives; nullopt with *error set (a sentence
// saying what is wrong) when name is not a well-formed one.
std::optional<NetworkAddress> parseNetworkAddress(const QString &name, QString *error = nullptr);

} // namespace aviary
