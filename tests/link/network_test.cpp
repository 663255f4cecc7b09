// Network ports: the names, the Telnet side of RFC 2217 as a byte machine,
// and the port itself against a listener on the loopback that plays the
// serial server (raw, RFC 2217, silent, refusing, unreachable, vanishing).
#include "DevicePort.h"
#include "LoopbackListener.h"
#include "NetworkAddress.h"
#include "NetworkPort.h"
#include "TelnetComPort.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <thread>

using namespace aviary;
using aviary::test::LoopbackListener;

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int BINARY = 0, ECHO = 1, SGA = 3, COMPORT = 44;

// The line settings the program asks for: 115200 baud, 8 data bits, no
// parity, 1 stop bit, no flow control.
const QByteArray kLineSettings = bytes({IAC, SB, COMPORT, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE,
                                        IAC, SB, COMPORT, 2, 8, IAC, SE,
                                        IAC, SB, COMPORT, 3, 1, IAC, SE,
                                        IAC, SB, COMPORT, 4, 1, IAC, SE,
                                        IAC, SB, COMPORT, 5, 1, IAC, SE});
const QByteArray kOpening = bytes({IAC, WILL, COMPORT, IAC, WILL, BINARY, IAC, DO, BINARY});
// What a server answers to each setting: the same value under code + 100.
const QByteArray kSettingsTaken = bytes({IAC, SB, COMPORT, 101, 0x00, 0x01, 0xC2, 0x00, IAC, SE,
                                         IAC, SB, COMPORT, 102, 8, IAC, SE,
                                         IAC, SB, COMPORT, 103, 1, IAC, SE,
                                         IAC, SB, COMPORT, 104, 1, IAC, SE,
                                         IAC, SB, COMPORT, 105, 1, IAC, SE});

QByteArray feed(TelnetComPort &telnet, const QByteArray &wire, QByteArray &answers)
{
    return telnet.receive(wire.constData(), wire.size(), answers);
}

void sendAll(Transport &port, const QByteArray &data)
{
    port.SendBytes(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()));
}

} // namespace

