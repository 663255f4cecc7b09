// The main window on the offscreen platform: menus, log pane, forwarding to
// the active configurator, the port switch over pseudo-terminals, the
// port-closing timer, transfer threads and the file commands.
#include "CfgThread.h"
#include "BootThread.h"
#include "DevicePort.h"
#include "HidLink.h"
#include "FakeConfigurator.h"
#include "FakeHid.h"
#include "FakeTransport.h"
#include "IsolatedSettings.h"
#include "LogPane.h"
#include "PortComboBox.h"
#include "PtyPair.h"
#include "RecordingModalUi.h"
#include "Settings.h"
#include "SmallFilesystem.h"
#include "AboutBox.h"
#include "ProgressWindow.h"
#include "SettingsDialog.h"
#include "MainWindow.h"
#include "WindowPlacement.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace aviary;
using aviary::test::FakeConfigurator;
using aviary::test::FakeHidBackend;
using aviary::test::FakeTransport;
using aviary::test::IsolatedSettings;
using aviary::test::PtyPair;
using aviary::test::RecordingModalUi;

namespace {

// SetUp builds and shows a fresh window. TearDown destroys it before removing the fake factories,
// so the window is gone before the registry entries it may use.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        FakeConfigurator::unregisterAll();
    }

    FakeConfigurator *open(Model model)
    {
        // The returned window is cast to the fake, and then pending deferred deletions run, so a
        // configurator that this one replaced is already gone when the test checks.
        auto *w = dynamic_cast<FakeConfigurator *>(window->openConfigurator(model));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w;
    }
    QStringList menuTexts(QMenu *menu) const
    {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    QMenu *menuNamed(const QString &title) const
    {
        // Matches the exact title including the & mnemonic, and returns null if no menu matches.
        for (QAction *a : window->menuBar()->actions())
            if (a->menu() && a->text() == title)
                return a->menu();
        return nullptr;
    }
    // Splitting an empty log gives one empty string, so last() always has an element.
    QStringList logLines() const { return window->logPane()->toPlainText().split(QLatin1Char('\n')); }

    IsolatedSettings settings;
    RecordingModalUi ui;
    FakeHidBackend hid; // outlives the window that may use it
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowTest, MenusToolBarAndStatusBarAreThere)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Aviary"));
    // mainWindow() returns the window under test, which is what FakeConfigurator calls into.
    EXPECT_EQ(mainWindow(), window.get());

    QMenu *file = menuNamed(QStringLiteral("&File"));
    ASSERT_TRUE(file);
    EXPECT_EQ(menuTexts(file), (QStringList{"&Open", "&Close", "&Save", "Save &As...", "Recent Files", "-",
                                            "Read Device", "Write Device", "Compare with File…",
                                            "Compare with Device", "-", "E&xit"}));
    EXPECT_EQ(window->openFileAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(window->saveFileAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

    QStringList bar;
    for (QAction *a : window->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File", "Settings", "Devices", "Update", "&Help"}));
    EXPECT_EQ(menuTexts(menuNamed(QStringLiteral("&Help"))), QStringList{"&About..."});

    EXPECT_EQ(menuTexts(window->devicesMenu()),
              (QStringList{"Lark", "Wren", "Finchv2", "Stork", "Osprey", "Plover", "Puffin"}));
    // Shown: an installer updates a Finchv2's firmware from its window.
    EXPECT_TRUE(window->deviceAction(Model::Finchv2)->isVisible());
    // No configurator registered: every item disabled.
    for (Model m : kAllModels)
        EXPECT_FALSE(window->deviceAction(m)->isEnabled());

    for (const char *name : {"ToolButton1", "ToolButton2", "ToolButton10", "ToolButton11", "ToolButton12",
                             "ToolButton13", "ToolButton14"})
        EXPECT_TRUE(window->toolBar()->findChild<QWidget *>(QString::fromLatin1(name))) << name;
    EXPECT_EQ(window->readDeviceButton()->toolTip(), QStringLiteral("receive config"));
    EXPECT_EQ(window->writeDeviceButton()->toolTip(), QStringLiteral("send config"));
    EXPECT_EQ(window->reportButton()->toolTip(), QStringLiteral("Generate configuration report"));

    // Panel 2 holds the connection state.
    EXPECT_EQ(window->statusText(2), QStringLiteral("Disconnected"));
    // "1" is the name an untitled window starts with.
    EXPECT_EQ(window->currentFileName(), QStringLiteral("1"));
    EXPECT_FALSE(window->devicePort().isOpen());
    EXPECT_FALSE(window->portCloseTimer()->isActive());
    // Once started, the port-closing timer fires every 100 ms.
    EXPECT_EQ(window->portCloseTimer()->interval(), 100);
    // The buffer must hold the largest model file, which is 12292 bytes for Osprey in the Save As
    // test.
    EXPECT_GE(window->fileBuffer().size(), 12292);
}

TEST_F(MainWindowTest, ClearEmptiesTheLog)
{
    window->serialNotification("first");
    EXPECT_EQ(window->logPane()->toPlainText(), QStringLiteral("first"));
    // Clear resets both the pane and the window's own log length, so the next echo starts a new
    // log.
    window->clearLogAction()->trigger();
    EXPECT_TRUE(window->logPane()->toPlainText().isEmpty());
    EXPECT_EQ(window->LogLength(), 0);
    window->serialNotification("second");
    EXPECT_EQ(window->logPane()->toPlainText(), QStringLiteral("second"));
}

TEST_F(MainWindowTest, ReceivedBytesAreEscapedAndACrLfIsOneLineBreak)
{
    // The explicit length of 5 keeps the embedded NUL. Bytes that are not text show as \0x plus
    // two upper-case hex digits.
    window->serialNotification(QByteArray("A\r\n\x00\xFF", 5));
    EXPECT_EQ(window->logPane()->toPlainText(), QStringLiteral("A\n\\0x00\\0xFF"));
    // LogText keeps the CR LF that the pane shows as a single break.
    EXPECT_EQ(window->LogText(), QStringLiteral("A\r\n\\0x00\\0xFF"));
    // Lines added between notifications stay; the next echo follows them.
    window->addLogLine(QStringLiteral("note"));
    window->serialNotification("B");
    // The echo of B continues the line of "note" and adds no break of its own.
    EXPECT_EQ(window->logPane()->toPlainText(), QStringLiteral("A\n\\0x00\\0xFF\nnoteB"));
}

TEST_F(MainWindowTest, AKeyTypedInTheLogPaneIsSentOnThePort)
{
    FakeTransport line;
    window->setTransport(&line);
    window->logPane()->setFocus();
    // Typed keys go to the transport as they are, and Return sends a single CR, which gives
    // "a7\r".
    QTest::keyClicks(window->logPane(), QStringLiteral("a7"));
    QTest::keyClick(window->logPane(), Qt::Key_Return);
    EXPECT_EQ(line.sent(), QByteArray("a7\r"));
    EXPECT_TRUE(window->logPane()->toPlainText().contains(QStringLiteral("a7")));
    // The transport is detached before the local FakeTransport is destroyed.
    window->setTransport(nullptr);
}

TEST_F(MainWindowTest, BytesWithNoConfiguratorOpenAreEchoedThenDropped)
{
    window->serialNotification("VerID:2.1");
    EXPECT_EQ(window->logPane()->toPlainText(), QStringLiteral("VerID:2.1"));
    // With no configurator to forward to, the bytes are not queued.
    EXPECT_FALSE(window->RxHasData());
}

TEST_F(MainWindowTest, UsbReportsAreEchoedAndWaitForTheNextDispatch)
{
    const uint8_t payload[63] = {'O', 'K', 0x06};
    // Lengths 64 and 127 exceed the 63 payload bytes and negative lengths are invalid. Each one is
    // logged as a wrong packet and nothing is queued.
    for (int length : {64, 127, -1, -128}) {
        window->onUsbReceived(payload, int8_t(length));
        EXPECT_EQ(logLines().last(), QStringLiteral("Wrong USB packet")) << length;
        EXPECT_FALSE(window->RxHasData());
    }
    const QString before = window->logPane()->toPlainText();
    // A length of zero is accepted but echoes nothing.
    window->onUsbReceived(payload, 0);
    EXPECT_EQ(window->logPane()->toPlainText(), before);

    FakeConfigurator::registerAll();
    FakeConfigurator *finch = open(Model::Finchv2);
    window->exchangeState().ReceivingImage = true; // does not hold back the USB echo
    window->onUsbReceived(payload, 3);
    // The first three payload bytes are echoed, with 0x06 escaped.
    EXPECT_TRUE(window->logPane()->toPlainText().endsWith(QStringLiteral("OK\\0x06")));
    // Forwarding waits for DispatchReceived, so the configurator has seen nothing yet.
    EXPECT_TRUE(finch->received.isEmpty());
    window->DispatchReceived();
    EXPECT_EQ(finch->received, QByteArray("OK\x06"));
}

TEST_F(MainWindowTest, TheUsbDeviceIsFollowedAndItsReportsReachThePipeline)
{
    // The fake backend takes the place of the HID library, and the link starts disconnected.
    window->useHidBackend(hid);
    EXPECT_FALSE(window->usbLink()->connected());

    auto device = hid.plugOurs();
    // A single poll finds the plugged device without waiting for a timer.
    window->usbLink()->pollDevices();
    EXPECT_EQ(logLines().last(), QStringLiteral("USB Device found"));

    // Length bytes 64 and -1: only "Wrong USB packet", nothing queued.
    for (char length : {char(64), char(0xFF)}) {
        // Each report is 65 bytes: a leading zero, the length byte, then the payload.
        QByteArray report(65, 'z');
        report[0] = 0;
        report[1] = length;
        device->pushInput(report);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLines().count(QStringLiteral("Wrong USB packet")) == 2; }, 5000));
    EXPECT_FALSE(window->RxHasData());

    // The length 5 followed by "CfgOK" is a valid report, so it is both echoed and queued.
    device->pushInput(QByteArray("\x00\x05" "CfgOK", 7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->RxHasData(); }, 5000));
    EXPECT_TRUE(window->logPane()->toPlainText().endsWith(QStringLiteral("CfgOK")));

    // The unplug is noticed by the link's own polling, so the test waits for it.
    hid.unplug("/dev/hidraw0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->usbLink()->connected(); }, 5000));
    EXPECT_EQ(logLines().last(), QStringLiteral("USB Device removed"));
}

