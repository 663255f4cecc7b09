// The program against a simulated Plover on a pseudo-terminal: the main
// window with the Plover window, aviary-devsim on the other side.
#include "ConfigGrid.h"
#include "DevicePort.h"
#include "DevsimProcess.h"
#include "FixedTableModel.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "PloverLayout.h"
#include "PloverWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;
using aviary::test::RecordingModalUi;

namespace {

// The fixture builds a main window for the Plover model with its layout and registration function.
// Tests reach that window through main, the recorded dialogs through ui, and a scratch directory
// through files.
class PloverEndToEnd : public MainWindowTestFixture<PloverWindow>
{
protected:
    PloverEndToEnd() : MainWindowTestFixture(Model::Plover, ploverLayout(), registerPlover) {}
};

TEST_F(PloverEndToEnd, ReadEditWriteAndTheDeviceHoldsIt)
{
    // The device starts from values that differ from the defaults in fields and cells, so a read
    // that silently fell back to defaults would fail the comparison after it.
    ConfigValue onDevice = ploverLayout().defaults();
    onDevice.setField("tel1", QStringLiteral("37061111111"));
    onDevice.setField("tel1Enable", true);
    onDevice.setField("outputSwitchMode", plover::kLevelMode);
    onDevice.setCell("zones", 0, "type", QStringLiteral("EOL"));
    // Every seventh row gets "3706" followed by the row padded to eight digits. For example, row 7
    // gives 370600000007.
    for (int r = 0; r < plover::kUserRows; r += 7)
        onDevice.setCell("users", r, "tel", QStringLiteral("3706%1").arg(r, 8, 10, QLatin1Char('0')));
    // The active flag is a hidden column of the users grid. Setting it on the device checks that
    // the later write carries it back untouched.
    onDevice.setCell("users", 14, "active", true);
    const QString stored = storedFile(onDevice);
    const QString dump = files.filePath("device.ncfg");
    // The simulator loads the stored file as its configuration and writes what it holds to dump
    // after a write.
    DevsimProcess device({"--model", "plover", "--config", stored, "--dump-config", dump});
    // An empty port means the simulator did not come up. Its log is printed to show why.
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    PloverWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(window->collectValue(), shownFor(readAll(stored)));
    EXPECT_TRUE(main->logPane()->toPlainText().contains("Receiving configuration data..."));
    // After a completed read the port must close on its own within two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);

    // The installer changes a user number and the password.
    FixedTableModel *users = window->findChild<ConfigGrid *>("DBGrid4")->tableModel();
    // Seventeen digits is the longest a user number may be.
    ASSERT_TRUE(users->setData(users->index(42, users->columnOf("User_Tel")), QStringLiteral("12345678901234567")));
    window->findChild<QLineEdit *>("Edit30")->setText("Zx9Yw8");
    // Removing the old dump means that a dump appearing again can only come from this write.
    QFile::remove(dump);

    main->writeDevice();
    ASSERT_TRUE(waitForMessage("Configuration was sent", 5000))
        << ui.messages().join('|').toStdString() << device.log().toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dump), 2000);
    const ConfigValue held = shownFor(readAll(dump));
    EXPECT_EQ(held.text("remoteControlPassword"), "Zx9Yw8");
    // cell returns an optional, so the expected value is wrapped the same way.
    EXPECT_EQ(held.cell("users", 42, "tel"), std::optional<FieldValue>(QStringLiteral("12345678901234567")));
    EXPECT_EQ(held.cell("users", 14, "active"), std::optional<FieldValue>(true)) << "the hidden flag went along";
    // Equality with the window's whole value shows that nothing else changed on the way to the
    // device.
    EXPECT_EQ(held, window->collectValue());
    QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);
}

