// The program against a simulated Lark on a pseudo-terminal: the main
// window with the Lark window, aviary-devsim on the other side.
#include "DevicePort.h"
#include "DevsimProcess.h"
#include "FirmwareFile.h"
#include "LarkLayout.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "TestPrinters.h"
#include "LarkWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;
using aviary::test::RecordingModalUi;

namespace {

// Runs the main window with a Lark window against an aviary-devsim process; each test starts its
// own simulated device and opens the window on that device's port.
class LarkEndToEnd : public MainWindowTestFixture<LarkWindow>
{
protected:
    // Hands the fixture the Lark model, its layout and registerLark, so openWindow builds a
    // LarkWindow.
    LarkEndToEnd() : MainWindowTestFixture(Model::Lark, larkLayout(), registerLark) {}
    LarkWindow *openLark(const QString &port) { return openWindow(port); }
};

TEST_F(LarkEndToEnd, ReadFillsTheWindow)
{
    // Starts from the layout defaults and changes one field of each kind, so the read can only
    // match if every kind of value crosses the line intact.
    ConfigValue onDevice = larkLayout().defaults();
    onDevice.setField("accountNumber", QStringLiteral("12EF"));
    onDevice.setField("dataProtocol", lark::kRrk1);
    onDevice.setField("rrk1SlaveAddress", QStringLiteral("17"));
    onDevice.setField("remoteIp1Octet1", QStringLiteral("10"));
    onDevice.setField("pgm2Function", 4);
    onDevice.setCell("inputs", 3, "restore", true);
    onDevice.setCell("statusEvents", 0, "code", QStringLiteral("00000ABCD"));
    const QString stored = storedFile(onDevice);
    // The simulated device loads the stored configuration; an empty port means it failed to start,
    // and its log says why.
    DevsimProcess device({"--model", "lark", "--config", stored, "--verid", "2.17"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    LarkWindow *window = openLark(device.port());
    ASSERT_NE(window, nullptr);
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    // The whole window must equal what the stored file shows, not only the fields set above.
    EXPECT_EQ(window->collectValue(), shownFor(readAll(stored)));
    EXPECT_EQ(window->findChild<QComboBox *>("ComboBox1")->currentText(), "RRK1");
    // RRK1 is the protocol that enables the slave-address box, as the DataProtocolRule test of the
    // window shows.
    EXPECT_TRUE(window->findChild<QLineEdit *>("Edit17")->isEnabled());
    EXPECT_TRUE(main->logPane()->toPlainText().contains("Receiving Lark configuration data..."));
    // A configuration just read counts as unmodified.
    EXPECT_FALSE(window->isModified());
    // The port closes once the exchange is over.
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);
    EXPECT_EQ(main->statusText(2), "Disconnected");
}

TEST_F(LarkEndToEnd, WrittenConfigurationIsWhatTheWindowShows)
{
    const QString dump = files.filePath("device.ncfg");
    // The blank device writes whatever configuration it receives to the file given by
    // --dump-config.
    DevsimProcess device({"--model", "lark", "--blank", "--dump-config", dump});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    LarkWindow *window = openLark(device.port());
    ASSERT_NE(window, nullptr);
    window->findChild<QLineEdit *>("Edit2")->setText("ABCD");
    window->findChild<QLineEdit *>("Edit4")->setText("192");
    window->findChild<QLineEdit *>("Edit33")->setText("7F");
    window->findChild<QLineEdit *>("Edit22")->setText("65000");
    window->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(lark::kEbs);
    // 70000 is 0x11170; keeping the low 16 bits leaves 0x1170, which is 4464.
    window->findChild<QLineEdit *>("Edit1")->setText("70000"); // only its low 16 bits are kept
    window->findChild<QCheckBox *>("CheckBox6")->setChecked(true);
    window->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    // Removing the dump here means the existence check after the write can only be met by the dump
    // this write causes.
    QFile::remove(dump);
    // The bytes the controls encode to before the write; the device's dump must hold exactly
    // these.
    const std::optional<QByteArray> shown = window->imageFromControls();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(window->isModified());

    main->writeDevice();
    ASSERT_TRUE(waitForMessage("Configuration was sent", 5000)) << ui.messages().join('|').toStdString();
    EXPECT_FALSE(window->isModified()) << "the device holds the edits";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 2000);
    const ConfigFile::Decoded stored = ConfigFile::decode(Model::Lark, readAll(dump));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.image.toHex(), shown->toHex());
    const ConfigValue storedValue = larkLayout().decode(stored.image);
    EXPECT_EQ(storedValue.text("accountNumber"), "ABCD");
    EXPECT_EQ(storedValue.text("ebsSerialNumber"), QString::number(70000 & 0xFFFF));
    EXPECT_EQ(storedValue.text("macAddressByte3"), "7F");
    // Reading it back, once the write's exchange has closed the port, shows the same.
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);
    // Resetting to the defaults first makes sure the values afterwards come from the read and not
    // from the edits still on screen.
    window->showValue(larkLayout().defaults());
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(window->collectValue(), storedValue);
}