TEST_F(MainWindowTest, DevicesMenuOpensOneConfiguratorAtATimeAndForwardsBytes)
{
    FakeConfigurator::registerAll();
    // Rebuilding the menu after registering enables the items that now have a factory.
    window->resetDevicesMenu();
    EXPECT_TRUE(window->deviceAction(Model::Lark)->isEnabled());

    window->deviceAction(Model::Lark)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *lark = dynamic_cast<FakeConfigurator *>(window->configuratorRef(Model::Lark).data());
    ASSERT_TRUE(lark);
    EXPECT_EQ(window->activeConfigurator(), lark);
    EXPECT_TRUE(window->deviceAction(Model::Lark)->isChecked());
    // The item of the open model is checked and disabled, so that model cannot be opened a second
    // time.
    EXPECT_FALSE(window->deviceAction(Model::Lark)->isEnabled());

    // While a configurator is open, bytes including a NUL are forwarded as they arrive.
    window->serialNotification(QByteArray("CFG\x00", 4));
    EXPECT_EQ(lark->received, QByteArray("CFG\x00", 4));

    QPointer<FakeConfigurator> old = lark;
    // Panel 3 holds the device version. Opening another model clears it.
    window->setStatusText(3, QStringLiteral("2.07"));
    FakeConfigurator *plover = open(Model::Plover);
    ASSERT_TRUE(plover);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(window->statusText(3), QString()) << "the Lark's version";
    // Only one subwindow exists because opening Plover replaced the Lark.
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(window->deviceAction(Model::Lark)->isChecked());
    EXPECT_TRUE(window->deviceAction(Model::Lark)->isEnabled());
    EXPECT_TRUE(window->deviceAction(Model::Plover)->isChecked());

    window->serialNotification("xy");
    EXPECT_EQ(plover->received, QByteArray("xy"));

    // Closing it re-enables every item and the drain takes the bytes.
    window->closeFileAction()->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->activeConfigurator(), nullptr);
    EXPECT_TRUE(window->deviceAction(Model::Plover)->isEnabled());
    // With nothing open again, received bytes are dropped and not queued.
    window->serialNotification("z");
    EXPECT_FALSE(window->RxHasData());
}