TEST(NetworkAddress, ReadsTheTwoSchemesAndSaysWhatIsWrongWithABadName)
{
    struct Case {
        QString name;
        bool ok;
        NetworkAddress::Scheme scheme;
        QString host;
        quint16 port;
        QString error; // part of the text for a bad name
    };
    using S = NetworkAddress::Scheme;
    const QList<Case> cases = {
        {"tcp://192.168.1.20:4001", true, S::RawTcp, "192.168.1.20", 4001, {}},
        {"rfc2217://panel-7.site.example:2217", true, S::Rfc2217, "panel-7.site.example", 2217, {}},
        {"RFC2217://localhost:1", true, S::Rfc2217, "localhost", 1, {}},
        {"  tcp://[::1]:65535 ", true, S::RawTcp, "::1", 65535, {}},
        {"tcp://host", false, S::RawTcp, {}, 0, "port number is missing"},
        {"tcp://:4001", false, S::RawTcp, {}, 0, "host is missing"},
        {"tcp://host:0", false, S::RawTcp, {}, 0, "\"0\" is not a port number (1 to 65535)"},
        {"tcp://host:65536", false, S::RawTcp, {}, 0, "not a port number"},
        {"tcp://host:+40", false, S::RawTcp, {}, 0, "not a port number"},
        {"tcp://host:4001/", false, S::RawTcp, {}, 0, "not a port number"},
        {"tcp://::1:4001", false, S::RawTcp, {}, 0, "An IPv6 address goes in brackets"},
        {"tcp://[host]:4001", false, S::RawTcp, {}, 0, "host is not an IPv6 address"},
        {"tcp://bad_host!:4001", false, S::RawTcp, {}, 0, "\"bad_host!\" is not a host name or address"},
        {"telnet://host:23", false, S::RawTcp, {}, 0, "tcp://HOST:PORT or rfc2217://HOST:PORT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(isNetworkPortName(c.name), !c.name.startsWith("telnet"));
        QString error;
        const std::optional<NetworkAddress> address = parseNetworkAddress(c.name, &error);
        ASSERT_EQ(address.has_value(), c.ok) << error.toStdString();
        if (c.ok) {
            EXPECT_EQ(address->scheme, c.scheme);
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
            EXPECT_EQ(parseNetworkAddress(address->name())->hostAndPort(), address->hostAndPort());
        } else {
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        }
    }
    EXPECT_EQ(parseNetworkAddress("tcp://[::1]:4001")->hostAndPort(), "[::1]:4001");
    EXPECT_EQ(parseNetworkAddress("RFC2217://Host:7")->name(), "rfc2217://Host:7");
    EXPECT_FALSE(isNetworkPortName("/dev/ttyUSB0"));
    EXPECT_FALSE(isNetworkPortName("ttyS0"));
}

TEST(TelnetComPort, AnswersAServersGreetingAndSetsTheLineOnceTheComPortOptionIsAgreed)
{
    TelnetComPort telnet;
    EXPECT_EQ(telnet.opening(), kOpening);
    // What ser2net's telnet(rfc2217) accepter sends on a new connection.
    const QByteArray greeting = bytes({IAC, WILL, SGA, IAC, DO, SGA, IAC, WILL, ECHO, IAC, DONT, ECHO,
                                       IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, COMPORT});
    QByteArray answers;
    EXPECT_TRUE(feed(telnet, greeting, answers).isEmpty());
    // Go-ahead and echo refused both ways; binary and the COM port option
    // were asked for, so their agreement needs no answer; then the settings.
    EXPECT_EQ(answers, bytes({IAC, DONT, SGA, IAC, WONT, SGA, IAC, DONT, ECHO}) + kLineSettings);
    EXPECT_TRUE(telnet.settingsSent());
    EXPECT_FALSE(telnet.settingsAnswered());

    // The same requests again change nothing, so they get no answer: no loop.
    answers.clear();
    feed(telnet, bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, COMPORT}), answers);
    EXPECT_TRUE(answers.isEmpty());

    // The server's answers, cut anywhere, with a notice of the modem lines.
    const QByteArray reply = bytes({IAC, SB, COMPORT, 107, 0x30, IAC, SE}) + kSettingsTaken;
    for (qsizetype i = 0; i < reply.size(); ++i)
        EXPECT_TRUE(feed(telnet, reply.mid(i, 1), answers).isEmpty());
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(telnet.settingsAnswered());
    EXPECT_EQ(telnet.serverBaudRate(), 115200u);
}

TEST(TelnetComPort, DoublesAndUndoublesTheByte255AndTakesCommandsBetweenData)
{
    const QByteArray data = bytes({'C', 0xFF, 0x00, 0xFF, 0xFF, '\r', 0x00});
    const QByteArray wire = TelnetComPort::escape(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()));
    EXPECT_EQ(wire, bytes({'C', 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, '\r', 0x00}));

    TelnetComPort telnet;
    telnet.opening();
    QByteArray answers;
    // Every cut of the wire, with a refused option and a NOP in the middle.
    const QByteArray mixed = wire.left(3) + bytes({IAC, WILL, 7, IAC, 241}) + wire.mid(3);
    for (qsizetype cut = 0; cut <= mixed.size(); ++cut) {
        SCOPED_TRACE(cut);
        TelnetComPort t;
        t.opening();
        QByteArray a;
        QByteArray got = feed(t, mixed.left(cut), a);
        got += feed(t, mixed.mid(cut), a);
        EXPECT_EQ(got, data);
        EXPECT_EQ(a, bytes({IAC, DONT, 7}));
    }
    // A subnegotiation that never ends with IAC SE ends at the next command.
    EXPECT_EQ(feed(telnet, bytes({IAC, SB, COMPORT, 106, IAC, DO, SGA, 'x'}), answers), "x");
    EXPECT_EQ(answers, bytes({IAC, WONT, SGA}));
}

