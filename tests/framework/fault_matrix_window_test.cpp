// One fault of each kind the simulated device injects, through the main
// window and a configurator: the window shows the message the failure calls
// for, keeps what it showed and closes the port. Each kind
// goes to a different model, so that between them they cover the six
// configurators with a serial exchange.
#include "BootThread.h"
#include "DevicePort.h"
#include "DevsimProcess.h"
#include "FinchLayout.h"
#include "FirmwareFile.h"
#include "Heron3Layout.h"
#include "LarkLayout.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "OspreyLayout.h"
#include "PloverLayout.h"
#include "FinchWindow.h"
#include "Heron3Window.h"
#include "LarkWindow.h"
#include "OspreyWindow.h"
#include "PloverWindow.h"
#include "PuffinWindow.h"

#include <QProgressBar>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;

namespace {

struct WindowRow {
    const char *name;
    Model model;
    const Layout &(*layout)();
    void (*registerModel)();
    bool write;               // Write Device, or Read Device
    QStringList faults;       // aviary-devsim options
    QString killAfter;        // kill the device once its log shows this
    QStringList messages;     // the message boxes, in order; PORT: the line's path
    QStringList logLines = {}; // lines the log pane must show
};

void PrintTo(const WindowRow &row, std::ostream *os) { *os << row.name; }

const char kNotResponding[] = "Device Not Responding";
const char kGone[] = "The port PORT went away";
const char kSent[] = "Configuration was sent";
const char kMayHoldEither[] = "The configuration was not confirmed; the device may hold the new configuration or "
                              "the old one; read it back or write again";
const char kEarlyWhole[] = "A \"CfgOK\" came before the configuration had gone out; it answers nothing";
QString earlyPart(int part)
{
    return QStringLiteral("A \"CfgOK\" came before part %1 had gone out; it answers nothing").arg(part);
}

const WindowRow kRows[] = {
    {"FrameChecksum", Model::Plover, ploverLayout, registerPlover, false, {"--bad-frame-crc", "2"}, {}, {"Invalid Data"}},
    {"ImageChecksum", Model::Heron3, heron3Layout, registerHeron3, false, {"--bad-image-crc"}, {}, {"Invalid Data"}},
    {"Silence", Model::Finchv2, finchv2Layout, registerFinchv2, false, {"--silent"}, {}, {kNotResponding}},
    {"Truncation", Model::Heron3, heron3Layout, registerHeron3, false, {"--truncate", "4000"}, {}, {kNotResponding}},
    // A Lark read that hears nothing ends after the response time of silence.
    {"SilenceLark", Model::Lark, larkLayout, registerLark, false, {"--silent"}, {}, {kNotResponding}},
    // The line hangs up under the frame: the read ends at once and says so.
    {"HangUpMidFrame", Model::Osprey, ospreyLayout, registerOsprey, false, {"--hangup-at", "6000"}, {}, {kGone}},
    {"HangUpMidFrameLark", Model::Lark, larkLayout, registerLark, false, {"--hangup-at", "2049"}, {}, {kGone}},
    // Paced slowly, the frame is under way when the device dies.
    {"KilledMidFrame", Model::Plover, ploverLayout, registerPlover, false, {"--baud", "9600"}, "read request",
     {kGone}},
    {"WriteError", Model::Osprey, ospreyLayout, registerOsprey, true, {"--write-error-part", "2"}, {},
     {"Write ERROR", "Write Error"}},
    {"NoCfgOk", Model::Finch, finchLayout, registerFinch, true, {"--no-cfgok-part", "1"}, {}, {kNotResponding}},
    {"NoisyLine", Model::Lark, larkLayout, registerLark, false,
     {"--noise", "20", "--chunks", "50", "--chunk-delay", "2", "--seed", "7"}, {}, {"Configuration was received"}},
    // Answers at the wrong time: only one heard once what it answers has left the line counts.
    {"EarlyCfgOkLark", Model::Lark, larkLayout, registerLark, true, {"--early-cfgok-part", "1"}, {},
     {kNotResponding}, {kEarlyWhole, kMayHoldEither}},
    {"EarlyCfgOkFinch", Model::Finch, finchLayout, registerFinch, true, {"--early-cfgok-part", "1"}, {},
     {kNotResponding}, {kEarlyWhole, kMayHoldEither}},
    {"EarlyCfgOkPlover", Model::Plover, ploverLayout, registerPlover, true, {"--early-cfgok-part", "1"}, {},
     {kNotResponding}, {kEarlyWhole, kMayHoldEither}},
    {"EarlyCfgOkHeron3", Model::Heron3, heron3Layout, registerHeron3, true, {"--early-cfgok-part", "2"}, {},
     {kNotResponding}, {kEarlyWhole, kMayHoldEither}},
    {"EarlyCfgOkOsprey", Model::Osprey, ospreyLayout, registerOsprey, true, {"--early-cfgok-part", "2"}, {},
     {kNotResponding},
     {earlyPart(2), "Part 2 of the configuration was not confirmed; the device holds part 1 of the new configuration, "
                    "may hold part 2 of the new one and holds part 3 of the old; read it back or write again"}},
    // The repeated answer to part 1 comes while part 2 is on its way; part 3 is never answered.
    {"TwiceCfgOkOsprey", Model::Osprey, ospreyLayout, registerOsprey, true,
     {"--twice-cfgok-part", "1", "--no-cfgok-part", "3"}, {}, {kNotResponding},
     {earlyPart(2), "Part 3 of the configuration was not confirmed; the device holds parts 1–2 of the new "
                    "configuration and may hold part 3 of the new one; read it back or write again"}},
    {"TwiceCfgOkHeron3", Model::Heron3, heron3Layout, registerHeron3, true, {"--twice-cfgok-part", "2"}, {}, {kSent}},
    {"LateCfgOkOsprey", Model::Osprey, ospreyLayout, registerOsprey, true,
     {"--late-cfgok-part", "3", "--cfgok-delay", "500"}, {}, {kSent}},
};

class WindowFaultMatrix : public MainWindowTestFixture<ConfiguratorWindow>, public ::testing::WithParamInterface<WindowRow>
{
protected:
    WindowFaultMatrix() : MainWindowTestFixture(GetParam().model, GetParam().layout(), GetParam().registerModel) {}
};

TEST_P(WindowFaultMatrix, ShowsItsMessageKeepsTheWindowAndClosesThePort)
{
    const WindowRow &row = GetParam();
    // The device holds a configuration of zeros, not what the window opens on,
    // so a read that went through would show.
    QTemporaryDir deviceFiles;
    ASSERT_TRUE(deviceFiles.isValid());
    const QString dump = deviceFiles.filePath("device.ncfg");
    DevsimProcess device(QStringList{"--model", modelId(row.model), "--blank", "--dump-config", dump} + row.faults);
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    device.signal(SIGUSR1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(dump); }, 5000)) << device.log().toStdString();
    ConfiguratorWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    const ConfigValue before = window->collectValue();
    const ConfigValue onDevice = shownFor(readAll(dump));
    ASSERT_FALSE(before == onDevice);

    if (row.write)
        main->writeDevice();
    else
        main->readDevice();
    if (!row.killAfter.isEmpty()) {
        ASSERT_TRUE(device.waitForLog(row.killAfter, 5000)) << device.log().toStdString();
        QTest::qWait(300);
        device.kill();
    }
    QStringList messages = row.messages;
    messages.replaceInStrings(QStringLiteral("PORT"), device.port());
    ASSERT_TRUE(waitForMessage(messages.last(), 10000))
        << ui.messages().join('|').toStdString() << device.log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main->devicePort().isOpen(); }, 3000)) << "the port closes";
    EXPECT_EQ(ui.messages(), messages);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->statusText(2) == "Disconnected"; }, 3000))
        << "the status bar follows the port";
    EXPECT_TRUE(main->readDeviceAction()->isEnabled()) << "the commands are given back";
    const QStringList log = main->logPane()->paneText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : row.logLines)
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.join('\n').toStdString();

    const bool received = row.messages.contains("Configuration was received");
    EXPECT_EQ(window->collectValue(), received ? onDevice : before);
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