TEST_F(MainWindowTest, ReportAndUpdateGoOnlyWhereTheModelOffersThem)
{
    FakeConfigurator::registerAll();
    FakeConfigurator *lark = open(Model::Lark);
    window->reportButton()->trigger();
    // Lark does not offer PrintReport, so the button is not forwarded to it.
    EXPECT_FALSE(lark->calls.contains(QStringLiteral("Report")));

    FakeConfigurator *heron = open(Model::Heron3);
    window->reportButton()->trigger();
    EXPECT_EQ(heron->calls, QStringList{QStringLiteral("Report")});

    // closeAllConfigurators only schedules the deletion, so the deferred deletions are run before
    // the checks.
    window->closeAllConfigurators();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Nothing open: the commands do nothing (and open no port).
    window->reportButton()->trigger();
    window->writeDeviceButton()->trigger();
    window->updateFirmwareAction()->trigger();
    EXPECT_FALSE(window->devicePort().isOpen());
    // No port was opened and no dialog was shown.
    EXPECT_TRUE(ui.calls.isEmpty());
}

TEST_F(MainWindowTest, ReadCommandOpensThePortSendsTheRequestAndStartsTheResponseTimer)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // The override points the window at the slave end of the pty pair in place of the configured
    // port.
    window->setPortOverride(pty.slavePath());

    // No configurator open: the request still goes out, the port stays open.
    window->readDeviceAction()->trigger();
    // The 14-byte request is read back through the pty pair.
    EXPECT_EQ(pty.read(14), QByteArray("\n\rReadDevice\n\r"));
    EXPECT_TRUE(window->devicePort().isOpen());
    EXPECT_EQ(window->statusText(1), pty.slavePath());
    EXPECT_EQ(window->statusText(2), QStringLiteral("Connected"));
    EXPECT_TRUE(logLines().contains(pty.slavePath() + QStringLiteral(" is opened")));
    // A successful open stores ComEnable as "1".
    EXPECT_EQ(ReadSetting(setting::ComEnable), QStringLiteral("1"));

    FakeConfigurator::registerAll();
    FakeConfigurator *finch = open(Model::Finch);
    window->readDeviceButton()->trigger();
    EXPECT_EQ(pty.read(14), QByteArray("\n\rReadDevice\n\r"));
    // Finch offers ResponseTimerOnRead, so the read also starts its response timer.
    EXPECT_EQ(finch->calls, QStringList{QStringLiteral("Timer")});
    // A second read on the open port logs that the port is already open and does not reopen it.
    EXPECT_TRUE(logLines().contains(pty.slavePath() + QStringLiteral(" is allready opened")));

    FakeConfigurator *lark = open(Model::Lark);
    window->readDevice();
    // Lark lacks ResponseTimerOnRead, so a read records no call on it.
    EXPECT_TRUE(lark->calls.isEmpty());

    window->writeDeviceAction()->trigger();
    // Lark offers WriteDevice, so the write command is forwarded to it.
    EXPECT_EQ(lark->calls, QStringList{QStringLiteral("Write")});
    EXPECT_TRUE(ui.calls.isEmpty());
}

TEST_F(MainWindowTest, SwitchingPortsClosesTheOldOneFirstAndSaysSo)
{
    PtyPair first, second;
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE(window->openPort(first.slavePath()));
    // Opening a second port closes the first before opening the new one, and the last two log
    // lines show this order.
    ASSERT_TRUE(window->openPort(second.slavePath()));
    EXPECT_EQ(window->devicePort().portName(), second.slavePath());
    EXPECT_EQ(logLines().mid(logLines().size() - 2),
              (QStringList{first.slavePath() + " is closed", second.slavePath() + " is opened"}));

    window->SendBytes(QByteArray("hello"));
    EXPECT_EQ(second.read(5), QByteArray("hello"));
    // The first pty receives nothing within 100 ms, so writes go only to the new port.
    EXPECT_TRUE(first.readAll(100).isEmpty());

    const QStringList lines = logLines();
    // Each port is reported opened exactly once.
    EXPECT_EQ(lines.filter(QStringLiteral(" is opened")),
              (QStringList{first.slavePath() + " is opened", second.slavePath() + " is opened"}));
}