TEST(TelnetComPort, FollowsTheServerWhenItTurnsOptionsOffOrRefusesTheComPortOption)
{
    TelnetComPort telnet;
    telnet.opening();
    QByteArray answers;
    feed(telnet, bytes({IAC, WILL, BINARY, IAC, DONT, COMPORT}), answers);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(telnet.comPortRefused());
    EXPECT_FALSE(telnet.settingsSent());
    // Binary was on: turning it off is acknowledged once.
    feed(telnet, bytes({IAC, WONT, BINARY, IAC, WONT, BINARY}), answers);
    EXPECT_EQ(answers, bytes({IAC, DONT, BINARY}));
}

TEST(NetworkPort, RawTcpCarriesTheLinesBytesAsTheyAre)
{
    LoopbackListener server;
    ASSERT_TRUE(server.ok());
    DevicePort port;
    ASSERT_TRUE(port.open(server.url("tcp"))) << port.openFailureMessage().toStdString();
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.isNetwork());
    ASSERT_TRUE(server.accept());

    const QByteArray request = QByteArray("\n\rReadDevice\n\r") + bytes({0xFF, 0x00, 0xFF, 0xFF}) + QByteArray(20, char(0xA5));
    sendAll(port, request);
    // Handed to the system before SendBytes returned: no event loop needed.
    EXPECT_EQ(server.receive(request.size()), request);

    QSignalSpy ready(&port, &DevicePort::readyRead);
    const QByteArray answer = QByteArray("CFGDATASEND") + bytes({0xFF, 0xFF, 0x00, 0xFF});
    ASSERT_TRUE(server.send(answer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.bytesAvailable() >= answer.size(); }, 2000));
    EXPECT_GE(ready.count(), 1);
    EXPECT_EQ(port.read(port.bytesAvailable()), answer);

    port.close();
    EXPECT_TRUE(server.peerClosed());
}

TEST(NetworkPort, Rfc2217SetsTheLineBeforeTheFirstRequestAndEscapesTheData)
{
    LoopbackListener server;
    ASSERT_TRUE(server.ok());
    QByteArray heardFirst;
    std::thread serial_server([&] {
        if (!server.accept())
            return;
        heardFirst = server.receive(kOpening.size());
        // Agree, with a byte of the device's among the negotiation.
        server.send(bytes({IAC, DO, COMPORT, IAC, WILL, BINARY, IAC, DO, BINARY, 'V', 0xFF, 0xFF}));
        heardFirst += server.receive(kLineSettings.size());
        server.send(kSettingsTaken);
    });
    NetworkPort port;
    const bool opened = port.open(server.url("rfc2217"));
    serial_server.join();
    ASSERT_TRUE(opened) << port.errorString().toStdString();
    EXPECT_EQ(heardFirst, kOpening + kLineSettings);
    ASSERT_NE(port.telnet(), nullptr);

    const QByteArray frame = bytes({'\n', '\r', 0xFF, 0x01, 0xFF});
    sendAll(port, frame);
    EXPECT_EQ(server.receive(7), bytes({'\n', '\r', 0xFF, 0xFF, 0x01, 0xFF, 0xFF}));

    // What the device said during the negotiation comes after open().
    QSignalSpy ready(&port, &NetworkPort::readyRead);
    ASSERT_TRUE(ready.wait(2000));
    ASSERT_TRUE(server.send(bytes({'O', 'K', 0xFF, 0xFF, IAC, WILL, 5, 0x00})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.bytesAvailable() >= 6; }, 2000));
    EXPECT_EQ(port.read(100), bytes({'V', 0xFF, 'O', 'K', 0xFF, 0x00}));
    // The unwanted option is refused.
    EXPECT_EQ(server.receive(3), bytes({IAC, DONT, 5}));
    EXPECT_TRUE(port.telnet()->settingsAnswered());
    EXPECT_EQ(port.telnet()->serverBaudRate(), 115200u);
}

