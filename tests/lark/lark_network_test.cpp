// The window with a Lark behind a real serial server: ser2net, configured as
// docs/network.md says, serves aviary-devsim's pseudo-terminal on the
// loopback. Read, write with "Verify after writing", Compare with Device and
// a firmware update, over rfc2217:// and tcp://; the port box offers the
// network ports that opened; a server that dies ends the exchange as a
// device that dies on a serial line does; an unreachable server says so.
#include "DevicePort.h"
#include "DevsimProcess.h"
#include "FirmwareFile.h"
#include "ImagesOf0xFF.h"
#include "LarkLayout.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "PortComboBox.h"
#include "RecentNetworkPorts.h"
#include "Ser2netProcess.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "LarkWindow.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

class LarkOverNetwork : public MainWindowTestFixture<LarkWindow>
{
protected:
    LarkOverNetwork() : MainWindowTestFixture(Model::Lark, larkLayout(), registerLark) {}

    int logCount(const QString &text) const { return int(main->logPane()->toPlainText().count(text)); }
    bool waitUntilClosed() { return QTest::qWaitFor([&] { return !main->devicePort().isOpen(); }, 3000); }
};

#define SKIP_WITHOUT_SER2NET()                                                                                        \
    if (Ser2netProcess::program().isEmpty())                                                                           \
    GTEST_SKIP() << Ser2netProcess::skipReason().toStdString()

TEST_F(LarkOverNetwork, ReadWriteVerifyCompareAndUpdateThroughTheServer)
{
    SKIP_WITHOUT_SER2NET();
    const QByteArray key = ImageKeys::fromFile(QStringLiteral(AVIARY_BIN_DIR "/imagekeys.ini")).keyFor(Model::Lark);
    const QByteArray image = test::imageFullOf0xFF(Model::Lark, key);
    ASSERT_FALSE(image.isEmpty());
    const QString imageFile = files.filePath("start.bin");
    {
        QFile f(imageFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(image);
    }
    const QString firmwareDump = files.filePath("fw.bin");
    DevsimProcess device({"--model", "lark", "--image", imageFile, "--dump-firmware", firmwareDump});
    Ser2netProcess server(device.port());
    ASSERT_TRUE(server.ok()) << device.log().toStdString() << server.log().toStdString();
    WriteSetting(setting::VerifyAfterWriting, "1");

    LarkWindow *window = openWindow(server.rfc2217Url());
    ASSERT_NE(window, nullptr);
    ConfigValue held = larkLayout().decode(image); // what the device holds
    for (const QString &port : {server.rfc2217Url(), server.rawUrl()}) {
        SCOPED_TRACE(port.toStdString());
        main->setPortOverride(port);
        ui.calls.clear();
        window->showValue(larkLayout().defaults());

        main->readDevice();
        // The port opens before the request goes out; the log pane keeps
        // only its tail once the frame's bytes follow.
        EXPECT_TRUE(main->logPane()->toPlainText().contains(port + " is opened"))
            << main->logPane()->toPlainText().right(400).toStdString();
        ASSERT_TRUE(waitForMessage("Configuration was received", 5000))
            << ui.messages().join('|').toStdString() << server.log().toStdString();
        EXPECT_EQ(window->collectValue(), held);
        EXPECT_EQ(main->statusText(1), port);
        ASSERT_TRUE(waitUntilClosed());
        EXPECT_EQ(main->statusText(2), "Disconnected");

        // An edit written and read back.
        window->findChild<QLineEdit *>("Edit2")->setText(port.startsWith("tcp") ? "ABCD" : "1234");
        const int verified = logCount("Verified");
        main->writeDevice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return logCount("Verified") > verified; }, 5000))
            << main->logPane()->toPlainText().toStdString();
        EXPECT_TRUE(ui.messages().contains("Configuration was sent and verified")) << ui.messages().join('|').toStdString();
        EXPECT_TRUE(ui.differences.isEmpty());
        ASSERT_TRUE(waitUntilClosed());
        held = window->collectValue();

        main->compareWithDeviceAction()->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.differences.isEmpty(); }, 5000))
            << ui.messages().join('|').toStdString();
        EXPECT_TRUE(ui.differences.takeLast().rows.isEmpty()) << "the device holds what the window shows";
        ASSERT_TRUE(waitUntilClosed());
    }

    // The port box offers both, the last one used first.
    EXPECT_EQ(RecentNetworkPorts::list(), (QStringList{server.rawUrl(), server.rfc2217Url()}));
    main->settingsDialog()->listPorts();
    EXPECT_GE(main->settingsDialog()->portBox()->findData(server.rawUrl()), 0);
    EXPECT_GE(main->settingsDialog()->portBox()->findData(server.rfc2217Url()), 0);

    // A firmware update through the Firmware tab, over RFC 2217.
    const test::FirmwareFile fw = test::buildFirmware({0xFF, 400, 0x1FF, 3}, LengthOrder::HighFirst, 5);
    const QString fwFile = files.filePath("lark.enc");
    {
        QFile f(fwFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fw.file);
    }
    main->setPortOverride(server.rfc2217Url());
    ui.fileAnswers << fwFile;
    main->updateFirmware();
    ASSERT_TRUE(main->exchangeState().FirmwareLoaded);
    QTest::qWait(300);
    device.signal(SIGUSR2); // the installer resets the device
    ASSERT_TRUE(QTest::qWaitFor([&] { return !main->exchangeState().FirmwareLoaded; }, 15000)) << device.log().toStdString();
    EXPECT_EQ(main->statusText(0), "Firmware update complete");
    ASSERT_TRUE(waitUntilClosed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::fileBytes(firmwareDump) == fw.data; }, 3000));
}