TEST_F(MainWindowTest, AMissingPortShowsTheSystemsTextAndLeavesComEnableOff)
{
    const QString missing = QStringLiteral("/dev/aviary-missing-port");
    window->setPortOverride(missing);
    // Opening the same missing path with a probe gives the system's error text, which the message
    // must contain.
    SerialPort probe;
    ASSERT_FALSE(probe.open(missing));

    window->readDeviceAction()->trigger();
    EXPECT_FALSE(window->devicePort().isOpen());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].contains(probe.errorString())) << qPrintable(ui.messages()[0]);
    // A failed open leaves ComEnable at "0".
    EXPECT_EQ(ReadSetting(setting::ComEnable), QStringLiteral("0"));
    // The port panel still names the path, while the state panel says Disconnected.
    EXPECT_EQ(window->statusText(1), missing);
    EXPECT_EQ(window->statusText(2), QStringLiteral("Disconnected"));
    EXPECT_FALSE(window->logPane()->toPlainText().contains(QStringLiteral("is opened")));
}

TEST_F(MainWindowTest, AVanishedPortIsClosedQuietlyAndCanBeOpenedAgain)
{
    auto pty = std::make_unique<PtyPair>();
    window->setPortOverride(pty->slavePath());
    ASSERT_TRUE(window->portOn());
    const QString logBefore = window->logPane()->toPlainText();

    // Closing the master end makes the slave side fail, and the window notices this on its own.
    pty->closeMaster();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->devicePort().isOpen(); }, 3000));
    QTest::qWait(100);
    // The quiet close adds no log line and leaves the state panel at Connected.
    EXPECT_EQ(window->logPane()->toPlainText(), logBefore);
    EXPECT_EQ(window->statusText(2), QStringLiteral("Connected"));
    EXPECT_TRUE(ui.calls.isEmpty());

    // A send on the gone port says so once, not once per byte.
    window->SendBytes(QByteArray(40, 'x'));
    window->SendByte('y');
    // 41 bytes sent to the gone port give exactly one message.
    EXPECT_EQ(ui.count(RecordingModalUi::Call::Message), 1);

    PtyPair again;
    // A new override is opened with portOn, and writes then reach the new pty.
    window->setPortOverride(again.slavePath());
    ASSERT_TRUE(window->portOn());
    window->SendByte('k');
    EXPECT_EQ(again.read(1), QByteArray("k"));
}

TEST_F(MainWindowTest, PortClosingTimerWaitsWhileAReceiveNotificationRuns)
{
    PtyPair pty;
    window->setPortOverride(pty.slavePath());
    ASSERT_TRUE(window->portOn());
    window->portCloseTimer()->start();

    // While a receive notification is marked as running, a tick leaves the port open and the timer
    // active, so the next tick 100 ms later tries again.
    window->setHandlingReceived(true);
    window->onPortCloseTick();
    EXPECT_TRUE(window->devicePort().isOpen());
    EXPECT_TRUE(window->portCloseTimer()->isActive());

    window->setHandlingReceived(false);
    // Once the notification has finished, the tick closes the port, stops the timer, logs the
    // close and stores ComEnable as "0".
    window->onPortCloseTick();
    EXPECT_FALSE(window->devicePort().isOpen());
    EXPECT_FALSE(window->portCloseTimer()->isActive());
    EXPECT_EQ(logLines().last(), pty.slavePath() + QStringLiteral(" is closed"));
    EXPECT_EQ(window->statusText(2), QStringLiteral("Disconnected"));
    EXPECT_EQ(ReadSetting(setting::ComEnable), QStringLiteral("0"));
}

TEST_F(MainWindowTest, FirmwareUpdateDuringAConfigurationSendStartsNoSecondThread)
{
    PtyPair pty;
    window->setPortOverride(pty.slavePath());
    FakeConfigurator::registerAll();
    FakeConfigurator *finch = open(Model::Finch);
    ASSERT_TRUE(window->portOn());

    // The transfer commands are turned off before the configuration thread starts, and its end
    // must turn them back on.
    window->setTransferCommandsEnabled(false);
    window->runCfgThread();
    ASSERT_TRUE(window->cfgThread());
    EXPECT_EQ(window->transferThreads(), 1);
    // Waiting for several steps shows that the thread runs and calls into the configurator.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finch->configSteps > 2; }, 3000));

    finch->updateFirmware(); // asks for the BootThread
    // While one transfer thread runs, no boot thread is started.
    EXPECT_TRUE(window->bootThread().isNull());

    // Interrupting the thread ends it; its end closes the port and enables all five transfer
    // commands again.
    window->cfgThread()->requestInterruption();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->transferThreads() == 0; }, 3000));
    EXPECT_FALSE(window->devicePort().isOpen());
    EXPECT_EQ(window->statusText(2), QStringLiteral("Disconnected"));
    for (QAction *a : {window->updateFirmwareAction(), window->readDeviceAction(), window->writeDeviceAction(), window->readDeviceButton(),
                       window->writeDeviceButton()})
        EXPECT_TRUE(a->isEnabled()) << qPrintable(a->objectName());
}

