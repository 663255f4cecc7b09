// Firmware updates of the Lark and Puffin windows inside the real main
// window, with the real BootThread and serial port, against a bootloader
// played on a pseudo-terminal: one thread at a time, and every ending closes
// the port.
#include "BootThread.h"
#include "ConfiguratorRegistry.h"
#include "DevicePort.h"
#include "FirmwareFile.h"
#include "FirmwareSender.h"
#include "IsolatedSettings.h"
#include "LogPane.h"
#include "PtyPair.h"
#include "RecordingModalUi.h"
#include "LarkWindow.h"
#include "MainWindow.h"
#include "PuffinWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace aviary;
using aviary::test::buildFirmware;
using aviary::test::FirmwareFile;
using aviary::test::IsolatedSettings;
using aviary::test::lengthOrderOf;
using aviary::test::PtyPair;
using aviary::test::RecordingModalUi;

namespace {

const bool kDataBesideTheProgram = [] {
    qputenv("AVIARY_DATA_DIR", AVIARY_BIN_DIR);
    return true;
}();

// The device end of the line, read while the UI thread keeps running.
class Bootloader
{
public:
    explicit Bootloader(PtyPair &line) : line_(line) {}

    // Waits until pred holds for what has arrived, processing events meanwhile.
    template <typename Pred>
    bool waitFor(Pred pred, int ms = 3000)
    {
        return QTest::qWaitFor(
            [&] {
                heard += line_.read(1 << 20, 1);
                return pred();
            },
            ms);
    }
    bool waitForBytes(int count, int ms = 3000)
    {
        return waitFor([&] { return heard.size() >= count; }, ms);
    }
    // Announces itself until the program answers "A", then says "BOOT".
    bool enter(const QByteArray &token)
    {
        heard.clear();
        for (int i = 0; i < 20; ++i) {
            line_.write("\r\n" + token + "\r\n");
            if (waitFor([&] { return heard.contains('A'); }, 200))
                break;
        }
        if (!heard.startsWith('A'))
            return false;
        heard.clear();
        return line_.write("\r\nBOOT\r\n");
    }
    // Everything the program sent within ms.
    QByteArray quietFor(int ms)
    {
        heard.clear();
        QTest::qWait(ms);
        heard += line_.read(1 << 20, 1);
        return heard;
    }
    void say(const QByteArray &token) { line_.write("\r\n" + token + "\r\n"); }

    QByteArray heard;

private:
    PtyPair &line_;
};

class FirmwareMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kDataBesideTheProgram);
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(line.ok());
        registerLark();
        registerPuffin();
        main = std::make_unique<MainWindow>();
        main->resize(900, 600);
        main->show();
        main->setPortOverride(line.slavePath());
    }
    void TearDown() override
    {
        main.reset();
        ConfiguratorRegistry::remove(Model::Lark);
        ConfiguratorRegistry::remove(Model::Puffin);
    }

    ConfiguratorWindow *open(Model model)
    {
        auto *w = dynamic_cast<ConfiguratorWindow *>(main->openConfigurator(model));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w;
    }
    FirmwareFile choose(Model model, const QList<int> &lengths, int cutOff = 0)
    {
        FirmwareFile fw = buildFirmware(lengths, lengthOrderOf(model), 9);
        fw.file.chop(cutOff);
        QFile f(files.filePath(QStringLiteral("fw%1.enc").arg(++fileCount)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fw.file);
        ui.fileAnswers << f.fileName();
        return fw;
    }
    bool portOpen() { return main->devicePort().isOpen(); }
    // The update has ended and the firmware thread with it.
    bool settled()
    {
        return QTest::qWaitFor([&] { return !main->bootThread() && main->transferThreads() == 0; }, 3000);
    }
    static bool firmwareTabShown(QWidget *window)
    {
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("TPageControl1"));
        return tabs->isTabVisible(tabs->indexOf(window->findChild<QWidget *>(QStringLiteral("TabSheet4"))));
    }

    IsolatedSettings settings;
    RecordingModalUi ui;
    QTemporaryDir files;
    int fileCount = 0;
    PtyPair line;
    Bootloader device{line};
    std::unique_ptr<MainWindow> main;
};

