// The Lark and Puffin windows update the simulated device: Aviary's main
// window (offscreen) with its serial port on the simulator's pseudo-terminal,
// the installer's choices answered by a recording dialog stand-in.
#include "BootThread.h"
#include "ConfiguratorRegistry.h"
#include "DevicePort.h"
#include "DevsimProcess.h"
#include "FirmwareFile.h"
#include "IsolatedSettings.h"
#include "LogPane.h"
#include "RecordingModalUi.h"
#include "LarkWindow.h"
#include "MainWindow.h"
#include "PuffinWindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace aviary;
using aviary::test::buildFirmware;
using aviary::test::FirmwareFile;
using aviary::test::IsolatedSettings;
using aviary::test::lengthOrderOf;
using aviary::test::RecordingModalUi;

namespace {

// Sets AVIARY_DATA_DIR to the build's binary directory during static initialisation, before any
// window exists; SetUp asserts the flag so the initialiser is referenced.
const bool kDataBesideTheProgram = [] {
    qputenv("AVIARY_DATA_DIR", AVIARY_BIN_DIR);
    return true;
}();

// One run of the update: which window, how the simulator is started, and how the log, the message
// boxes and the simulator's stored data must look afterwards.
struct Case {
    Model model;
    QStringList devsimExtra; // SIZE: the firmware file's size
    QStringList lastLog;     // how the update ends in the log pane
    QStringList messages;
    bool stored;             // the device keeps the whole file's data
};

class WindowUpdate : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kDataBesideTheProgram);
        ASSERT_TRUE(files.isValid());
        registerLark();
        registerPuffin();
    }
    void TearDown() override
    {
        // The main window goes first, then the models are unregistered, in the reverse of SetUp's
        // order.
        main.reset();
        ConfiguratorRegistry::remove(Model::Lark);
        ConfiguratorRegistry::remove(Model::Puffin);
    }

    IsolatedSettings settings;
    RecordingModalUi ui;
    QTemporaryDir files;
    std::unique_ptr<MainWindow> main;
};

TEST_P(WindowUpdate, ThroughTheFirmwareTab)
{
    const Case &c = GetParam();
    // Five blocks of unequal lengths (1024, 1024, 400, 7, 1024), so the transfer has to cross
    // several block boundaries of different sizes.
    const FirmwareFile fw = buildFirmware({1024, 1024, 0x190, 7, 1024}, lengthOrderOf(c.model), 3);
    const QString file = files.filePath(QStringLiteral("update.enc"));
    ASSERT_TRUE(aviary::test::writeFirmwareFile(file, fw));
    const QString dump = files.filePath(QStringLiteral("stored.bin"));
    // The simulator gets the dump path to write what it stores; an empty port name means it did
    // not come up, and its log is printed.
    DevsimProcess device(aviary::test::bootloaderArguments(c.model, dump, fw, c.devsimExtra));
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    main = std::make_unique<MainWindow>();
    main->resize(900, 600);
    main->show();
    main->setPortOverride(device.port());
    QWidget *window = main->openConfigurator(c.model);
    ASSERT_NE(window, nullptr);
    // Flushes pending deferred deletions left by opening the configurator before the update
    // starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Queued so the file dialog opened by updateFirmware returns this file.
    ui.fileAnswers << file;
    main->updateFirmware();
    ASSERT_TRUE(main->exchangeState().FirmwareLoaded);
    auto *bar = window->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    int highest = 0;
    // Keeps the highest progress value seen, since the bar may be reset when the update ends; the
    // update counts as ended only when it is disarmed, no boot thread is left and no transfer
    // thread runs.
    const bool ended = QTest::qWaitFor(
        [&] {
            highest = std::max(highest, bar->value());
            return !main->exchangeState().FirmwareLoaded && !main->bootThread() && main->transferThreads() == 0;
        },
        15000);
    ASSERT_TRUE(ended) << main->logPane()->paneText().toStdString() << device.log().toStdString();

    const QStringList log = main->logPane()->paneText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(log.contains("Please connect and reset your hardware"));
    EXPECT_TRUE(log.contains("Updating firmware is proceed..."));
    // The negative lookahead drops every line containing "is closed" or "Disconnected", so the
    // tail compared below does not depend on port-closing messages; with a two-line lastLog the
    // last two remaining lines are compared.
    const QStringList pane = log.filter(QRegularExpression(QStringLiteral("^(?!.*(is closed|Disconnected))")));
    EXPECT_EQ(pane.mid(pane.size() - c.lastLog.size()), c.lastLog) << log.join('\n').toStdString();
    EXPECT_EQ(ui.messages(), c.messages);
    EXPECT_GT(highest, 0) << "the progress bar moved";
    EXPECT_FALSE(main->devicePort().isOpen());
    EXPECT_EQ(main->statusText(2), "Disconnected");

    // Polled because the simulator may write its dump after the program has finished; compared
    // against fw.data rather than the file bytes.
    if (c.stored) {
        QByteArray stored;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QFile f(dump);
                stored = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                return stored == fw.data;
            },
            3000))
            << "the device stores the file's data";
        EXPECT_EQ(stored.size(), fw.data.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, WindowUpdate,
    ::testing::Values(
        Case{Model::Lark, {}, {"Firmware file has been sent", "Firmware file is closing"}, {}, true},
        Case{Model::Puffin, {"--firmware-size", "SIZE"}, {"Firmware file has been sent", "Firmware file is closing"}, {}, true},
        Case{Model::Lark, {"--crc-error-block", "3"},
             {"Firmware file is closing", "Update file is damaged, CRC ERROR...", "Update failure"}, {"Update failure"},
             false}),
    [](const auto &info) {
        // Lark appears twice, so the refused case gets "_refused" to keep test names unique.
        return modelId(info.param.model).toStdString() + (info.param.stored ? "" : "_refused");
    });

} // namespace