TEST_F(MainWindowTest, TheEndOfTheFirmwareThreadClosesThePort)
{
    PtyPair pty;
    window->setPortOverride(pty.slavePath());
    FakeConfigurator::registerAll();
    FakeConfigurator *puffin = open(Model::Puffin);
    ASSERT_TRUE(window->portOn());

    // Puffin offers UpdateFirmware, so the command reaches the fake, which asks for the boot
    // thread.
    window->updateFirmwareAction()->trigger();
    ASSERT_TRUE(window->bootThread());
    ASSERT_TRUE(QTest::qWaitFor([&] { return puffin->firmwareSteps > 2; }, 3000));
    window->bootThread()->requestInterruption();
    // The end of the thread closes the port and logs " is closed".
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->transferThreads() == 0; }, 3000));
    EXPECT_FALSE(window->devicePort().isOpen());
    EXPECT_EQ(window->statusText(2), QStringLiteral("Disconnected"));
    EXPECT_TRUE(logLines().last().endsWith(QStringLiteral(" is closed")));

    // A new update can start again.
    window->updateFirmwareAction()->trigger();
    EXPECT_TRUE(window->bootThread());
    window->bootThread()->requestInterruption();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->transferThreads() == 0; }, 3000));
}

TEST_F(MainWindowTest, ClosingTheWindowEndsARunningTransferThread)
{
    FakeConfigurator::registerAll();
    open(Model::Osprey);
    window->runCfgThread();
    QPointer<CfgThread> thread = window->cfgThread();
    ASSERT_TRUE(thread);
    // The short wait lets the thread start its steps before the window closes.
    QTest::qWait(20);
    window->close();
    // close() ends the running thread, and destroying the window deletes the thread object, so the
    // guarded pointer becomes null.
    EXPECT_TRUE(thread.isNull() || thread->isFinished());
    window.reset();
    EXPECT_TRUE(thread.isNull());
}

TEST_F(MainWindowTest, ClosingTheConfiguratorEndsItsConfigurationSendFirst)
{
    FakeConfigurator::registerAll();
    FakeConfigurator *osprey = open(Model::Osprey);
    window->setTransferCommandsEnabled(false);
    window->runCfgThread();
    QPointer<CfgThread> thread = window->cfgThread();
    ASSERT_TRUE(QTest::qWaitFor([&] { return osprey->configSteps > 0; }, 3000));

    // The thread has finished by the time the Close command returns, before the transfer count is
    // even polled.
    window->closeFileAction()->trigger();
    EXPECT_TRUE(thread.isNull() || thread->isFinished());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->transferThreads() == 0; }, 3000));
    EXPECT_TRUE(window->writeDeviceAction()->isEnabled());
    EXPECT_EQ(window->activeConfigurator(), nullptr);
}

TEST_F(MainWindowTest, ProgressWindowIsModelessAndSendBytesAdvancesIt)
{
    FakeTransport line;
    window->setTransport(&line);
    window->progressWindow()->bar()->setRange(0, 1000);
    window->progressWindow()->bar()->setValue(0);
    window->progressWindow()->show();
    // The progress window is modeless, so no modal widget is active while it shows.
    EXPECT_FALSE(window->progressWindow()->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // 37 bytes go out as two 16-byte writes and five single bytes (16+16+5), and the bar advances
    // by the byte count.
    window->SendBytes(QByteArray(37, 'x'));
    EXPECT_EQ(window->progressWindow()->bar()->value(), 37);
    EXPECT_EQ(line.writesOfSize(16), 2);
    EXPECT_EQ(line.writesOfSize(1), 5);
    EXPECT_EQ(window->progressWindow()->windowTitle(), QStringLiteral("Progress"));
    EXPECT_EQ(window->progressWindow()->caption()->text(), QStringLiteral("Configuratin sending...."));
    window->setTransport(nullptr);
}

TEST_F(MainWindowTest, AboutBoxIsModalAndOkClosesIt)
{
    bool wasModal = false;
    // The dialog blocks in its own event loop, so a zero-delay timer checks modality and clicks OK
    // from inside that loop.
    QTimer::singleShot(0, [&] {
        wasModal = QApplication::activeModalWidget() == window->aboutBox();
        window->aboutBox()->okButton()->click();
    });
    window->aboutAction()->trigger();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(window->aboutBox()->isVisible());
    EXPECT_EQ(window->aboutBox()->result(), QDialog::Accepted);

    // Return closes the dialog as well.
    QTimer::singleShot(0, [&] { QTest::keyClick(window->aboutBox(), Qt::Key_Return); });
    window->showAbout();
    EXPECT_FALSE(window->aboutBox()->isVisible());
}

TEST_F(MainWindowTest, SettingsDialogShowsLanguagesAndOkWithThePortClosedLogsIt)
{
    window->setLanguages(QStringList{QStringLiteral("English"), QStringLiteral("Lietuviu")}, QStringLiteral("Lietuviu"));
    WriteSetting(setting::Com, QStringLiteral("ttyUSB7"));
    window->setStatusText(3, QStringLiteral("2.07"));
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(window->settingsDialog()->languageBox()->count(), 2);
        EXPECT_EQ(window->settingsDialog()->languageBox()->currentText(), QStringLiteral("Lietuviu"));
        EXPECT_FALSE(window->settingsDialog()->portSwitchBox()->isVisible());
        // A typed path that matches no listed entry is stored with ComIndex -1.
        window->settingsDialog()->portBox()->setEditText(QStringLiteral("/dev/pts/99"));
        window->settingsDialog()->okButton()->click();
    });
    window->settingsAction()->trigger();
    EXPECT_EQ(ReadSetting(setting::Com), QStringLiteral("/dev/pts/99"));
    EXPECT_EQ(ReadSetting(setting::ComIndex), QStringLiteral("-1"));
    // OK while the port is closed leaves ComEnable at "0".
    EXPECT_EQ(ReadSetting(setting::ComEnable), QStringLiteral("0"));
    // The port was never open: nothing was closed, and nothing is said of it.
    EXPECT_FALSE(window->logPane()->toPlainText().contains(QStringLiteral("is closed")));
    // Moving away from ttyUSB7 clears the version panel.
    EXPECT_EQ(window->statusText(3), QString()) << "the version of the device on ttyUSB7";

    // The same port again: the same device, its version stays.
    window->setStatusText(3, QStringLiteral("2.08"));
    // OK with the port unchanged keeps the version.
    QTimer::singleShot(0, [&] { window->settingsDialog()->okButton()->click(); });
    window->settingsAction()->trigger();
    EXPECT_EQ(window->statusText(3), QStringLiteral("2.08"));
}

