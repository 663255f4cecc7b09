#include "NetworkAddress.h"

#include "ProgramText.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace aviary {

namespace {

const ProgramText kNetworkPortUsage("NetworkPortUsage", "A network port is written tcp://HOST:PORT or rfc2217://HOST:PORT.");
const ProgramText kNotIpv6("NetworkPortNotIpv6", "%1 is not an IPv6 address. %2");
const ProgramText kNoPortNumber("NetworkPortNoPortNumber", "The port number is missing. %1");
const ProgramText kIpv6InBrackets("NetworkPortIpv6InBrackets", "An IPv6 address goes in brackets: [%1]:PORT.");
const ProgramText kNoHost("NetworkPortNoHost", "The host is missing. %1");
const ProgramText kNotHostName("NetworkPortNotHostName", "\"%1\" is not a host name or address. %2");
const ProgramText kNotPortNumber("NetworkPortNotPortNumber", "\"%1\" is not a port number (1 to 65535). %2");

const QString kRawScheme = QStringLiteral("tcp://");
const QString kRfc2217Scheme = QStringLiteral("rfc2217://");

// Lets error be null; the result is always false.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A host name of letters, digits, hyphens and dots, as a resolver takes it.
bool isHostName(const QString &host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?"
                                                        "(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*\\.?$"));
    // Names are limited to 253 characters. Labels start and end with a letter or digit, and one
    // trailing dot is allowed, so "a-b.example." passes while "-a" and "a..b" fail.
    return host.size() <= 253 && name.match(host).hasMatch();
}

} // namespace

QString NetworkAddress::hostAndPort() const
{
    // A colon in the host marks an IPv6 literal, so host "::1" with port 4001 prints as
    // "[::1]:4001".
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

QString NetworkAddress::name() const
{
    return (scheme == Scheme::Rfc2217 ? kRfc2217Scheme : kRawScheme) + hostAndPort();
}

bool isNetworkPortName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.startsWith(kRawScheme, Qt::CaseInsensitive) || trimmed.startsWith(kRfc2217Scheme, Qt::CaseInsensitive);
}

std::optional<NetworkAddress> parseNetworkAddress(const QString &name, QString *error)
{
    const QString usage = kNetworkPortUsage;
    const QString trimmed = name.trimmed();
    NetworkAddress address;
    QString rest;
    if (trimmed.startsWith(kRawScheme, Qt::CaseInsensitive)) {
        rest = trimmed.mid(kRawScheme.size());
    } else if (trimmed.startsWith(kRfc2217Scheme, Qt::CaseInsensitive)) {
        address.scheme = NetworkAddress::Scheme::Rfc2217;
        rest = trimmed.mid(kRfc2217Scheme.size());
    } else {
        fail(error, usage);
        return std::nullopt;
    }

    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        // Needs a ']' followed directly by ':'; "[::1]4001" and "[::1" get the usage text.
        if (close < 0 || rest.mid(close + 1, 1) != QLatin1String(":")) {
            fail(error, usage);
            return std::nullopt;
        }
        address.host = rest.mid(1, close - 1);
        // close + 2 skips both the ']' and the ':'.
        portText = rest.mid(close + 2);
        QHostAddress literal;
        if (!literal.setAddress(address.host) || literal.protocol() != QAbstractSocket::IPv6Protocol) {
            fail(error, kNotIpv6.arg(address.host, usage));
            return std::nullopt;
        }
    } else {
        // The last colon splits host from port, so "a:b:80" leaves host "a:b", which the next
        // check rejects as unbracketed IPv6.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0) {
            fail(error, kNoPortNumber.arg(usage));
            return std::nullopt;
        }
        address.host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (address.host.contains(QLatin1Char(':'))) {
            fail(error, kIpv6InBrackets.arg(address.host));
            return std::nullopt;
        }
        if (address.host.isEmpty()) {
            fail(error, kNoHost.arg(usage));
            return std::nullopt;
        }
        if (!isHostName(address.host)) {
            fail(error, kNotHostName.arg(address.host, usage));
            return std::nullopt;
        }
    }

    bool ok = false;
    const uint port = portText.toUInt(&ok, 10);
    // toUInt takes a sign and spaces; a port is digits only.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // Five digits still allow 99999, so the range test stays. "0", "65536" and the empty port of
    // "host:" all fail here.
    if (!ok || !digits.match(portText).hasMatch() || port < 1 || port > 65535) {
        fail(error, kNotPortNumber.arg(portText, usage));
        return std::nullopt;
    }
    address.port = quint16(port);
    return address;
}

} // namespace aviary