TEST(NetworkPort, Rfc2217SendsTheSettingsAheadOfTheDataWithoutWaitingForTheirAnswers)
{
    // The server answers the settings only once the first request has come:
    // open() must not wait for those answers, yet the settings must precede
    // the request. A server that refuses the COM port option gets the
    // request straight after the opening.
    struct Case {
        const char *name;
        int agreeAfterMs;
        bool refuse;
    };
    const Case cases[] = {
        {"agrees at once", 0, false},
        {"agrees late", 300, false},
        {"refuses", 0, true},
    };
    const QByteArray request("\n\rReadDevice\n\r");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackListener server;
        ASSERT_TRUE(server.ok());
        QByteArray heard;
        std::thread serial_server([&] {
            if (!server.accept())
                return;
            heard = server.receive(kOpening.size());
            QThread::msleep(c.agreeAfterMs);
            server.send(bytes({IAC, c.refuse ? DONT : DO, COMPORT, IAC, WILL, BINARY, IAC, DO, BINARY}));
            heard += server.receive((c.refuse ? 0 : kLineSettings.size()) + request.size());
            if (!c.refuse)
                server.send(kSettingsTaken);
        });
        NetworkPort port;
        QElapsedTimer clock;
        clock.start();
        const bool opened = port.open(server.url("rfc2217"));
        const qint64 openMs = clock.elapsed();
        if (opened)
            sendAll(port, request);
        serial_server.join();
        ASSERT_TRUE(opened) << port.errorString().toStdString();
        EXPECT_GE(openMs, c.agreeAfterMs - 50);
        EXPECT_LT(openMs, c.agreeAfterMs + NetworkPort::kSettingsTimeoutMs / 2);
        EXPECT_EQ(heard, kOpening + (c.refuse ? QByteArray() : kLineSettings) + request);
        ASSERT_NE(port.telnet(), nullptr);
        EXPECT_EQ(port.telnet()->comPortRefused(), c.refuse);
        if (c.refuse)
            continue;
        // The answers come while the port is in use: negotiation, not data.
        EXPECT_TRUE(QTest::qWaitFor([&] { return port.telnet()->settingsAnswered(); }, 2000));
        EXPECT_EQ(port.telnet()->serverBaudRate(), 115200u);
        EXPECT_EQ(port.bytesAvailable(), 0);
    }
}

TEST(NetworkPort, ASilentServerIsWaitedForOnlyBrieflyAndThenGetsTheData)
{
    LoopbackListener server;
    ASSERT_TRUE(server.ok());
    NetworkPort port;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(port.open(server.url("rfc2217")));
    EXPECT_GE(clock.elapsed(), NetworkPort::kSettingsTimeoutMs - 50);
    EXPECT_LT(clock.elapsed(), NetworkPort::kSettingsTimeoutMs + 1000);
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.receive(kOpening.size()), kOpening);
    sendAll(port, "\n\rReadDevice\n\r");
    EXPECT_EQ(server.receive(14), "\n\rReadDevice\n\r");
}

TEST(NetworkPort, AServerThatCannotBeReachedFailsWithTheSystemsText)
{
    // A port that nobody listens on: the listener is gone again.
    quint16 closedPort = 0;
    {
        LoopbackListener gone;
        closedPort = gone.port();
    }
    DevicePort port;
    const QString name = QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort);
    EXPECT_FALSE(port.open(name));
    EXPECT_FALSE(port.isOpen());
    const DevicePort::OpenFailure refused = port.openFailure();
    EXPECT_TRUE(refused.connecting);
    EXPECT_EQ(refused.where, QStringLiteral("127.0.0.1:%1").arg(closedPort));
    EXPECT_EQ(refused.reason, "Connection refused");
    EXPECT_EQ(port.openFailureMessage(), QStringLiteral("Cannot connect to 127.0.0.1:%1: Connection refused").arg(closedPort));
    EXPECT_EQ(port.portName(), name);

    // A name that is no address is not tried at all.
    EXPECT_FALSE(port.open("rfc2217://host"));
    EXPECT_FALSE(port.openFailure().connecting);
    EXPECT_EQ(port.openFailureMessage(),
              "Cannot open rfc2217://host: The port number is missing. A network port is written tcp://HOST:PORT or "
              "rfc2217://HOST:PORT.");

    // Sending on a port that did not open fails with a text, as on a serial port.
    QStringList errors;
    port.setErrorCallback([&](const QString &e) { errors << e; });
    port.SendByte('x');
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Network port rfc2217://host is not open");
}

