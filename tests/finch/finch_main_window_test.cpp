// The Finchv2 window inside the main window: the commands it cannot serve,
// and a whole firmware update over a fake USB device.
#include "FakeHid.h"
#include "FinchLayout.h"
#include "HidLink.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "TFinch_cfg.h"
#include "UsbBootloader.h"

#include <QAction>
#include <QTabWidget>
#include <QFile>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

class Finchv2MainWindow : public MainWindowTestFixture<TFinchv2_cfg>
{
protected:
    Finchv2MainWindow() : MainWindowTestFixture(Model::Finchv2, finchv2Layout(), registerFinchv2) {}
};

TEST_F(Finchv2MainWindow, WhatItDoesNotOfferIsGreyedWithTheReason)
{
    QAction *item = main->deviceAction(Model::Finchv2);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    const QString usualTip = main->ToolButton13->toolTip();

    const QString usualOpenTip = main->FileOpen1->statusTip();

    TFinchv2_cfg *window = openWindow();
    ASSERT_NE(window, nullptr);
    for (QAction *a : {main->WriteDevice1, main->ToolButton13, main->FileSave1, main->FileSaveAs1}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(a->toolTip().contains("cannot write or save a Finchv2")) << a->objectName().toStdString();
        EXPECT_EQ(a->statusTip(), a->toolTip()) << "the reason also where the status bar shows it";
    }
    // Nothing to open either: greyed, saying why. A comparison it offers.
    EXPECT_FALSE(main->FileOpen1->isEnabled());
    EXPECT_TRUE(main->FileOpen1->statusTip().contains("opens no configuration files for the Finchv2"))
        << main->FileOpen1->statusTip().toStdString();
    EXPECT_EQ(main->FileOpen1->toolTip(), main->FileOpen1->statusTip());
    EXPECT_TRUE(main->CompareWithFile1->isEnabled());
    // The report is the Stork's alone.
    EXPECT_FALSE(main->ToolButton14->isEnabled());
    EXPECT_FALSE(main->ToolButton14->toolTip().isEmpty());
    // Its tab is named after the model the Devices menu names.
    auto *tabs = window->findChild<QTabWidget *>("TPageControl1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "Finchv2 Configuration");
    EXPECT_TRUE(main->ReadDevice1->isEnabled());
    EXPECT_TRUE(main->Update1->isEnabled());
    // The end of a transfer thread gives back only what the window allows.
    main->setTransferCommandsEnabled(false);
    main->setTransferCommandsEnabled(true);
    EXPECT_FALSE(main->WriteDevice1->isEnabled());

    main->CloseAllConfigurators();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QAction *a : {main->WriteDevice1, main->ToolButton13, main->FileSave1, main->FileSaveAs1, main->FileOpen1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(main->ToolButton13->toolTip(), usualTip);
    EXPECT_EQ(main->FileOpen1->statusTip(), usualOpenTip);
}

// The simulated bootloader on the other side of the fake USB device: it
// hears the output reports and answers with input reports.
class UsbDeviceSide
{
public:
    UsbDeviceSide(std::shared_ptr<test::FakeHidHandle> device, int fileSize)
        : device_(device), bootloader([device](const QByteArray &report) { device->pushInput(report); }, fileSize)
    {
    }
    // Hands the output reports written since the last call to the bootloader.
    void serve()
    {
        const QList<QByteArray> outputs = device_->outputs();
        for (; seen_ < outputs.size(); ++seen_) {
            reports.append(outputs[seen_]);
            bootloader.outputReport(outputs[seen_]);
        }
    }

    std::shared_ptr<test::FakeHidHandle> device_;
    devsim::UsbBootloader bootloader;
    QList<QByteArray> reports;

private:
    int seen_ = 0;
};

TEST_F(Finchv2MainWindow, FirmwareUpdateOverUsb)
{
    test::FakeHidBackend backend;
    auto device = backend.plugOurs();
    main->useHidBackend(backend);
    ASSERT_TRUE(main->HidDevice->connected());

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
    main->Update1Click();
    ASSERT_TRUE(main->Exchange.FirmwareLoaded);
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
    EXPECT_EQ(side.bootloader.blocks(), 3);
    EXPECT_EQ(side.bootloader.badReports(), 0);
    // Every report: identifier 0, the payload count, 63 bytes of room.
    ASSERT_FALSE(side.reports.isEmpty());
    for (const QByteArray &report : side.reports) {
        EXPECT_EQ(report.size(), 65);
        EXPECT_EQ(report[0], '\0');
        EXPECT_LE(uint8_t(report[1]), 63);
    }
    EXPECT_EQ(side.reports[0].mid(1, 4), QByteArray("\x03" "CON", 4));
    EXPECT_TRUE(main->RichEdit1->toPlainText().contains("Update successful"));
    QTRY_VERIFY_WITH_TIMEOUT(!main->Exchange.FirmwareLoaded, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(main->TransferThreads == 0, 3000);
}

} // namespace