// Start-up builds no settings dialog (nor lists the serial ports): the port
// switch works without it, and the dialog, built when first wanted, shows
// the port in use and the switch as it stands.
TEST_F(MainWindowTest, TheSettingsDialogIsBuiltWhenFirstWantedAndShowsThePortInUse)
{
    // Nothing has been built yet, so findChild finds no dialog.
    EXPECT_EQ(window->findChild<SettingsDialog *>(), nullptr);
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    window->setPortOverride(pty.slavePath());
    ASSERT_TRUE(window->portOn());
    EXPECT_TRUE(window->devicePort().isOpen());
    EXPECT_EQ(ReadSetting(setting::ComEnable), QStringLiteral("1"));
    EXPECT_EQ(window->findChild<SettingsDialog *>(), nullptr);

    // settingsDialog() builds the dialog on its first call and returns the same object afterwards.
    SettingsDialog *dialog = window->settingsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(window->findChild<SettingsDialog *>(), dialog);
    EXPECT_EQ(window->settingsDialog(), dialog) << "built once";
    // The dialog shows the open override port, not the stored setting.
    EXPECT_EQ(dialog->portBox()->portName(), pty.slavePath());
    EXPECT_TRUE(dialog->portSwitchBox()->isChecked());

    // portOff also updates the switch of the dialog that was already built.
    window->portOff();
    EXPECT_FALSE(window->devicePort().isOpen());
    EXPECT_FALSE(dialog->portSwitchBox()->isChecked());
    EXPECT_EQ(logLines().last(), pty.slavePath() + QStringLiteral(" is closed"));
}

TEST(PortComboBox, NamesThePortOfAListedEntryOrTheTypedPath)
{
    PortComboBox box;
    // Each item's data is its port name, and the display text may add a description after a dash.
    box.addItem(QStringLiteral("ttyUSB0 \u2014 FT232R USB UART"), QStringLiteral("ttyUSB0"));
    box.addItem(QStringLiteral("ttyACM1"), QStringLiteral("ttyACM1"));
    struct Case
    {
        QString text, port;
    };
    const Case cases[] = {
        {QStringLiteral("ttyUSB0 \u2014 FT232R USB UART"), QStringLiteral("ttyUSB0")},
        {QStringLiteral("ttyACM1"), QStringLiteral("ttyACM1")},
        {QStringLiteral(" /dev/pts/3 "), QStringLiteral("/dev/pts/3")},
        {QStringLiteral("ttyS4 \u2014 gone since"), QStringLiteral("ttyS4")},
    };
    // A listed text gives its item's data. Other text is trimmed and cut before the first space,
    // so " /dev/pts/3 " gives "/dev/pts/3".
    for (const Case &c : cases) {
        box.setEditText(c.text);
        EXPECT_EQ(box.portName(), c.port) << qPrintable(c.text);
    }
    // showPort selects a listed entry by its data. An unlisted path clears the selection and is
    // placed in the edit text.
    box.showPort(QStringLiteral("ttyUSB0"));
    EXPECT_EQ(box.currentIndex(), 0);
    box.showPort(QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), QStringLiteral("/dev/pts/9"));
}

TEST_F(MainWindowTest, ClosingTheWindowStoresTheFileName)
{
    window->setCurrentFileName(QStringLiteral("/tmp/some.ncfg"));
    // Closing writes the current file name to the settings.
    window->close();
    EXPECT_EQ(ReadSetting(setting::FileName), QStringLiteral("/tmp/some.ncfg"));
}

// ---------------------------------------------------------------- placement

// The first start takes a large share of the screen's free area, centred on
// it, and never less than 800 × 600 where the screen has room for that.
TEST(FirstStartGeometry, ALargeShareOfTheFreeAreaCentred)
{
    // The expected rectangles are 95% of the width and 90% of the height, rounded down, and
    // centred. For 1366×728 that gives 1297×655, with margins (1366-1297)/2 = 34 and (728-655)/2 =
    // 36. For 840×630 the size is raised to 800×600.
    const struct {
        QRect available;
        QRect expected;
    } cases[] = {
        {{0, 0, 1366, 728}, {34, 36, 1297, 655}},        // a laptop with a task bar
        {{1920, 0, 1920, 1050}, {1968, 52, 1824, 945}},  // the second of two screens
        {{0, 0, 840, 630}, {20, 15, 800, 600}},          // small: 800 × 600 still fits
        {{0, 0, 640, 480}, {0, 0, 640, 480}},            // smaller than that: all of it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.available.width()).arg(c.available.height()).toStdString());
        EXPECT_EQ(firstStartGeometry(c.available), c.expected);
    }
}

TEST_F(MainWindowTest, OpensAsTheUserLeftItAndFirstAtTheFirstStartSize)
{
    // The isolated settings hold no stored geometry, so a fresh window takes the first-start size.
    EXPECT_EQ(window->size(), firstStartGeometry(window->screen()->availableGeometry()).size());

    auto *splitter = window->findChild<QSplitter *>();
    ASSERT_TRUE(splitter);
    window->resize(700, 520);
    QCoreApplication::processEvents();
    splitter->setSizes({300, 150});
    const QList<int> left = splitter->sizes();
    // Closing stores the window size and the splitter sizes, and the next window restores them.
    window->close();

    MainWindow again;
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.size(), QSize(700, 520));
    // The sizes the splitter reported after setSizes are compared, not the requested 300 and 150.
    EXPECT_EQ(again.findChild<QSplitter *>()->sizes(), left);
}