TEST_F(LarkEndToEnd, SilentDeviceIsNotRespondingAndThePortIsClosed)
{
    DevsimProcess device({"--model", "lark", "--silent"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    LarkWindow *window = openLark(device.port());
    ASSERT_NE(window, nullptr);

    QElapsedTimer clock;
    clock.start();
    // Subtracting those 200 ms below puts frameSent at the moment the frame left.
    main->writeDevice(); // returns 200 ms after the frame went out
    const qint64 frameSent = clock.elapsed() - 200;
    EXPECT_TRUE(main->devicePort().isOpen());
    ASSERT_TRUE(waitForMessage("Device Not Responding", 6000)) << ui.messages().join('|').toStdString();
    const qint64 afterFrame = clock.elapsed() - frameSent;
    // The window gives up 3000 ms after the frame, the Timer1 interval the window tests check; the
    // 600 ms margin absorbs scheduling delays.
    EXPECT_GE(afterFrame, 3000);
    EXPECT_LT(afterFrame, 3600);
    // The last modal call is the Device Not Responding box, which offers only Ok.
    EXPECT_EQ(ui.calls.last().buttons, RecordingModalUi::Ok);
    EXPECT_FALSE(main->devicePort().isOpen());
    EXPECT_EQ(main->statusText(2), "Disconnected");
}

TEST_F(LarkEndToEnd, FirmwareUpdateThroughTheFirmwareTab)
{
    const aviary::test::FirmwareFile fw = aviary::test::buildFirmware({3, 400, 0x80, 1, 0, 1024, 2}, LengthOrder::HighFirst, 5);
    const QString file = files.filePath("lark.enc");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fw.file);
    }
    const QString stored = files.filePath("stored.bin");
    // The device resets itself half a second after the update and writes the firmware it received
    // to the dump file.
    DevsimProcess device({"--model", "lark", "--reset-after", "0.5", "--dump-firmware", stored});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    LarkWindow *window = openLark(device.port());
    ASSERT_NE(window, nullptr);
    auto *tabs = window->findChild<QTabWidget *>("TPageControl1");

    ui.fileAnswers << file;
    // The file dialog is answered with the firmware file queued above; the update then runs by
    // itself, with the Firmware tab shown in place of the configuration tab.
    main->updateFirmware();
    EXPECT_TRUE(main->exchangeState().FirmwareLoaded);
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(0));

    // The flag drops once the update has ended; 15 s bounds the whole transfer.
    QTRY_VERIFY_WITH_TIMEOUT(!main->exchangeState().FirmwareLoaded, 15000);
    EXPECT_EQ(main->statusText(0), "Firmware update complete");
    // A successful update raises no message box.
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
    const QString log = main->logPane()->toPlainText();
    EXPECT_TRUE(log.contains("Hardware Lark is connected"));
    EXPECT_TRUE(log.contains("Firmware file is closing"));
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_FALSE(tabs->isTabVisible(1));
    // The thread's end closes the port.
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 3000);
    EXPECT_EQ(main->transferThreads(), 0);
    QElapsedTimer clock;
    clock.start();
    QByteArray got;
    // The device writes its dump in its own time, so the file is polled for up to 3 s until it
    // matches the firmware data.
    while (clock.elapsed() < 3000 && got != fw.data) {
        got = readAll(stored);
        QTest::qWait(20);
    }
    EXPECT_TRUE(got == fw.data) << got.size() << " of " << fw.data.size() << " bytes stored";
}

} // namespace
