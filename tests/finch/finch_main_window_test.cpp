// The Finchv2 window inside the main window: the commands it cannot serve,
// and a whole firmware update over a fake USB device.
#include "FakeHid.h"
#include "FinchLayout.h"
#include "HidLink.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "FinchWindow.h"
#include "UsbBootloader.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

// Tests the Finchv2 configurator inside the real main window: which commands it greys out and with
// what reason, and a whole firmware update carried over a fake HID device. Finchv2MainWindow
// builds the main-window fixture for the Finchv2 model. Finchv2Update adds a plugged fake device,
// a firmware file on disk and an opened window before each test. UsbDeviceSide plays the device:
// serve() hands each output report the program has written to a simulated bootloader, and the
// bootloader's answers go back into the fake device as input reports. serveUntilEnded repeats
// serve() between short event-loop waits until the armed update has ended.
class Finchv2MainWindow : public MainWindowTestFixture<Finchv2Window>
{
protected:
    Finchv2MainWindow() : MainWindowTestFixture(Model::Finchv2, finchv2Layout(), registerFinchv2) {}
};

TEST_F(Finchv2MainWindow, WhatItDoesNotOfferIsGreyedWithTheReason)
{
    QAction *item = main->deviceAction(Model::Finchv2);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    // Taken before any window opens, so the end of the test can check that closing the window puts
    // back exactly these tips.
    const QString usualTip = main->writeDeviceButton()->toolTip();

    const QString usualOpenTip = main->openFileAction()->statusTip();

    Finchv2Window *window = openWindow();
    ASSERT_NE(window, nullptr);
    // Every way to write or save (menu item, toolbar button, Save, Save As) is greyed, and the
    // same reason appears in both the tooltip and the status tip.
    for (QAction *a : {main->writeDeviceAction(), main->writeDeviceButton(), main->saveFileAction(), main->saveFileAsAction()}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(a->toolTip().contains("cannot write or save a Finchv2")) << a->objectName().toStdString();
        EXPECT_EQ(a->statusTip(), a->toolTip()) << "the reason also where the status bar shows it";
    }
    // Nothing to open either: greyed, saying why. A comparison it offers.
    EXPECT_FALSE(main->openFileAction()->isEnabled());
    EXPECT_TRUE(main->openFileAction()->statusTip().contains("opens no configuration files for the Finchv2"))
        << main->openFileAction()->statusTip().toStdString();
    EXPECT_EQ(main->openFileAction()->toolTip(), main->openFileAction()->statusTip());
    EXPECT_TRUE(main->compareWithFileAction()->isEnabled());
    // The report is the Stork's alone.
    EXPECT_FALSE(main->reportButton()->isEnabled());
    EXPECT_FALSE(main->reportButton()->toolTip().isEmpty());
    // Its tab is named after the model the Devices menu names.
    auto *tabs = window->findChild<QTabWidget *>("TPageControl1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "Finchv2 Configuration");
    EXPECT_TRUE(main->readDeviceAction()->isEnabled());
    EXPECT_TRUE(main->updateFirmwareAction()->isEnabled());
    // The end of a transfer thread gives back only what the window allows.
    main->setTransferCommandsEnabled(false);
    main->setTransferCommandsEnabled(true);
    EXPECT_FALSE(main->writeDeviceAction()->isEnabled());

    main->closeAllConfigurators();
    // Delivers the posted deferred deletes now, so the closed window is really gone before the
    // actions are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QAction *a : {main->writeDeviceAction(), main->writeDeviceButton(), main->saveFileAction(), main->saveFileAsAction(), main->openFileAction()})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(main->writeDeviceButton()->toolTip(), usualTip);
    EXPECT_EQ(main->openFileAction()->statusTip(), usualOpenTip);
}

// The simulated bootloader on the other side of the fake USB device: it
// hears the output reports and answers with input reports.
class UsbDeviceSide
{
public:
    // The reply callback pushes every bootloader answer back into the fake device as an input
    // report. The size is the number of bytes the bootloader takes; the reset tests pass fewer
    // bytes than the file holds, which makes it reset early.
    UsbDeviceSide(std::shared_ptr<test::FakeHidHandle> device, int fileSize)
        : device_(device), bootloader([device](const QByteArray &report) { device->pushInput(report); }, fileSize),
          seen_(int(device->outputs().size())) // what an earlier update wrote is not for this bootloader
    {
    }
    // Hands the output reports written since the last call to the bootloader.
    void serve()
    {
        const QList<QByteArray> outputs = device_->outputs();
        // Each output report is handed over once and in write order; reports keeps a copy of each
        // one for the checks at the end.
        for (; seen_ < outputs.size(); ++seen_) {
            reports.append(outputs[seen_]);
            bootloader.outputReport(outputs[seen_]);
        }
    }

    std::shared_ptr<test::FakeHidHandle> device_;
    devsim::UsbBootloader bootloader;
    QList<QByteArray> reports;

private:
    // Index of the next output report not yet handed to the bootloader.
    int seen_ = 0;
};

// One input report carrying payload.
QByteArray inputReport(const QByteArray &payload)
{
    // Byte 0 stays 0 as the report identifier, byte 1 holds the payload length and the payload
    // starts at byte 2; e.g. "\r\nRESET\r\n" gives byte 1 = 9 and ends at byte 10, the rest zero.
    QByteArray report(65, '\0');
    report[1] = char(payload.size());
    report.replace(2, payload.size(), payload);
    return report;
}

// Blocks of 100, 61 and 3 bytes, their lengths low byte first: the first spans two reports.
QByteArray threeBlockFile()
{
    // The file is (2+100) + (2+61) + (2+3) = 170 bytes, the total the reset failure lines name.
    // The first block's 102 bytes are more than the 63 a report can carry.
    QByteArray file;
    for (int n : {100, 61, 3}) {
        // The high length byte is always 0 because every length here is below 256.
        file.append(char(n)).append('\0');
        for (int i = 0; i < n; ++i)
            file.append(char((n + i) & 0xFF));
    }
    return file;
}

class Finchv2Update : public Finchv2MainWindow
{
protected:
    void SetUp() override
    {
        Finchv2MainWindow::SetUp();
        // The device is plugged in before the backend is handed over, so the link finds it and is
        // connected at once.
        device = backend.plugOurs();
        main->useHidBackend(backend);
        ASSERT_TRUE(main->usbLink()->connected());
        path = files.filePath("finchv2.enc");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        ASSERT_NE(openWindow(), nullptr);
    }
    void startUpdate()
    {
        // Queued answer to the file dialog that updateFirmware opens.
        ui.fileAnswers << path;
        main->updateFirmware();
    }
    // Serves the device side until the update has ended, or for ms.
    bool serveUntilEnded(UsbDeviceSide &side, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        // Keeps going while an update is armed or any transfer thread is still running, bounded by
        // ms. The 5 ms waits let queued signals and the device's answers be processed.
        while ((main->exchangeState().FirmwareLoaded || main->transferThreads() > 0) && clock.elapsed() < ms) {
            side.serve();
            QTest::qWait(5);
        }
        // True only when FirmwareLoaded has cleared; a timeout with the update still armed gives
        // false.
        return !main->exchangeState().FirmwareLoaded;
    }
    QStringList log() const { return main->logPane()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    test::FakeHidBackend backend;
    std::shared_ptr<test::FakeHidHandle> device;
    const QByteArray file = threeBlockFile();
    QString path;
};

TEST_F(Finchv2Update, TheTransferGoesOnWhileThePromptIsOpen)
{
    UsbDeviceSide side(device, int(file.size()));
    bool endedUnderThePrompt = false;
    // Runs while a modal box is up: the whole transfer is served from inside the prompt, so the
    // update must progress without the box being closed.
    ui.whileOpen = [&](const QString &text) {
        if (text != "Please connect and reset your hardware...")
            return;
        // The installer resets the device and reads the box for a while.
        side.bootloader.announce();
        endedUnderThePrompt = serveUntilEnded(side, 5000);
    };
    startUpdate();
    // Cleared because the callback holds side and endedUnderThePrompt by reference.
    ui.whileOpen = nullptr;
    EXPECT_TRUE(endedUnderThePrompt);
    EXPECT_EQ(side.bootloader.received(), file);
    EXPECT_EQ(ui.messages(), QStringList({"Please connect and reset your hardware...",
                                          "Update successful. Reset module to continue..."}));
}

TEST_F(Finchv2Update, AResetBeforeTheWholeFileIsAFailure)
{
    struct Case {
        const char *name;
        int deviceTakes; // bytes after which the device resets
        const char *line;
    };
    // 102 is the first block with its two length bytes; 170 is the whole file.
    const Case cases[] = {
        {"before any block", 0, "The device reset after 0 of the 170 bytes of the file had been sent"},
        {"after the first block", 102, "The device reset after 102 of the 170 bytes of the file had been sent"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty message list, because both cases share one fixture.
        ui.calls.clear();
        // A fresh side per case; its report count skips what the earlier case wrote.
        UsbDeviceSide side(device, c.deviceTakes);
        startUpdate();
        // With 0 bytes the device resets before its bootloader ever announces itself.
        if (c.deviceTakes == 0)
            device->pushInput(inputReport("\r\nRESET\r\n")); // before its bootloader said anything
        else
            side.bootloader.announce();
        ASSERT_TRUE(serveUntilEnded(side, 5000));
        EXPECT_EQ(ui.messages(), QStringList({"Please connect and reset your hardware...", "Update failure"}));
        EXPECT_TRUE(log().contains(c.line)) << log().join('\n').toStdString();
        EXPECT_TRUE(log().contains("Update failure"));
        EXPECT_FALSE(log().contains("Update successful"));
        // The transfer thread must be finished before the next case starts another update.
        QTRY_VERIFY_WITH_TIMEOUT(main->transferThreads() == 0, 3000);
    }
}

TEST_F(Finchv2Update, AResetFromBeforeTheUpdateAnswersNothingOfIt)
{
    // The device reset (and said so) while no update was armed.
    device->pushInput(inputReport("\r\nRESET\r\n"));
    // The RESET must have been processed and logged before the update is armed.
    QTRY_VERIFY_WITH_TIMEOUT(main->logPane()->toPlainText().contains("RESET"), 2000);

    UsbDeviceSide side(device, int(file.size()));
    startUpdate();
    QTest::qWait(200);
    // 200 ms after arming, the earlier RESET has not ended the update.
    EXPECT_TRUE(main->exchangeState().FirmwareLoaded) << "the old \"RESET\" ends nothing";
    side.bootloader.announce();
    ASSERT_TRUE(serveUntilEnded(side, 5000));
    EXPECT_EQ(side.bootloader.received(), file);
    EXPECT_EQ(ui.messages(), QStringList({"Please connect and reset your hardware...",
                                          "Update successful. Reset module to continue..."}));
}

TEST_F(Finchv2Update, AReportTheSystemRefusesEndsTheUpdateAtOnce)
{
    UsbDeviceSide side(device, int(file.size()));
    // Only the first write succeeds, so the first firmware block is refused.
    device->failWritesAfter(1); // "CON" goes out, the first block does not
    startUpdate();
    side.bootloader.announce();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(serveUntilEnded(side, 5000));
    // Under 3000 ms shows the refused write ended the update, not the 20 s no-progress timeout.
    EXPECT_LT(clock.elapsed(), 3000) << "not after the 20 s without progress";
    EXPECT_EQ(ui.messages(), QStringList({"Please connect and reset your hardware...", "Update failure"}));
    EXPECT_TRUE(log().contains("The USB device did not take a firmware block: Broken pipe"))
        << log().join('\n').toStdString();
}

// The same end-to-end update built inline: the prompt is awaited first, then the bootloader
// announces itself and is served until the success message.
TEST_F(Finchv2MainWindow, FirmwareUpdateOverUsb)
{
    test::FakeHidBackend backend;
    auto device = backend.plugOurs();
    main->useHidBackend(backend);
    ASSERT_TRUE(main->usbLink()->connected());

    // Blocks of 100, 61 and 3 bytes: the first spans two reports.
    QByteArray file;
    for (int n : {100, 61, 3}) {
        file.append(char(n)).append('\0');
        for (int i = 0; i < n; ++i)
            file.append(char((n + i) & 0xFF));
    }
    const QString path = files.filePath("finchv2.enc");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    ASSERT_NE(openWindow(), nullptr);
    ui.fileAnswers << path;
    main->updateFirmware();
    // The update is armed as soon as updateFirmware returns.
    ASSERT_TRUE(main->exchangeState().FirmwareLoaded);
    ASSERT_TRUE(waitForMessage("Please connect and reset your hardware...", 2000));

    UsbDeviceSide side(device, int(file.size()));
    side.bootloader.announce();
    QElapsedTimer clock;
    clock.start();
    while (!ui.messages().contains("Update successful. Reset module to continue...") && clock.elapsed() < 15000) {
        side.serve();
        QTest::qWait(5);
    }
    ASSERT_TRUE(ui.messages().contains("Update successful. Reset module to continue..."))
        << ui.messages().join('|').toStdString();
    EXPECT_EQ(side.bootloader.received(), file);
    // Three blocks received and no malformed report, although the first block needed two reports.
    EXPECT_EQ(side.bootloader.blocks(), 3);
    EXPECT_EQ(side.bootloader.badReports(), 0);
    // Every report: identifier 0, the payload count, 63 bytes of room.
    ASSERT_FALSE(side.reports.isEmpty());
    for (const QByteArray &report : side.reports) {
        EXPECT_EQ(report.size(), 65);
        EXPECT_EQ(report[0], '\0');
        EXPECT_LE(uint8_t(report[1]), 63);
    }
    // The first report carries the payload length 3 and then "CON".
    EXPECT_EQ(side.reports[0].mid(1, 4), QByteArray("\x03" "CON", 4));
    EXPECT_TRUE(main->logPane()->toPlainText().contains("Update successful"));
    // The armed state clears after success, and the transfer threads finish as well.
    QTRY_VERIFY_WITH_TIMEOUT(!main->exchangeState().FirmwareLoaded, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(main->transferThreads() == 0, 3000);
}

} // namespace