TEST_F(PloverEndToEnd, SilentDeviceIsNotRespondingAfterOneSecond)
{
    DevsimProcess device({"--model", "plover", "--silent"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    PloverWindow *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    const ConfigValue before = window->collectValue();

    // Read Device starts the timer as it returns; a write after its last wait.
    for (const auto &command : {&MainWindow::readDevice, &MainWindow::writeDevice}) {
        // Clearing the recorded calls makes the dialog checked afterwards this command's own.
        ui.calls.clear();
        (main.get()->*command)();
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(main->devicePort().isOpen());
        ASSERT_TRUE(waitForMessage("Device Not Responding", 4000)) << ui.messages().join('|').toStdString();
        // The timer is 1000 ms, so the dialog must come close to one second after the command and
        // well before two.
        EXPECT_GE(clock.elapsed(), 950); // the timer started a moment before the command returned
        EXPECT_LT(clock.elapsed(), 1800);
        // The dialog must offer only the Ok button.
        EXPECT_EQ(ui.calls.last().buttons, RecordingModalUi::Ok);
        EXPECT_FALSE(main->devicePort().isOpen());
        // Status panel 2 must show the port as disconnected after the timeout.
        EXPECT_EQ(main->statusText(2), "Disconnected");
    }
    // Neither failed exchange may touch what the window shows.
    EXPECT_EQ(window->collectValue(), before);
}

// At 57600 baud the frame pair takes about 1.4 s, longer than the 1000 ms
// response time. Once the image is announced the timer measures silence: the
// read completes, and a device that stops mid-frame is not responding one
// response time after its last byte.
TEST_F(PloverEndToEnd, ReadAtHalfTheLineSpeed)
{
    ConfigValue onDevice = ploverLayout().defaults();
    onDevice.setField("tel2", QStringLiteral("37062222222"));
    onDevice.setCell("users", 199, "tel", QStringLiteral("12345678901234567"));
    const QString stored = storedFile(onDevice);
    {
        DevsimProcess device({"--model", "plover", "--config", stored, "--baud", "57600"});
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        PloverWindow *window = openWindow(device.port());
        ASSERT_NE(window, nullptr);
        QElapsedTimer clock;
        clock.start();
        main->readDevice();
        ASSERT_TRUE(waitForMessage("Configuration was received", 10000))
            << ui.messages().join('|').toStdString() << device.log().toStdString();
        // The message came later than 1000 ms, so the timer did not fire while the frame bytes
        // were still arriving.
        EXPECT_GT(clock.elapsed(), 1000) << "the frame pair outlasts the response time";
        EXPECT_FALSE(ui.messages().contains("Device Not Responding"));
        EXPECT_EQ(window->collectValue(), shownFor(readAll(stored)));
        QTRY_VERIFY_WITH_TIMEOUT(!main->devicePort().isOpen(), 2000);
    }
    {
        // The simulator stops sending after 4000 frame bytes.
        DevsimProcess device({"--model", "plover", "--config", stored, "--baud", "57600", "--truncate", "4000"});
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        PloverWindow *window = openWindow(device.port());
        ASSERT_NE(window, nullptr);
        const ConfigValue before = window->collectValue();
        ui.calls.clear();
        QElapsedTimer clock;
        clock.start();
        main->readDevice();
        ASSERT_TRUE(waitForMessage("Device Not Responding", 10000)) << ui.messages().join('|').toStdString();
        // At ten bits per byte, 4000 bytes take about 694 ms at 57600 baud. Adding 1000 ms of
        // silence gives about 1.7 s, so 1600 ms leaves some slack.
        EXPECT_GE(clock.elapsed(), 1600) << "4000 frame bytes at 57600 baud, then the response time of silence";
        EXPECT_FALSE(main->devicePort().isOpen());
        EXPECT_FALSE(ui.messages().contains("Configuration was received"));
        // A read cut off mid-frame must leave the window's value unchanged.
        EXPECT_EQ(window->collectValue(), before);
    }
}

TEST_F(PloverEndToEnd, SaveAndOpenThroughTheFileCommands)
{
    // Without a port, the window is opened only for file work.
    PloverWindow *window = openWindow();
    ASSERT_NE(window, nullptr);
    window->findChild<QLineEdit *>("Edit2")->setText("37069999999");
    window->findChild<QLineEdit *>("Edit30")->setText("q1w2e3");
    FixedTableModel *users = window->findChild<ConfigGrid *>("DBGrid4")->tableModel();
    users->setData(users->index(199, users->columnOf("User_Tel")), QStringLiteral("12345678901234567"));
    const ConfigValue saved = window->collectValue();

    const QString path = files.filePath("plover.ncfg");
    // The recorded file dialog answers the next file request with this path.
    ui.fileAnswers << path;
    main->saveFileAs();
    ASSERT_TRUE(QFile::exists(path));
    // The saved file is exactly one image long, as the Plover file form is the scrambled image
    // with nothing after it.
    EXPECT_EQ(QFile(path).size(), plover::kImageSize);
    EXPECT_EQ(shownFor(readAll(path)), saved);

    // Showing the defaults replaces the edits, so opening the file has something to restore.
    window->showValue(ploverLayout().defaults());
    ui.fileAnswers << path;
    main->openFile();
    EXPECT_EQ(window->collectValue(), saved);
    // The defaults shown over the saved configuration were edits; nothing else is said.
    EXPECT_EQ(ui.messages(), QStringList{"Save changes to plover.ncfg?"});
}

} // namespace
