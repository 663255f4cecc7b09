// The Puffin window on a fake main window: the firmware tab alone, the reset
// reminder, and the byte handler's tokens.
#include "ConfigExchange.h"
#include "FakeHost.h"
#include "RecordingModalUi.h"
#include "PuffinWindow.h"
#include "TestPrinters.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace aviary;
using aviary::test::FakeHost;
using aviary::test::RecordingModalUi;

namespace {

// The fixture shares the tested class's name, so the window type is written as
// aviary::PuffinWindow.
class PuffinWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataDir.isValid());
        // The fake host is created before the window, and the window is given its temporary data
        // directory.
        host = std::make_unique<FakeHost>(dataDir.path());
        window = std::make_unique<aviary::PuffinWindow>();
        // Closing must not delete the window, because the unique_ptr owns it and deletes it.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(800, 500);
        window->show();
    }
    template <typename T>
    T *child(const char *name)
    {
        // Looks a widget up by object name; null when no such child exists.
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    void feed(const QByteArray &bytes)
    {
        for (char c : bytes)
            window->ReceiveByte(uint8_t(c));
    }
    // Arms an update with a two-block file (lengths 3 and 2, low byte first).
    void arm()
    {
        QFile f(dataDir.filePath(QStringLiteral("puffin.enc")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 03 00 gives a block of 3 (AA BB CC) and 02 00 a block of 2 (DD EE), 9 bytes in all.
        f.write(QByteArray::fromHex("0300AABBCC0200DDEE"));
        f.close();
        // Queued as the answer to the file dialog that updateFirmware opens.
        ui.fileAnswers << f.fileName();
        window->updateFirmware();
        ASSERT_TRUE(host->state.FirmwareLoaded);
    }

    QTemporaryDir dataDir;
    std::unique_ptr<FakeHost> host;
    RecordingModalUi ui;
    // Declared last, so the window is destroyed before the modal UI, the host and the data
    // directory.
    std::unique_ptr<aviary::PuffinWindow> window;
};

TEST_F(PuffinWindow, FirmwareTabOnly)
{
    // These object names are the ones child() finds widgets by in every test.
    EXPECT_EQ(window->objectName(), "Puffin_cfg");
    EXPECT_EQ(window->windowTitle(), "Puffin configuration");
    auto *tabs = child<QTabWidget>("TPageControl1");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->widget(0)->objectName(), "TabSheet4");
    EXPECT_EQ(tabs->tabText(0), "Firmware");
    // The tab stays hidden until an update is armed.
    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_EQ(child<QWidget>("TabSheet1"), nullptr);
    EXPECT_EQ(window->findChild<QTreeWidget *>(), nullptr) << "no page tree";

    auto *panel = child<QFrame>("Panel1");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    auto *reminder = child<QLabel>("Label47");
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->text(), "Press Reset Button before and after Firmware Update");
    EXPECT_EQ(reminder->font().family(), "Arial");
    EXPECT_EQ(reminder->font().pixelSize(), 23);
    EXPECT_EQ(reminder->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(child<QLabel>("Label1")->text(), "Updating progress");
    for (const char *name : {"Label47", "Label1", "ProgressBar1"})
        EXPECT_EQ(child<QWidget>(name)->parentWidget(), panel) << name;

    auto *timer = child<QTimer>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 3000);
    EXPECT_FALSE(timer->isActive());
}

// Only a window with a configuration starts untitled.
TEST_F(PuffinWindow, OpeningLeavesTheCurrentFileName)
{
    host->currentFileName = QStringLiteral("site.ncfg");
    aviary::PuffinWindow another;
    // A firmware-only window leaves the host's file name untouched.
    EXPECT_EQ(host->currentFileName, "site.ncfg");
}

TEST_F(PuffinWindow, OffersOnlyWhatAFirmwareWindowDoes)
{
    using Op = ConfiguratorInterface::Operation;
    EXPECT_TRUE(window->offers(Op::UpdateFirmware));
    EXPECT_TRUE(window->offers(Op::FirmwareStep));
    for (Op op : {Op::WriteDevice, Op::LoadFromFileBuffer, Op::StoreToFileBuffer, Op::ResponseTimerOnRead,
                  Op::ConfigSendStep, Op::PrintReport})
        EXPECT_FALSE(window->offers(op)) << int(op);
}

TEST_F(PuffinWindow, ReminderShownWhenAnUpdateIsArmed)
{
    arm();
    EXPECT_TRUE(child<QFrame>("Panel1")->isVisible());
    EXPECT_TRUE(child<QLabel>("Label47")->isVisible());
    auto *tabs = child<QTabWidget>("TPageControl1");
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The 9 in the maximum is the armed file's byte count.
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->maximum(), 9 + 10);
}

