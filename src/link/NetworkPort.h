#pragma once
// A serial server on the network in place of a serial port: tcp://HOST:PORT
// (the line's bytes as they are) or rfc2217://HOST:PORT (Telnet with the COM
// port control option; see TelnetComPort). It behaves as SerialPort does:
// open() returns once the line can be used, reading happens on the owner's
// thread through readyRead(), writes go straight to the socket under a lock
// from any thread, and a connection that drops is a port that went away.
//
// The exchanges are short requests answered within fixed waits, so small
// segments go out at once (TCP_NODELAY); keep-alive probes find a server
// that vanished without a word while the port is open.
#include "LineTransport.h"
#include "NetworkAddress.h"
#include "TelnetComPort.h"

#include <QMutex>
#include <QObject>
#include <QTcpSocket>

#include <optional>

namespace aviary {

class NetworkPort : public QObject, public LineTransport
{
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 5000;
    // How long open() waits for an RFC 2217 server to agree to the COM port
    // option, so that the line settings go out first; a server that says
    // nothing gets the data all the same.
    static constexpr int kSettingsTimeoutMs = 1000;
    // How long close() waits for the server to take what was sent.
    static constexpr int kCloseDrainMs = 1000;

    explicit NetworkPort(QObject *parent = nullptr);
    ~NetworkPort() override;

    // Connects to name ("tcp://HOST:PORT", "rfc2217://HOST:PORT"); false
    // with errorString() set when the name is not one, or the connection
    // cannot be made within the connect timeout.
    bool open(const QString &name);
    void close();
    bool isOpen() const { return open_; }
    // The name last given to open(), as given.
    QString portName() const { return name_; }
    // The address of the last open(), when its name was well formed.
    std::optional<NetworkAddress> address() const { return address_; }
    QString errorString() const { return errorString_; }
    // False when the last open() failed on the name itself, before any
    // connection was tried.
    bool triedToConnect() const { return triedToConnect_; }

    qint64 bytesAvailable() const { return received_.size(); }
    QByteArray read(qint64 maxSize);
    // What has arrived and not been read: bytesAvailable() and what the
    // socket and the system hold (as it crossed the wire).
    qint64 bytesWaiting() const;

    std::optional<uint32_t> lostAtMs() const override;

    void setConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
    // How long a write may wait for room in the socket's send buffer.
    void setWriteTimeoutMs(int ms) { writeTimeoutMs_ = ms; }
    // The Telnet side of an rfc2217:// connection (nullptr for tcp://).
    const TelnetComPort *telnet() const { return telnet_ ? &*telnet_ : nullptr; }

signals:
    // Bytes of the line are waiting to be read.
    void readyRead();
    // The connection dropped (server gone, network down); the port has
    // already been closed.
    void vanished();

protected:
    bool writeRaw(const uint8_t *data, int count, QString &errorText) override;
    // Bytes of the line the socket has not sent yet (no more than it holds).
    int queuedBytes() const override;

private:
    friend class DevicePort;

    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void closeVanished();
    // Sends what is left and ends the connection in order; the caller
    // holds writeMutex_.
    void finishSending();
    // Closes at once, whatever is still on its way.
    void drop();
    void takeFromSocket();
    bool negotiateSettings();
    // Sends bytes already in wire form; the caller holds writeMutex_.
    bool sendWire(const char *data, qsizetype count, QString &errorText);
    void tuneSocket();

    QTcpSocket socket_;
    QString name_;
    std::optional<NetworkAddress> address_;
    QString errorString_;
    bool triedToConnect_ = false;
    bool open_ = false;
    bool opening_ = false;  // readyRead() waits until open() has returned
    std::optional<TelnetComPort> telnet_; // owner's thread only
    bool telnetLine_ = false;             // guarded by writeMutex_
    QByteArray received_;
    mutable QMutex writeMutex_;
    int fd_ = -1; // guarded by writeMutex_
    std::optional<uint32_t> lostAt_; // guarded by writeMutex_
    int connectTimeoutMs_ = kConnectTimeoutMs;
    int writeTimeoutMs_ = 2000;
};

} // namespace aviary