TEST(NetworkPort, AServerThatNeverAnswersTheConnectionRunsIntoTheConnectTimeout)
{
    // A full queue of a listener that takes no connection: the next
    // handshake is never answered.
    LoopbackListener server(0);
    ASSERT_TRUE(server.ok());
    NetworkPort first;
    ASSERT_TRUE(first.open(server.url("tcp")));
    DevicePort port;
    port.network().setConnectTimeoutMs(300);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(port.open(server.url("tcp")));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(port.openFailure().connecting);
    EXPECT_EQ(port.openFailure().reason, "Socket operation timed out");
}

TEST(NetworkPort, ADroppedConnectionIsAPortThatWentAwayAfterItsLastBytes)
{
    LoopbackListener server;
    ASSERT_TRUE(server.ok());
    DevicePort port;
    QByteArray got;
    QStringList events;
    QObject::connect(&port, &DevicePort::readyRead, [&] {
        got += port.read(port.bytesAvailable());
        events << "data";
    });
    QObject::connect(&port, &DevicePort::vanished, [&] { events << "gone"; });
    ASSERT_TRUE(port.open(server.url("tcp")));
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.send("last words"));
    server.closeConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains("gone"); }, 3000));
    EXPECT_EQ(got, "last words");
    EXPECT_EQ(events.last(), "gone");
    EXPECT_EQ(events.count("gone"), 1);
    EXPECT_FALSE(port.isOpen());

    // Sending now fails at once; the port opens again for the next command.
    QStringList errors;
    port.setErrorCallback([&](const QString &e) { errors << e; });
    port.SendByte('x');
    EXPECT_EQ(errors.size(), 1);
    ASSERT_TRUE(port.open(server.url("tcp")));
    ASSERT_TRUE(server.accept());
    sendAll(port, "again");
    EXPECT_EQ(server.receive(5), "again");
}

TEST(NetworkPort, ASendIntoAConnectionTheServerResetFailsAndThePortGoesAway)
{
    LoopbackListener server;
    ASSERT_TRUE(server.ok());
    DevicePort port;
    QSignalSpy gone(&port, &DevicePort::vanished);
    QStringList errors;
    port.setErrorCallback([&](const QString &e) { errors << e; });
    ASSERT_TRUE(port.open(server.url("tcp")));
    ASSERT_TRUE(server.accept());
    server.closeConnection();
    // The first send after the close draws the reset; a later one fails.
    for (int i = 0; i < 50 && errors.isEmpty(); ++i) {
        sendAll(port, QByteArray(16, 'x'));
        QThread::msleep(10);
    }
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0] == "Broken pipe" || errors[0] == "Connection reset by peer"
                || errors[0].startsWith("Network port")) << errors[0].toStdString();
    ASSERT_TRUE(gone.count() == 1 || gone.wait(2000));
    EXPECT_FALSE(port.isOpen());
}

TEST(NetworkPort, TheUiThreadAndAWriteThreadSendWholeBlocks)
{
    LoopbackListener server;
    ASSERT_TRUE(server.ok());
    NetworkPort port;
    ASSERT_TRUE(port.open(server.url("rfc2217")));
    ASSERT_TRUE(server.accept());
    server.receive(kOpening.size());
    constexpr int kBlocks = 200;
    const QByteArray a(16, char(0xFF)), b(16, 'b');
    std::thread writer([&] {
        for (int i = 0; i < kBlocks; ++i)
            sendAll(port, a);
    });
    for (int i = 0; i < kBlocks; ++i)
        sendAll(port, b);
    writer.join();
    const QByteArray wire = server.receive(kBlocks * 32 + kBlocks * 16);
    ASSERT_EQ(wire.size(), kBlocks * 48);
    // Each block arrived whole: 32 bytes of doubled 0xFF or 16 of 'b'.
    for (qsizetype at = 0; at < wire.size();) {
        if (wire[at] == 'b') {
            ASSERT_EQ(wire.mid(at, 16), b) << at;
            at += 16;
        } else {
            ASSERT_EQ(wire.mid(at, 32), QByteArray(32, char(0xFF))) << at;
            at += 32;
        }
    }
}