TEST_F(MainWindowTest, TheEmptyAreaSaysWhatToDoFirst)
{
    FakeConfigurator::registerAll();
    ASSERT_TRUE(window->startHint());
    EXPECT_EQ(window->startHint()->text(), QStringLiteral("Choose your device under Devices, then Read Device"));
    EXPECT_TRUE(window->startHint()->isVisible());
    open(Model::Lark);
    QCoreApplication::processEvents();
    // Opening a configurator hides the hint once events have been processed.
    EXPECT_FALSE(window->startHint()->isVisible());
    window->closeAllConfigurators();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The hint shows again after the deferred deletions and events have run.
    EXPECT_TRUE(window->startHint()->isVisible());
}

TEST_F(MainWindowTest, ThePortPanelShowsThePortGivenOnTheCommandLine)
{
    // Without an override, the port panel starts empty.
    EXPECT_EQ(window->statusText(1), QString());
    window->setPortOverride(QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(window->statusText(1), QStringLiteral("/dev/pts/7"));
}

// ---------------------------------------------------------------- files

class FileCommandsTest : public MainWindowTest
{
protected:
    // The fake factories are registered after the base SetUp, and the base TearDown removes them.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        FakeConfigurator::registerAll();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    static QByteArray contents(const QString &name)
    {
        QFile f(name);
        // A missing or unreadable file reads as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void put(const QString &name, const QByteArray &bytes)
    {
        QFile f(name);
        // A failing ASSERT only returns from put, so the test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(FileCommandsTest, SaveWithoutANameAsksAndProposesOneInMyConfig)
{
    open(Model::Lark);
    // No file answer is queued, so the save dialog is cancelled.
    window->saveFileAction()->trigger(); // cancelled
    ASSERT_EQ(ui.count(RecordingModalUi::Call::SaveFile), 1);
    const QString proposed = ui.calls[0].dir;
    // Untitled: the model and today's date, not the marker "1".
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/MyConfig/Lark %1.ncfg").arg(QDate::currentDate().toString(Qt::ISODate))))
        << qPrintable(proposed);
    // Proposing the name also creates the MyConfig folder.
    EXPECT_TRUE(QFileInfo(MainWindow::configFolder()).isDir());
    EXPECT_EQ(window->currentFileName(), QStringLiteral("1"));
}

TEST_F(FileCommandsTest, SaveAsWritesTheModelsFileSizeAndRemembersTheName)
{
    struct Case
    {
        Model model;
        int size;
    };
    // Lark and Plover files are 8192 bytes and Osprey's are 12292. The written file must equal
    // that many leading bytes of the buffer the fake filled.
    for (const Case &c : {Case{Model::Lark, 8192}, Case{Model::Plover, 8192}, Case{Model::Osprey, 12292}}) {
        FakeConfigurator *cfg = open(c.model);
        // The file is named after the model's enum value.
        const QString name = path(QStringLiteral("%1.ncfg").arg(int(c.model)));
        ui.fileAnswers << name;
        window->saveFileAsAction()->trigger();
        EXPECT_TRUE(cfg->calls.contains(QStringLiteral("Store")));
        const QByteArray written = contents(name);
        EXPECT_EQ(written.size(), c.size);
        EXPECT_EQ(written, window->fileBuffer().left(c.size));
        EXPECT_EQ(window->currentFileName(), name);

        // "Save" now writes under that name without asking.
        const int dialogs = ui.count(RecordingModalUi::Call::SaveFile);
        // Removing the file first shows that Save wrote it again.
        QFile::remove(name);
        window->saveFileAction()->trigger();
        EXPECT_EQ(ui.count(RecordingModalUi::Call::SaveFile), dialogs);
        EXPECT_EQ(contents(name).size(), c.size);
        // Going back to the untitled marker makes the next model start without a name.
        window->setCurrentFileName(QStringLiteral("1"));
    }
}

TEST_F(FileCommandsTest, OverwriteAnswersOtherThanYesLeaveTheFileAlone)
{
    open(Model::Lark);
    const QString name = path(QStringLiteral("kept.ncfg"));
    // Both No and Cancel to the overwrite question keep the old contents and the untitled name.
    for (int answer : {int(ModalUi::No), int(ModalUi::Cancel)}) {
        put(name, "old contents");
        ui.fileAnswers << name;
        ui.buttonAnswers << answer;
        window->saveFileAsAction()->trigger();
        EXPECT_EQ(contents(name), QByteArray("old contents"));
        EXPECT_EQ(window->currentFileName(), QStringLiteral("1"));
        ASSERT_FALSE(ui.calls.isEmpty());
        EXPECT_EQ(ui.calls.last().text, QStringLiteral("Save owerwrite?"));
        EXPECT_EQ(ui.calls.last().buttons, ModalUi::Yes | ModalUi::No | ModalUi::Cancel);
    }
    ui.fileAnswers << name;
    ui.buttonAnswers << ModalUi::Yes;
    // Yes overwrites the file with the Lark's 8192 bytes and takes its name.
    window->saveFileAsAction()->trigger();
    EXPECT_EQ(contents(name).size(), 8192);
    EXPECT_EQ(window->currentFileName(), name);
}

TEST_F(FileCommandsTest, NothingIsWrittenWhenTheConfiguratorCannotStore)
{
    FakeConfigurator *lark = open(Model::Lark);
    // A failed store writes no file and keeps the untitled name.
    lark->storeResult = false;
    const QString name = path(QStringLiteral("not-written.ncfg"));
    ui.fileAnswers << name;
    window->saveFileAsAction()->trigger();
    EXPECT_TRUE(lark->calls.contains(QStringLiteral("Store")));
    EXPECT_FALSE(QFileInfo::exists(name));
    EXPECT_EQ(window->currentFileName(), QStringLiteral("1"));
}

TEST_F(FileCommandsTest, SaveWithNoConfiguratorCreatesAnEmptyFile)
{
    const QString name = path(QStringLiteral("empty.ncfg"));
    ui.fileAnswers << name;
    // With nothing open, Save As still creates the file but writes zero bytes.
    window->saveFileAsAction()->trigger();
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(QFileInfo(name).size(), 0);
}

TEST_F(FileCommandsTest, AFailedSaveSaysSoAndKeepsTheName)
{
    open(Model::Lark);
    // A plain file where a folder should be makes the path impossible to create.
    put(path(QStringLiteral("plain-file")), "x");
    const QString name = path(QStringLiteral("plain-file/inside.ncfg"));
    ui.fileAnswers << name;
    window->saveFileAsAction()->trigger();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].startsWith(QStringLiteral("Cannot save"))) << qPrintable(ui.messages()[0]);
    EXPECT_EQ(window->currentFileName(), QStringLiteral("1"));
    // The file in the way is left untouched.
    EXPECT_EQ(contents(path(QStringLiteral("plain-file"))), QByteArray("x"));
}

TEST_F(FileCommandsTest, ASaveOnAFullDiskKeepsTheOldFileAndSaysSo)
{
    SmallFilesystem fs;
    // Where no tiny tmpfs can be mounted, the test is skipped rather than failed.
    if (!fs.mounted())
        GTEST_SKIP() << "cannot mount a 4 KiB tmpfs here (" << qPrintable(fs.reason()) << ")";
    open(Model::Lark);
    const QString name = fs.filePath(QStringLiteral("full.ncfg"));
    put(name, "old contents");
    ui.fileAnswers << name;
    window->saveFileAsAction()->trigger(); // "Save owerwrite?" is answered Yes
    ASSERT_FALSE(ui.calls.isEmpty());
    EXPECT_TRUE(ui.calls.last().text.startsWith(QStringLiteral("Cannot save %1: disk full (").arg(name)))
        << qPrintable(ui.calls.last().text);
    // The message names the path, says the disk is full and ends by saying the file was not
    // changed; the old bytes remain.
    EXPECT_TRUE(ui.calls.last().text.endsWith(QStringLiteral("\nThe file was not changed.")));
    EXPECT_EQ(contents(name), QByteArray("old contents"));
    EXPECT_EQ(window->currentFileName(), QStringLiteral("1"));
}

TEST_F(FileCommandsTest, OpenHandsTheFileToTheConfiguratorWithoutTakingItsName)
{
    FakeConfigurator *plover = open(Model::Plover);
    const QString name = path(QStringLiteral("in.ncfg"));
    // Byte i is i XOR 0x5A, so index 1 holds 0x5B; a shifted or cut-off load would show.
    QByteArray bytes(8192, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i ^ 0x5A);
    put(name, bytes);
    ui.fileAnswers << name;
    window->openFileAction()->trigger();
    EXPECT_EQ(plover->calls, QStringList{QStringLiteral("Load")});
    EXPECT_EQ(plover->loaded.left(8192), bytes);
    // Opening a file does not make it the current file name.
    EXPECT_EQ(window->currentFileName(), QStringLiteral("1"));
    // The first dialog starts in MyConfig.
    EXPECT_TRUE(ui.calls[0].dir.endsWith(QStringLiteral("MyConfig")));

    // The next dialog starts where the user went last.
    window->openFileAction()->trigger();
    EXPECT_EQ(ui.calls.last().dir, dir.path());

    // A longer file is not the model's: refused, nothing handed over.
    const QString big = path(QStringLiteral("big.ncfg"));
    // A file kFileBufferSize+100 bytes long does not fit the buffer and is refused with a message.
    put(big, QByteArray(MainWindow::kFileBufferSize + 100, 'b'));
    ui.fileAnswers << big;
    plover->calls.clear();
    window->openFileAction()->trigger();
    EXPECT_TRUE(plover->calls.isEmpty());
    EXPECT_EQ(ui.messages().last(), QStringLiteral("Wrong configuration data"));
}

TEST_F(FileCommandsTest, OpenWithNoConfiguratorOrANonFileModelLoadsNothing)
{
    const QString name = path(QStringLiteral("in.ncfg"));
    put(name, QByteArray(8192, 'q'));
    ui.fileAnswers << name;
    // With nothing open, Open shows no message.
    window->openFileAction()->trigger();
    EXPECT_TRUE(ui.messages().isEmpty());

    // A model without configuration files has Open greyed, and loads nothing.
    FakeConfigurator *puffin = open(Model::Puffin);
    // Puffin offers neither file buffer operation, so Open is disabled and even a direct openFile
    // loads nothing.
    EXPECT_FALSE(window->openFileAction()->isEnabled());
    ui.fileAnswers << name;
    window->openFile();
    EXPECT_TRUE(puffin->calls.isEmpty());

    // A missing file gives the only message of the whole test.
    ui.fileAnswers << path(QStringLiteral("missing.ncfg"));
    window->openFile();
    EXPECT_EQ(ui.messages().size(), 1);
}
