// One fault of each kind the simulated device injects, through the main
// window and a configurator: the window shows the message the failure calls
// for, keeps what it showed and closes the port. Each kind
// goes to a different model, so that between them they cover the six
// configurators with a serial exchange.
#include "DevsimProcess.h"
#include "FinchLayout.h"
#include "Heron3Layout.h"
#include "LarkLayout.h"
#include "MainWindowTestFixture.h"
#include "OspreyLayout.h"
#include "PloverLayout.h"
#include "SerialPort.h"
#include "TFinch_cfg.h"
#include "THeron3_cfg.h"
#include "TLark_cfg.h"
#include "TOsprey_cfg.h"
#include "TPlover_cfg.h"

#include <QElapsedTimer>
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
    QStringList messages;     // the message boxes, in order
};

void PrintTo(const WindowRow &row, std::ostream *os) { *os << row.name; }

const char kNotResponding[] = "Device Not Responding";

const WindowRow kRows[] = {
    {"FrameChecksum", Model::Plover, ploverLayout, registerPlover, false, {"--bad-frame-crc", "2"}, {}, {"Invalid Data"}},
    {"ImageChecksum", Model::Heron3, heron3Layout, registerHeron3, false, {"--bad-image-crc"}, {}, {"Invalid Data"}},
    {"Silence", Model::Finchv2, finchv2Layout, registerFinchv2, false, {"--silent"}, {}, {kNotResponding}},
    {"Truncation", Model::Heron3, heron3Layout, registerHeron3, false, {"--truncate", "4000"}, {}, {kNotResponding}},
    // The line hangs up under the frame: the port closes, and the response time runs out.
    {"HangUpMidFrame", Model::Osprey, ospreyLayout, registerOsprey, false, {"--hangup-at", "6000"}, {}, {kNotResponding}},
    // Paced slowly, the frame is under way when the device dies.
    {"KilledMidFrame", Model::Plover, ploverLayout, registerPlover, false, {"--baud", "9600"}, "read request",
     {kNotResponding}},
    {"WriteError", Model::Osprey, ospreyLayout, registerOsprey, true, {"--write-error-part", "2"}, {},
     {"Write ERROR", "Write Error"}},
    {"NoCfgOk", Model::Finch, finchLayout, registerFinch, true, {"--no-cfgok-part", "1"}, {}, {kNotResponding}},
    {"NoisyLine", Model::Lark, larkLayout, registerLark, false,
     {"--noise", "20", "--chunks", "50", "--chunk-delay", "2", "--seed", "7"}, {}, {"Configuration was received"}},
};

// Lets the program run until done() holds, for at most ms.
template <typename Done>
bool runUntil(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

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
    ASSERT_TRUE(runUntil([&] { return QFile::exists(dump); }, 5000)) << device.log().toStdString();
    ConfiguratorWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    const ConfigValue before = window->collectValue();
    const ConfigValue onDevice = shownFor(readAll(dump));
    ASSERT_FALSE(before == onDevice);

    if (row.write)
        main->ToolButton13Click();
    else
        main->ReadDevice1Click();
    if (!row.killAfter.isEmpty()) {
        ASSERT_TRUE(device.waitForLog(row.killAfter, 5000)) << device.log().toStdString();
        QTest::qWait(300);
        device.kill();
    }
    ASSERT_TRUE(waitForMessage(row.messages.last(), 10000))
        << ui.messages().join('|').toStdString() << device.log().toStdString();
    EXPECT_TRUE(runUntil([&] { return !main->ComPort1().isOpen(); }, 3000)) << "the port closes";
    EXPECT_EQ(ui.messages(), row.messages);
    EXPECT_TRUE(main->ReadDevice1->isEnabled()) << "the commands are given back";

    const bool received = row.messages.contains("Configuration was received");
    EXPECT_EQ(window->collectValue(), received ? onDevice : before);
}

INSTANTIATE_TEST_SUITE_P(Faults, WindowFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
