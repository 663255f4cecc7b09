// The Finchv2 window inside the main window: the commands it cannot serve,
// and a whole firmware update over a fake USB device.
#include "FakeHid.h"
#include "FinchLayout.h"
#include "HidLink.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "TFinch_cfg.h"

#include <QAction>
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

TEST_F(Finchv2MainWindow, WriteAndSaveAreDisabledWithAToolTipWhileItIsActive)
{
    QAction *item = main->deviceAction(Model::Finchv2);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    const QString usualTip = main->ToolButton13->toolTip();

    ASSERT_NE(openWindow(), nullptr);
    for (QAction *a : {main->WriteDevice1, main->ToolButton13, main->FileSave1, main->FileSaveAs1}) {
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(a->toolTip().contains("cannot write or save a Finchv2")) << a->objectName().toStdString();
    }
    EXPECT_TRUE(main->ReadDevice1->isEnabled());
    EXPECT_TRUE(main->Update1->isEnabled());
    // The end of a transfer thread gives back only what the window allows.
    main->setTransferCommandsEnabled(false);
    main->setTransferCommandsEnabled(true);
    EXPECT_FALSE(main->WriteDevice1->isEnabled());

    main->CloseAllConfigurators();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QAction *a : {main->WriteDevice1, main->ToolButton13, main->FileSave1, main->FileSaveAs1})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(main->ToolButton13->toolTip(), usualTip);
}

// The bootloader on the other side of the fake USB device: it announces
// itself, starts on "CON", acknowledges each block once its bytes are in
// and resets after the last. It runs on the test's thread between waits.
class Finchv2Bootloader
{
public:
    Finchv2Bootloader(std::shared_ptr<test::FakeHidHandle> device, QByteArray file)
        : device_(std::move(device)), file_(std::move(file))
    {
    }

    void announce() { say("\r\nFinchv2_boot_1v0\r\n"); }

    // Looks at the output reports that arrived since the last call.
    void serve()
    {
        const QList<QByteArray> outputs = device_->outputs();
        for (; seen_ < outputs.size(); ++seen_) {
            const QByteArray &report = outputs[seen_];
            const QByteArray payload = report.mid(2, uint8_t(report[1]));
            reports.append(report);
            if (!started_) {
                if (payload == "CON") {
                    started_ = true;
                    say("\r\nBOOT\r\n");
                }
                continue;
            }
            received.append(payload);
            blockBytes_ += payload;
            while (blockBytes_.size() >= 2) {
                const int n = uint8_t(blockBytes_[0]) | uint8_t(blockBytes_[1]) << 8;
                if (blockBytes_.size() < n + 2)
                    break;
                blockBytes_.remove(0, n + 2);
                say(received.size() == file_.size() ? "\r\nRESET\r\n" : "\r\nACK\r\n");
            }
        }
    }

    QList<QByteArray> reports; // as written, identifier and count included
    QByteArray received;       // the payloads after "CON"

private:
    void say(const QByteArray &text)
    {
        QByteArray report(65, '\0');
        report[1] = char(text.size());
        report.replace(2, text.size(), text);
        device_->pushInput(report);
    }

    std::shared_ptr<test::FakeHidHandle> device_;
    QByteArray file_;
    int seen_ = 0;
    bool started_ = false;
    QByteArray blockBytes_;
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

    Finchv2Bootloader bootloader(device, file);
    bootloader.announce();
    QElapsedTimer clock;
    clock.start();
    while (!ui.messages().contains("Update successful. Reset module to continue...") && clock.elapsed() < 15000) {
        bootloader.serve();
        QTest::qWait(5);
    }
    ASSERT_TRUE(ui.messages().contains("Update successful. Reset module to continue..."))
        << ui.messages().join('|').toStdString();
    EXPECT_EQ(bootloader.received, file);
    // Every report: identifier 0, the payload count, 63 bytes of room.
    ASSERT_FALSE(bootloader.reports.isEmpty());
    for (const QByteArray &report : bootloader.reports) {
        EXPECT_EQ(report.size(), 65);
        EXPECT_EQ(report[0], '\0');
        EXPECT_LE(uint8_t(report[1]), 63);
    }
    EXPECT_EQ(bootloader.reports[0].mid(1, 4), QByteArray("\x03" "CON", 4));
    EXPECT_TRUE(main->RichEdit1->toPlainText().contains("Update successful"));
    QTRY_VERIFY_WITH_TIMEOUT(!main->Exchange.FirmwareLoaded, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(main->TransferThreads == 0, 3000);
}

} // namespace