// A firmware update through the Firmware tab, one row per fault family. The
// device's dump holds the blocks it acknowledged: the whole file only when
// the update says it is complete.
enum class UpdateEnd { Completes, Fails, StaysArmed };

struct UpdateRow {
    const char *name;
    Model model;
    QStringList faults;   // aviary-devsim options; SIZE stands for the file's size
    QString killAfter;    // kill the device once its log shows this
    QStringList messages; // the message boxes, in order
    QString reasonLine;   // the log line that says how it ended
    UpdateEnd end;
};

void PrintTo(const UpdateRow &row, std::ostream *os) { *os << row.name; }

const char kLineLost[] = "The line to the device was lost before the whole file was sent";

const UpdateRow kUpdateRows[] = {
    {"Completes", Model::Puffin, {"--firmware-size", "SIZE"}, {}, {}, "Firmware file has been sent", UpdateEnd::Completes},
    {"NoisyLine", Model::Plover, {"--noise", "20", "--chunks", "5", "--chunk-delay", "2", "--seed", "7"}, {}, {},
     "Firmware file has been sent", UpdateEnd::Completes},
    {"DamagedFileRefused", Model::Lark, {"--crc-error-block", "2"}, {}, {"Update failure"},
     "Update file is damaged, CRC ERROR...", UpdateEnd::Fails},
    // Never reset, the device never answers: the update waits, until Update again ends it.
    {"SilentBootloader", Model::Lark, {"--silent"}, {}, {}, "Firmware file is closing", UpdateEnd::StaysArmed},
    // The first block's "ACK" arrives as "A", then nothing (the test's limit is 2 s).
    {"TruncatedAck", Model::Heron3, {"--truncate-ack", "1"}, {}, {"Update failure"},
     "The device stopped answering: no \"ACK\" within 2 s", UpdateEnd::Fails},
    // Part of the file is sent when the bootloader hangs up.
    {"HangUpMidTransfer", Model::Osprey, {"--hangup-heard", "3000"}, {}, {"Update failure"}, kLineLost,
     UpdateEnd::Fails},
    // Each "ACK" paced to about 60 ms: blocks are still to go when the device dies.
    {"KilledMidTransfer", Model::Finch, {"--verbose", "--baud", "1200"}, "firmware block 2:", {"Update failure"},
     kLineLost, UpdateEnd::Fails},
};

