// The aviary window against the simulated device on a pseudo-terminal: the
// read command with no configurator open reaches the device and its answer
// is echoed to the log; the device hanging up closes the port quietly.
#include "DevicePort.h"
#include "IsolatedSettings.h"
#include "LogPane.h"
#include "RecordingModalUi.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace aviary;
using aviary::test::IsolatedSettings;
using aviary::test::RecordingModalUi;

namespace {

// Runs aviary-devsim as a Lark for one test and learns its pseudo-terminal path from a file in a
// private temporary folder.
class Devsim
{
public:
    explicit Devsim(const QStringList &extra = {})
    {
        const QString pathFile = dir_.filePath(QStringLiteral("pty"));
        process_.setProgram(QStringLiteral(AVIARY_BIN_DIR "/aviary-devsim"));
        process_.setArguments(QStringList{"--model", "lark", "--path-file", pathFile} + extra);
        process_.start();
        // Waits up to 5 s for the path file. If it never appears, path_ stays empty and each test
        // stops at its ASSERT on path().
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pathFile); }, 5000)) << "aviary-devsim named no port";
        QFile f(pathFile);
        if (f.open(QIODevice::ReadOnly))
            path_ = QString::fromLocal8Bit(f.readAll()).trimmed();
    }
    // Asks the simulator to stop, kills it after 3 s, then waits once more so that no child
    // process outlives the test.
    ~Devsim()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(1000);
    }
    QString path() const { return path_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString path_;
};

} // namespace

TEST(DevsimEndToEnd, ReadWithNoConfiguratorEchoesTheDevicesAnswer)
{
    IsolatedSettings settings;
    RecordingModalUi ui;
    Devsim sim;
    ASSERT_FALSE(sim.path().isEmpty());
    MainWindow window;
    window.show();
    window.setPortOverride(sim.path());

    window.readDeviceAction()->trigger();
    // The device's CFGDATASEND announcement in the log shows that the read request reached the
    // simulator.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.LogText().contains(QStringLiteral("CFGDATASEND")); }, 5000))
        << qPrintable(window.LogText());
    // The frame after the announcement is binary and shows escaped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.LogText().count(QStringLiteral("\\0x")) > 100; }, 5000));
    EXPECT_TRUE(window.devicePort().isOpen());
    // With no configurator open, the answer is echoed and then dropped, so nothing waits in the
    // receive queue.
    EXPECT_FALSE(window.RxHasData());
    EXPECT_TRUE(ui.calls.isEmpty());
}

TEST(DevsimEndToEnd, ADeviceThatHangsUpClosesThePortWithoutAnError)
{
    IsolatedSettings settings;
    RecordingModalUi ui;
    // The extra arguments make the simulator hang up while it is still answering the read.
    Devsim sim({QStringLiteral("--hangup-at"), QStringLiteral("100")});
    ASSERT_FALSE(sim.path().isEmpty());
    MainWindow window;
    window.setPortOverride(sim.path());

    window.readDeviceAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.devicePort().isOpen(); }, 5000));
    // The short wait gives any late dialog or log line time to appear before the checks.
    QTest::qWait(100);
    EXPECT_TRUE(ui.calls.isEmpty());
    // The hang-up closes the port without the " is closed" log line and without any dialog.
    EXPECT_FALSE(window.logPane()->toPlainText().contains(QStringLiteral(" is closed")));
}
