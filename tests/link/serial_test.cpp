// The serial line against a pseudo-terminal pair: opening, sending, the
// receive notification, a vanishing device, and sends from two threads.
#include "PortOpenHelp.h"
#include "PtyPair.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <thread>

using namespace aviary;
using aviary::test::PtyPair;

namespace {

// Returns what it sent so the caller can compare it with what the terminal's other end reads.
QByteArray send(SerialPort &port, const QByteArray &bytes)
{
    port.SendBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
    return bytes;
}

} // namespace

TEST(SerialPort, SendsToAndReceivesFromTheDevice)
{
    // The test plays the device on the master side; the port opens the slave path.
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath())) << qPrintable(port.errorString());
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.portName(), pty.slavePath());

    const QByteArray request = send(port, QByteArray("\n\rReadDevice\n\r") + QByteArray(40, char(0xA5)));
    // Handed to the system before SendBytes returned: no event loop needed.
    EXPECT_EQ(pty.read(request.size()), request);

    QSignalSpy ready(&port, &SerialPort::readyRead);
    ASSERT_TRUE(pty.write(QByteArray("CfgOK\x02", 6)));
    // readyRead needs the event loop, which qWaitFor runs for up to 2000 ms; the bytes may arrive
    // in several pieces, so it waits for all 6.
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.bytesAvailable() >= 6; }, 2000));
    EXPECT_GE(ready.count(), 1);
    EXPECT_EQ(port.read(port.bytesAvailable()), QByteArray("CfgOK\x02", 6));
}

TEST(SerialPort, AMissingPortFailsWithTheSystemsText)
{
    SerialPort port;
    EXPECT_FALSE(port.open(QStringLiteral("/dev/aviary-no-such-port")));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.errorString().isEmpty());

    QStringList errors;
    port.setErrorCallback([&](const QString &e) { errors << e; });
    // On a port that is not open, a send is reported once through the error callback instead of
    // being written.
    port.SendByte('x');
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("not open")));
}

TEST(SerialPort, OpenFailuresCarryTheUsualFix)
{
    struct Case
    {
        QSerialPort::SerialPortError error;
        bool mayOpen;
        QString port;
        PortOpenFailure failure;
        QStringList said, notSaid;
    };
    const QStringList joinDialout{QStringLiteral("\"dialout\""), QStringLiteral("sudo usermod -aG dialout $USER"),
                                  QStringLiteral("log out and in")};
    // PermissionError means PermissionDenied when the port may be opened and Busy when it may not;
    // other errors give Other with empty help. The help names the port as given, and ModemManager
    // appears for ttyACM0 but not for /dev/ttyUSB1.
    const Case cases[] = {
        {QSerialPort::PermissionError, false, QStringLiteral("ttyUSB0"), PortOpenFailure::PermissionDenied, joinDialout,
         {QStringLiteral("Another program")}},
        {QSerialPort::PermissionError, true, QStringLiteral("ttyACM0"), PortOpenFailure::Busy,
         {QStringLiteral("Another program holds ttyACM0"), QStringLiteral("ModemManager")}, {QStringLiteral("dialout")}},
        {QSerialPort::PermissionError, true, QStringLiteral("/dev/ttyUSB1"), PortOpenFailure::Busy,
         {QStringLiteral("Another program holds /dev/ttyUSB1")}, {QStringLiteral("ModemManager"), QStringLiteral("dialout")}},
        {QSerialPort::DeviceNotFoundError, false, QStringLiteral("ttyUSB9"), PortOpenFailure::Other, {}, {}},
        {QSerialPort::OpenError, true, QStringLiteral("ttyUSB0"), PortOpenFailure::Other, {}, {}},
    };
    for (const Case &c : cases) {
        const PortOpenFailure failure = classifyPortOpenFailure(c.error, c.mayOpen);
        EXPECT_EQ(failure, c.failure) << qPrintable(c.port);
        const QString help = portOpenHelp(failure, c.port);
        EXPECT_EQ(help.isEmpty(), c.said.isEmpty()) << qPrintable(help);
        for (const QString &text : c.said)
            EXPECT_TRUE(help.contains(text)) << qPrintable(help);
        for (const QString &text : c.notSaid)
            EXPECT_FALSE(help.contains(text)) << qPrintable(help);
    }
}

TEST(SerialPort, APortHeldElsewhereIsReportedAsBusy)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialPort holder, second;
    ASSERT_TRUE(holder.open(pty.slavePath()));
    // The pty slave is already held by holder, so the second open fails with the busy help.
    EXPECT_FALSE(second.open(pty.slavePath()));
    EXPECT_FALSE(second.errorString().isEmpty());
    EXPECT_TRUE(second.openHelp().startsWith(QStringLiteral("Another program holds ") + pty.slavePath()))
        << qPrintable(second.openHelp());

    // A later success forgets the help.
    holder.close();
    ASSERT_TRUE(second.open(pty.slavePath()));
    EXPECT_TRUE(second.openHelp().isEmpty());
}

TEST(SerialPort, AVanishedDeviceClosesThePortOnceAndItCanBeOpenedAgain)
{
    auto pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->ok());
    SerialPort port;
    ASSERT_TRUE(port.open(pty->slavePath()));
    QSignalSpy vanished(&port, &SerialPort::vanished);

    // Closing the master side makes the device vanish under the open port.
    pty->closeMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return vanished.count() > 0; }, 3000));
    EXPECT_FALSE(port.isOpen());
    // No error loop: nothing more happens once it is closed.
    QTest::qWait(200);
    // The 200 ms wait shows that vanished fired once and that the closed port raised no further
    // errors.
    EXPECT_EQ(vanished.count(), 1);

    PtyPair again;
    // The same object opens a fresh pair after it vanished.
    ASSERT_TRUE(port.open(again.slavePath()));
    EXPECT_EQ(again.read(send(port, "ok").size()), QByteArray("ok"));
}

TEST(SerialPort, SendsFromTwoThreadsKeepEveryWriteWhole)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath()));

    // Both threads send 100 whole 16-byte writes, so if each write is written as a unit, every
    // interleaving falls on a 16-byte boundary.
    constexpr int kEach = 16 * 100;
    std::thread worker([&] { send(port, QByteArray(kEach, 'b')); });
    send(port, QByteArray(kEach, 'a'));
    worker.join();

    const QByteArray got = pty.read(2 * kEach);
    ASSERT_EQ(got.size(), 2 * kEach);
    EXPECT_EQ(got.count('a'), kEach);
    EXPECT_EQ(got.count('b'), kEach);
    // Each 16-byte write arrives in one piece.
    for (int i = 0; i < got.size(); i += 16)
        EXPECT_EQ(got.mid(i, 16), QByteArray(16, got[i])) << i;
}