class WindowUpdateFaults : public ::testing::TestWithParam<UpdateRow>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(aviary::test::useKeysBesideTheTests());
        ASSERT_TRUE(files.isValid());
        for (void (*add)() : {registerLark, registerFinch, registerPuffin, registerPlover, registerHeron3, registerOsprey})
            add();
    }
    void TearDown() override
    {
        main.reset();
        for (Model m : {Model::Lark, Model::Finch, Model::Puffin, Model::Plover, Model::Heron3, Model::Osprey})
            ConfiguratorRegistry::remove(m);
    }

    aviary::test::IsolatedSettings settings;
    aviary::test::RecordingModalUi ui;
    QTemporaryDir files;
    std::unique_ptr<MainWindow> main;
};

TEST_P(WindowUpdateFaults, EndsWithItsMessageAndClosesThePort)
{
    const UpdateRow &row = GetParam();
    const test::FirmwareFile fw =
        test::buildFirmware({1024, 1024, 0x190, 7, 1024, 1024, 512}, test::lengthOrderOf(row.model), 11);
    const QString file = files.filePath(QStringLiteral("update.enc"));
    ASSERT_TRUE(test::writeFirmwareFile(file, fw));
    const QString dump = files.filePath(QStringLiteral("stored.bin"));
    DevsimProcess device(test::bootloaderArguments(row.model, dump, fw, row.faults));
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    main = std::make_unique<MainWindow>();
    main->resize(900, 600);
    main->show();
    main->setPortOverride(device.port());
    auto *window = dynamic_cast<ConfiguratorWindow *>(main->openConfigurator(row.model));
    ASSERT_NE(window, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->setFirmwareAckLimit(2000);
    // The clock models' reply timer runs once when the window opens and closes the port.
    if (auto *clockReply = window->findChild<QTimer *>(QStringLiteral("Timer2"))) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !clockReply->isActive(); }, 3000));
    }

    ui.fileAnswers << file;
    main->updateFirmware();
    ASSERT_TRUE(main->exchangeState().FirmwareLoaded);
    if (!row.killAfter.isEmpty()) {
        // Polled, not waited for: the transfer needs the event loop meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([&] { return device.log().contains(row.killAfter); }, 10000)) << device.log().toStdString();
        device.kill();
    }
    if (row.end == UpdateEnd::StaysArmed) {
        // Still waiting for the reset; Update again ends it, here without a new file.
        QTest::qWait(1500);
        ASSERT_TRUE(main->exchangeState().FirmwareLoaded);
        EXPECT_TRUE(main->devicePort().isOpen());
        main->updateFirmware();
    }
    const bool ended = QTest::qWaitFor(
        [&] { return !main->exchangeState().FirmwareLoaded && !main->bootThread() && main->transferThreads() == 0; }, 20000);
    const QStringList log = main->logPane()->paneText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_TRUE(ended) << log.join('\n').toStdString() << device.log().toStdString();

    EXPECT_EQ(ui.messages(), row.messages) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(row.reasonLine)) << log.join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main->devicePort().isOpen(); }, 3000)) << "the port closes";
    const QString status = row.end == UpdateEnd::Completes ? "Firmware update complete"
                           : row.end == UpdateEnd::Fails   ? "Update failure"
                                                           : "";
    EXPECT_EQ(main->statusText(0), status);
    EXPECT_TRUE(main->updateFirmwareAction()->isEnabled()) << "another update can start";

    // What the device took, once it has written its dump and ended (a killed one writes none).
    device.signal(SIGTERM);
    ASSERT_TRUE(device.waitForEnd(5000));
    QFile f(dump);
    const QByteArray stored = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    if (row.end == UpdateEnd::Completes) {
        EXPECT_TRUE(stored == fw.data) << "the device stores the file's data";
    } else {
        EXPECT_LT(stored.size(), fw.data.size()) << "the device did not take the whole file";
        EXPECT_TRUE(fw.data.startsWith(stored)) << "what it took is the file's beginning";
    }
}

INSTANTIATE_TEST_SUITE_P(Update, WindowUpdateFaults, ::testing::ValuesIn(kUpdateRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