TEST_F(FirmwareMainWindow, WriteDeviceWithPuffinOpensNoPortAndSendsNothing)
{
    // A window without a write: nothing to send, so no port is left open.
    ASSERT_NE(open(Model::Puffin), nullptr);
    main->writeDevice();
    EXPECT_FALSE(portOpen());
    EXPECT_TRUE(device.quietFor(300).isEmpty());
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(FirmwareMainWindow, UpdateRunsOneThreadAndTheEndClosesThePort)
{
    ConfiguratorWindow *window = open(Model::Puffin);
    ASSERT_NE(window, nullptr);
    const FirmwareFile fw = choose(Model::Puffin, {300, 5});
    main->updateFirmware();
    ASSERT_TRUE(main->bootThread());
    EXPECT_EQ(main->transferThreads(), 1);
    EXPECT_TRUE(portOpen());

    ASSERT_TRUE(device.enter("Puffin_boot_v1"));
    ASSERT_TRUE(device.waitForBytes(302));
    EXPECT_EQ(device.heard, QByteArray::fromHex("012C") + fw.data.left(300));
    device.heard.clear();
    device.say("ACK");
    ASSERT_TRUE(device.waitForBytes(7));
    EXPECT_EQ(device.heard, QByteArray::fromHex("0005") + fw.data.mid(300));
    device.say("RESET");
    ASSERT_TRUE(settled());
    EXPECT_FALSE(main->exchangeState().FirmwareLoaded);
    EXPECT_FALSE(portOpen()) << "the end of the thread closes the port";
    EXPECT_EQ(main->statusText(2), "Disconnected");
    EXPECT_FALSE(firmwareTabShown(window));
    EXPECT_TRUE(ui.messages().isEmpty());
}

// The bootloader's repeated announcement crosses the "A" on the line, and
// the program is stalled (a loaded machine) until well after the hold-off:
// the repeat is handled late but arrived early, so it is not answered again;
// a second "A" would reach the bootloader after its "BOOT" as a length byte.
TEST_F(FirmwareMainWindow, ARepeatThatCrossedTheAnswerIsNotAnsweredAfterAStall)
{
    ASSERT_NE(open(Model::Lark), nullptr);
    const FirmwareFile fw = choose(Model::Lark, {5, 7});
    main->updateFirmware();
    ASSERT_TRUE(main->bootThread());
    device.say("Lark_070125");
    ASSERT_TRUE(device.waitFor([&] { return device.heard.contains('A'); }));
    ASSERT_EQ(device.heard, "A");
    device.heard.clear();

    // The repeat left the bootloader before it heard the "A"; then it starts.
    device.say("Lark_070125");
    device.say("BOOT");
    QThread::msleep(FirmwareSender::kRepeatHoldoffMs + 150); // nothing runs here meanwhile
    ASSERT_TRUE(device.waitForBytes(7));
    EXPECT_EQ(device.heard.left(7).toHex(), (QByteArray::fromHex("0005") + fw.data.left(5)).toHex())
        << "the first block, and no second \"A\"";
}

// "Update" again while the firmware thread runs: never a second thread at
// once, and the new update runs on the line as the first would have.
TEST_F(FirmwareMainWindow, SecondUpdateWhileTheThreadRunsStartsNoSecondThread)
{
    ASSERT_NE(open(Model::Lark), nullptr);
    choose(Model::Lark, {3});
    main->updateFirmware();
    const QPointer<BootThread> first = main->bootThread();
    ASSERT_TRUE(first);

    QObject::connect(first.data(), &QThread::finished, main.get(), [&] {
        EXPECT_TRUE(!main->bootThread() || main->bootThread() == first) << "a second thread ran beside the first";
    });
    const FirmwareFile second = choose(Model::Lark, {4, 1});
    main->updateFirmware();
    EXPECT_LE(main->transferThreads(), 1);
    if (main->bootThread() != first) {
        EXPECT_TRUE(!first || first->isFinished()) << "the first thread ended before the second started";
    }
    EXPECT_TRUE(main->exchangeState().FirmwareLoaded);

    // The first thread was asked to stop; once it has, another serves the new update.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first || first->isFinished(); }, 2000));
    QTest::qWait(50);
    EXPECT_TRUE(main->bootThread() && main->bootThread()->isRunning()) << "a thread serves the armed update";
    EXPECT_EQ(main->transferThreads(), 1);
    EXPECT_TRUE(portOpen()) << "the first thread's end did not close the port under the new update";
    ASSERT_TRUE(device.enter("Lark_070125"));
    ASSERT_TRUE(device.waitForBytes(6));
    EXPECT_EQ(device.heard, QByteArray::fromHex("0004") + second.data.left(4));
    device.heard.clear();
    device.say("ACK");
    ASSERT_TRUE(device.waitForBytes(3));
    device.heard.clear();
    device.say("ACK");
    ASSERT_TRUE(device.waitForBytes(1));
    EXPECT_EQ(device.heard, QByteArray(1, '\0')) << "the spare byte after the last block";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(portOpen());
}

struct Ending {
    const char *name;
    Model model;
    QList<int> lengths;
    int cutOff;
    QByteArray afterFirstBlock; // what the device says then
    QStringList messages;       // boxes shown
};

class FirmwareEnding : public FirmwareMainWindow, public ::testing::WithParamInterface<Ending>
{
};

// Every way an update ends: the configuration tab back, the thread ended,
// the port closed, and nothing more on the line.
TEST_P(FirmwareEnding, ClosesThePortAndRestoresTheWindow)
{
    const Ending &e = GetParam();
    ConfiguratorWindow *window = open(e.model);
    ASSERT_NE(window, nullptr);
    const FirmwareFile fw = choose(e.model, e.lengths, e.cutOff);
    main->updateFirmware();
    ASSERT_TRUE(device.enter(e.model == Model::Puffin ? "Puffin_boot_v1" : "Lark_070125"));
    ASSERT_TRUE(device.waitForBytes(2 + e.lengths.first())) << device.heard.toHex().toStdString() << " "
                                                             << main->logPane()->paneText().toStdString();
    if (e.afterFirstBlock.isEmpty())
        main->closeAllConfigurators(); // the window closed while the device works on the block
    else
        device.say(e.afterFirstBlock);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(main->exchangeState().FirmwareLoaded);
    EXPECT_FALSE(portOpen());
    EXPECT_EQ(ui.messages(), e.messages);
    if (!e.afterFirstBlock.isEmpty()) {
        EXPECT_FALSE(firmwareTabShown(window));
        if (QWidget *config = window->findChild<QWidget *>(QStringLiteral("TabSheet1"))) {
            EXPECT_EQ(window->findChild<QTabWidget *>(QStringLiteral("TPageControl1"))->currentWidget(), config);
            EXPECT_TRUE(config->isVisible());
        }
    } else {
        EXPECT_EQ(main->activeConfigurator(), nullptr);
    }
    EXPECT_TRUE(main->logPane()->paneText().contains("Firmware file is closing"));
    device.say("ACK");
    EXPECT_TRUE(device.quietFor(200).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, FirmwareEnding,
    ::testing::Values(Ending{"LarkCrcError", Model::Lark, {3, 2}, 0, "CRCERROR", {"Update failure"}},
                      Ending{"PuffinUnknownCommand", Model::Puffin, {3, 2}, 0, "UNKNOWNCOMMAND", {"Update failure"}},
                      Ending{"LarkDamagedFile", Model::Lark, {3, 200}, 20, "ACK", {"Update failure"}},
                      Ending{"PuffinResetEarly", Model::Puffin, {3, 2}, 0, "RESET", {}},
                      Ending{"LarkWindowClosed", Model::Lark, {3, 2}, 0, {}, {}},
                      Ending{"PuffinWindowClosed", Model::Puffin, {3, 2}, 0, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A port that cannot be opened: the installer is told, and the update does
// not stay armed without a line.
TEST_F(FirmwareMainWindow, PortThatCannotBeOpenedArmsNothing)
{
    main->setPortOverride(files.filePath(QStringLiteral("no-such-port")));
    ConfiguratorWindow *window = open(Model::Lark);
    ASSERT_NE(window, nullptr);
    choose(Model::Lark, {3});
    main->updateFirmware();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().first().startsWith("Cannot open")) << ui.messages().first().toStdString();
    EXPECT_FALSE(main->exchangeState().FirmwareLoaded);
    EXPECT_FALSE(firmwareTabShown(window));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(portOpen());
}

} // namespace