// The server dies while the window waits for "CfgOK": the same messages, the
// same closed port and the same window as when the device dies on a serial line.
TEST_F(LarkOverNetwork, AServerThatDiesEndsTheWriteAsADeviceThatDies)
{
    SKIP_WITHOUT_SER2NET();
    struct Ending {
        QStringList messages;
        bool portClosed = false;
        ConfigValue shown;
    };
    LarkWindow *window = openWindow();
    ASSERT_NE(window, nullptr);
    window->findChild<QLineEdit *>("Edit2")->setText("ABCD");
    const auto writeUntil = [&](const QString &port, DevsimProcess &device, const std::function<void()> &kill) {
        ui.calls.clear();
        main->setPortOverride(port);
        main->writeDevice();
        EXPECT_TRUE(device.waitForLog("not answered (fault)", 5000)) << device.log().toStdString();
        kill();
        // The Lark's response time, and a little more.
        QTest::qWait(4000);
        return Ending{ui.messages(), waitUntilClosed(), window->collectValue()};
    };

    Ending serial;
    {
        DevsimProcess device({"--model", "lark", "--no-cfgok-part", "1"});
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        serial = writeUntil(device.port(), device, [&] { device.kill(); });
    }
    DevsimProcess device({"--model", "lark", "--no-cfgok-part", "1"});
    Ser2netProcess server(device.port());
    ASSERT_TRUE(server.ok()) << device.log().toStdString() << server.log().toStdString();
    const Ending network = writeUntil(server.rfc2217Url(), device, [&] { server.kill(); });

    EXPECT_FALSE(serial.messages.isEmpty());
    EXPECT_EQ(network.messages, serial.messages);
    EXPECT_TRUE(serial.portClosed);
    EXPECT_TRUE(network.portClosed);
    EXPECT_EQ(network.shown, serial.shown);
    EXPECT_EQ(main->statusText(2), "Disconnected");
}

TEST_F(LarkOverNetwork, AServerThatCannotBeReachedIsNamedWithTheSystemsReason)
{
    const quint16 closed = Ser2netProcess::freeLoopbackPort();
    LarkWindow *window = openWindow(QStringLiteral("rfc2217://127.0.0.1:%1").arg(closed));
    ASSERT_NE(window, nullptr);
    main->readDevice();
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Cannot connect to 127.0.0.1:%1: Connection refused").arg(closed)});
    EXPECT_FALSE(main->devicePort().isOpen());
    EXPECT_TRUE(RecentNetworkPorts::list().isEmpty()) << "only ports that opened are offered again";
}

} // namespace
