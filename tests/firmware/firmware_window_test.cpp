// The firmware tab of the Lark and Puffin windows on a fake main window:
// every way an update ends leaves the window as it was before it (the
// configuration tab back for the Lark, the firmware tab hidden for the
// Puffin), the firmware thread asked to stop and nothing more on the line.
#include "FakeHost.h"
#include "FirmwareFile.h"
#include "RecordingModalUi.h"
#include "LarkWindow.h"
#include "PuffinWindow.h"

#include <QFile>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace aviary;
using aviary::test::buildFirmware;
using aviary::test::FakeHost;
using aviary::test::FirmwareFile;
using aviary::test::lengthOrderOf;
using aviary::test::RecordingModalUi;

namespace {

struct WindowKind {
    Model model;
    const char *identification;
    std::function<ConfiguratorWindow *()> create;
};

const WindowKind kLark{Model::Lark, "Lark_070125", [] { return new LarkWindow; }};
const WindowKind kPuffin{Model::Puffin, "Puffin_boot_v1", [] { return new PuffinWindow; }};

class FirmwareWindow : public ::testing::TestWithParam<WindowKind>
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dataDir.isValid());
        host = std::make_unique<FakeHost>(dataDir.path());
        window.reset(GetParam().create());
        window->setAttribute(Qt::WA_DeleteOnClose, false); // the test owns it
        window->resize(800, 500);
        window->show();
        tabs = window->findChild<QTabWidget *>(QStringLiteral("TPageControl1"));
        ASSERT_NE(tabs, nullptr);
    }

    Model model() const { return GetParam().model; }

    // A firmware file of the window's model with blocks of these lengths, chosen in the dialog.
    FirmwareFile choose(const QList<int> &lengths, int cutOff = 0)
    {
        FirmwareFile fw = buildFirmware(lengths, lengthOrderOf(model()), 5);
        fw.file.chop(cutOff);
        QFile f(dataDir.filePath(QStringLiteral("fw%1.enc").arg(++files)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fw.file);
        ui.fileAnswers << f.fileName();
        return fw;
    }
    void feed(const QByteArray &bytes)
    {
        for (char c : bytes)
            window->ReceiveByte(uint8_t(c));
    }
    // Armed with the file, answered, and the first block sent.
    void startTransfer()
    {
        window->updateFirmware();
        ASSERT_TRUE(host->state.FirmwareLoaded);
        feed(QByteArray("\r\n") + GetParam().identification + "\r\n");
        feed("BOOT\r\n");
        window->sendFirmwareBlock();
    }

    bool firmwareTabShown() const
    {
        return tabs->isTabVisible(tabs->indexOf(window->findChild<QWidget *>(QStringLiteral("TabSheet4"))));
    }
    // As before the update: the configuration tab shown and chosen, or for a
    // window without one, the firmware tab hidden and index 0 chosen.
    void expectRestored() const
    {
        EXPECT_FALSE(firmwareTabShown());
        QWidget *config = window->findChild<QWidget *>(QStringLiteral("TabSheet1"));
        if (model() == Model::Puffin) {
            EXPECT_EQ(config, nullptr);
            EXPECT_EQ(tabs->currentIndex(), 0);
        } else {
            ASSERT_NE(config, nullptr);
            EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(config)));
            EXPECT_EQ(tabs->currentWidget(), config);
        }
        EXPECT_FALSE(host->state.FirmwareLoaded);
        EXPECT_FALSE(host->state.FirmwareRunning);
        EXPECT_TRUE(host->state.FirmwareData.isEmpty());
        EXPECT_FALSE(host->bootThreadRunning) << "the firmware thread is asked to stop";
    }
    // After an ending nothing more goes out, whatever the device says.
    void expectSilentAfterwards()
    {
        host->line.clearWrites();
        feed("ACK\r\n");
        window->sendFirmwareBlock();
        feed("BOOT\r\n");
        window->sendFirmwareBlock();
        EXPECT_TRUE(host->line.sent().isEmpty());
    }
    // The log from the first line equal to from.
    QStringList logFrom(const QString &from) const { return host->log.mid(host->log.lastIndexOf(from)); }

    QTemporaryDir dataDir;
    std::unique_ptr<FakeHost> host;
    RecordingModalUi ui;
    std::unique_ptr<ConfiguratorWindow> window;
    QTabWidget *tabs = nullptr;
    int files = 0;
};

TEST_P(FirmwareWindow, ArmingShowsTheFirmwareTabAndOpensThePort)
{
    const FirmwareFile fw = choose({3, 2});
    window->updateFirmware();
    EXPECT_TRUE(host->state.FirmwareLoaded);
    EXPECT_TRUE(firmwareTabShown());
    EXPECT_EQ(tabs->currentWidget()->objectName(), "TabSheet4");
    if (QWidget *config = window->findChild<QWidget *>(QStringLiteral("TabSheet1"))) {
        EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(config)));
    }
    auto *bar = window->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), fw.file.size() + 10);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(host->portOns, 1);
    EXPECT_TRUE(host->bootThreadRunning);
    EXPECT_EQ(host->log.mid(host->log.size() - 2),
              QStringList({"Firmware file has been loaded", "Please connect and reset your hardware"}));
    EXPECT_TRUE(host->line.sent().isEmpty()) << "nothing before the bootloader speaks";
}

TEST_P(FirmwareWindow, WholeFileGoesOutAndTheWindowIsRestored)
{
    const FirmwareFile fw = choose({3, 0x190, 2});
    startTransfer();
    feed("ACK\r\n");
    window->sendFirmwareBlock();
    feed("ACK\r\n");
    window->sendFirmwareBlock();
    EXPECT_EQ(window->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->value(), fw.data.size());
    // The Lark learns of the end from the spare byte it is sent; the Puffin tells it with "RESET".
    feed(model() == Model::Puffin ? "RESET\r\n" : "ACK\r\n");
    window->sendFirmwareBlock();
    EXPECT_EQ(host->log.mid(host->log.size() - 2), QStringList({"Firmware file has been sent", "Firmware file is closing"}));
    EXPECT_TRUE(ui.messages().isEmpty());
    expectRestored();
    expectSilentAfterwards();
}