TEST_F(PuffinWindow, ResetDuringTheTransferEndsItWithoutAMessage)
{
    arm();
    // The bootloader identification and then BOOT start the transfer.
    feed("\r\nPuffin_boot_v1\r\nBOOT\r\n");
    window->sendFirmwareBlock();
    // The first block goes out after a leading byte, its length now written high byte first (00
    // 03) and then its 3 data bytes.
    EXPECT_EQ(host->line.sent(), QByteArray::fromHex("41" "0003AABBCC"));
    // The device resets before the second block is sent.
    feed("RESET\r\n");
    EXPECT_EQ(host->log.last(), "Firmware file is closing");
    EXPECT_FALSE(host->log.contains("Firmware file has been sent"));
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(host->state.FirmwareLoaded);
    EXPECT_FALSE(host->bootThreadRunning);
    EXPECT_FALSE(child<QTabWidget>("TPageControl1")->isTabVisible(0));
}

// However the update ends, the result shows in the status bar for a few
// seconds and the reset reminder goes.
TEST_F(PuffinWindow, EndOfAnUpdateShowsItsResultAndHidesTheReminder)
{
    // Each ending is run on the same window and host, so statusMessage is cleared and the update
    // armed again each time.
    const struct {
        const char *afterFirstBlock; // what the device says once the first block is out
        const char *status;
    } endings[] = {
        {"ACK\r\n", "Firmware update complete"}, // the last block, then "RESET"
        {"CRCERROR\r\n", "Update failure"},
        {"RESET\r\n", "Update failure: the device reset before the whole file was sent"},
    };
    for (const auto &e : endings) {
        SCOPED_TRACE(e.afterFirstBlock);
        host->statusMessage.clear();
        arm();
        ASSERT_TRUE(child<QFrame>("Panel1")->isVisible());
        feed("\r\nPuffin_boot_v1\r\nBOOT\r\n");
        window->sendFirmwareBlock();
        feed(e.afterFirstBlock);
        // A second block is sent after the device's reply, and RESET then ends the update.
        window->sendFirmwareBlock();
        feed("RESET\r\n");
        EXPECT_FALSE(host->state.FirmwareLoaded);
        EXPECT_EQ(host->statusMessage, e.status);
        // The result stays in the status bar for at least two seconds.
        EXPECT_GE(host->statusMessageMs, 2000);
        EXPECT_TRUE(child<QFrame>("Panel1")->isHidden());
    }
}

struct Token {
    const char *bytes;
    QStringList log;        // lines added to the log pane
    QStringList messages;   // boxes shown
};

TEST_F(PuffinWindow, TokensWithoutAnArmedUpdate)
{
    // Each row gets a cleared log, modal record and line, but the window's state carries over from
    // row to row.
    const Token tokens[] = {
        {"\r\nPuffin_boot_v1\r\n", {"Hardware is connected", "Bootloader: Puffin_boot_v1"}, {}},
        {"\r\nRESET\r\n", {}, {}},
        {"\r\nBOOT\r\nACK\r\n", {"Please wait...", "Updating firmware is proceed..."}, {}},
        {"\r\nCfgOK\r\n", {}, {}},
        {"\r\nWRITEERROR\r\n", {"Write ERROR..."}, {"Write ERROR"}},
    };
    for (const Token &t : tokens) {
        SCOPED_TRACE(t.bytes);
        host->log.clear();
        ui.calls.clear();
        host->line.clearWrites();
        feed(t.bytes);
        // Asking for a block checks that nothing is sent while no update is armed.
        window->sendFirmwareBlock();
        EXPECT_EQ(host->log, t.log);
        EXPECT_EQ(ui.messages(), t.messages);
        EXPECT_TRUE(host->line.sent().isEmpty()) << "nothing is sent without an armed update";
        EXPECT_FALSE(host->state.FirmwareLoaded);
    }
    // The ACK and WRITEERROR rows set these flags, and they are still set after the later rows.
    EXPECT_TRUE(window->exchange().writeAcknowledged());
    EXPECT_TRUE(window->exchange().writeFailed());
    // The last modal call is the write-error box, which offers only an Ok button.
    EXPECT_EQ(ui.calls.last().buttons, RecordingModalUi::Ok);
}

TEST_F(PuffinWindow, WriteErrorClosesTheProgressWindowAndStopsTheTimer)
{
    host->showProgress(100);
    window->startResponseTimer();
    // The progress window and response timer are running before the error arrives, so the test
    // shows WRITEERROR stopping both.
    ASSERT_TRUE(child<QTimer>("Timer1")->isActive());
    feed("WRITEERROR\r");
    EXPECT_FALSE(host->progressShown);
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
}

// The Puffin sends no image: its announcement is logged, and the log pane is
// not frozen waiting for an image that never comes.
TEST_F(PuffinWindow, ImageAnnouncementIsOnlyLogged)
{
    feed("\r\nCFGDATASEND");
    EXPECT_EQ(host->log, QStringList{"Receiving configuration data..."});
    // No image collection starts, so the bytes that follow are still scanned for tokens.
    EXPECT_FALSE(host->state.ReceivingImage);
    // Three hundred filler bytes then a version line show that the recogniser kept reading.
    feed(QByteArray(300, 'x') + "\r\nVerID:2.07\r\n");
    EXPECT_EQ(host->version, "2.07") << "later bytes still reach the token recogniser";
    EXPECT_FALSE(host->state.ReceivingImage);
}

} // namespace