struct Ending {
    const char *name;
    QList<int> lengths;
    int cutOff;
    // What happens after the first block went out.
    std::function<void(FirmwareWindow &)> act;
    QStringList log;      // the last lines of the log pane
    bool failureBox;      // "Update failure" with a single Abort button
};

TEST_P(FirmwareWindow, EveryEndingRestoresTheWindow)
{
    const Ending endings[] = {
        {"CRCERROR", {3, 2}, 0, [](FirmwareWindow &t) { t.feed("CRCERROR\r\n"); },
         {"Firmware file is closing", "Update file is damaged, CRC ERROR...", "Update failure"}, true},
        {"UNKNOWNCOMMAND", {3, 2}, 0, [](FirmwareWindow &t) { t.feed("UNKNOWNCOMMAND\r\n"); },
         {"Firmware file is closing", "Update file is damaged, Unknown Command...", "Update failure"}, true},
        {"a block running past the end of the file", {3, 200}, 50,
         [](FirmwareWindow &t) {
             t.feed("ACK\r\n");
             t.window->sendFirmwareBlock();
         },
         {"Firmware file is closing", "Update file is damaged, a block runs past the end of the file...",
          "Update failure"},
         true},
        {"a new Update, cancelled in the dialog", {3, 2}, 0, [](FirmwareWindow &t) { t.window->updateFirmware(); },
         {"Firmware file is closing"}, false},
    };
    for (const Ending &e : endings) {
        SCOPED_TRACE(e.name);
        ui.calls.clear();
        host->log.clear();
        host->bootThreadRunning = false;
        const FirmwareFile fw = choose(e.lengths, e.cutOff);
        startTransfer();
        ASSERT_TRUE(host->bootThreadRunning);
        ASSERT_EQ(host->line.sent().right(3 + 2), QByteArray::fromHex("0003") + fw.data.left(3))
            << "the first block went out";
        e.act(*this);
        EXPECT_EQ(host->log.mid(host->log.size() - e.log.size()), e.log);
        if (e.failureBox) {
            ASSERT_EQ(ui.messages(), QStringList{"Update failure"});
            EXPECT_EQ(ui.calls.last().buttons, RecordingModalUi::Ok);
            EXPECT_EQ(ui.calls.last().icon, RecordingModalUi::Icon::Error);
        } else {
            EXPECT_TRUE(ui.messages().isEmpty());
        }
        expectRestored();
        expectSilentAfterwards();
    }
}

TEST_P(FirmwareWindow, NewUpdateReplacesTheArmedOne)
{
    choose({3, 2});
    startTransfer();
    const FirmwareFile second = choose({4});
    host->line.clearWrites();
    window->updateFirmware();
    EXPECT_TRUE(logFrom("Firmware file is closing").contains("Firmware file has been loaded"));
    EXPECT_TRUE(host->state.FirmwareLoaded);
    EXPECT_FALSE(host->state.FirmwareRunning) << "waits for the bootloader again";
    EXPECT_TRUE(firmwareTabShown());
    EXPECT_EQ(host->portOns, 2);
    feed(QByteArray(GetParam().identification) + "\r\nBOOT\r\n");
    window->sendFirmwareBlock();
    EXPECT_EQ(host->line.sent(), "A" + QByteArray::fromHex("0004") + second.data) << "from the new file's start";
}

TEST_P(FirmwareWindow, FileThatCannotBeReadArmsNothing)
{
    ui.fileAnswers << dataDir.filePath(QStringLiteral("missing.enc"));
    window->updateFirmware();
    ASSERT_EQ(ui.messages(), QStringList{"Can't perform one of the following file operations: Open, Seek, Read, Close."});
    EXPECT_EQ(ui.calls.last().caption, "File Error");
    EXPECT_EQ(ui.calls.last().buttons, RecordingModalUi::Ok) << "the answer changes nothing";
    EXPECT_FALSE(host->state.FirmwareLoaded);
    EXPECT_FALSE(firmwareTabShown());
    EXPECT_EQ(host->portOns, 0);
    EXPECT_FALSE(host->bootThreadRunning);
    feed(QByteArray(GetParam().identification) + "\r\n");
    EXPECT_TRUE(host->line.sent().isEmpty()) << "nothing armed, nothing answered";
}

// The window is closed while a block is on its way out: the update ends at
// the next data byte counted, and nothing more is sent.
TEST_P(FirmwareWindow, ClosedMidBlockEndsAtTheNextCountedByte)
{
    choose({3, 100, 2});
    startTransfer();
    feed("ACK\r\n");
    host->line.clearWrites();
    host->line.onWrite = [this](const QByteArray &) {
        if (!window->isClosed())
            window->close();
    };
    window->sendFirmwareBlock();
    host->line.onWrite = nullptr;
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(host->devicesMenuResets, 1);
    EXPECT_EQ(host->log.last(), "Firmware file is closing");
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_FALSE(host->state.FirmwareLoaded);
    EXPECT_FALSE(host->bootThreadRunning);
    EXPECT_EQ(host->state.FirmwareSent, 3 + 1) << "the first block and one byte of the second were counted";
    expectSilentAfterwards();
}

INSTANTIATE_TEST_SUITE_P(Windows, FirmwareWindow, ::testing::Values(kLark, kPuffin),
                         [](const auto &info) { return modelId(info.param.model).toStdString(); });

} // namespace
