// Answers that say what happened, through the main window against the
// simulated device: message boxes of one convention, in the order they are
// meant; "Set Panel Timer" confirmed once the device has the time; a read
// that lasts shows its progress; the port's closing said only of a port that
// was open; Save As proposing the model and the date; the focus back on the
// main window after a modal box.
#include "DevsimProcess.h"
#include "Heron3Layout.h"
#include "LarkLayout.h"
#include "LogPane.h"
#include "MainWindowTestFixture.h"
#include "OspreyLayout.h"
#include "PanelClock.h"
#include "QtModalUi.h"
#include "DevicePort.h"
#include "SettingsDialog.h"
#include "Heron3Window.h"
#include "LarkWindow.h"
#include "OspreyWindow.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::MainWindowTestFixture;
using aviary::test::RecordingModalUi;

namespace {

// Holds each box open for a while, as an installer reading it would, with
// the program running meanwhile; records when each opens and closes, and
// gives the test's recorder back when it goes.
class ReadingModalUi : public ModalUi
{
public:
    explicit ReadingModalUi(ModalUi *previous) : previous_(previous) { setModalUi(this); }
    ~ReadingModalUi() override { setModalUi(previous_); }

    int message(QWidget *, const QString &, const QString &text, Icon icon, int buttons) override
    {
        events << QStringLiteral("open:") + text;
        icons << icon;
        buttonSets << buttons;
        QTest::qWait(400);
        events << QStringLiteral("close:") + text;
        return Ok;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> inputText(QWidget *, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }

    QStringList events;
    QList<Icon> icons;
    QList<int> buttonSets;

private:
    ModalUi *previous_;
};

class OspreyAnswers : public MainWindowTestFixture<OspreyWindow>
{
protected:
    OspreyAnswers() : MainWindowTestFixture(Model::Osprey, ospreyLayout(), registerOsprey) {}
};

// "WRITEERROR" after part 2: the byte handler's "Write ERROR" at once, and
// the write's "Write Error" once that box has been closed, not on top of it.
TEST_F(OspreyAnswers, TheTwoWriteErrorBoxesComeOneAfterTheOther)
{
    ReadingModalUi reading(&ui); // replaces the fixture's recorder while it lives
    DevsimProcess device({"--model", "osprey", "--write-error-part", "2"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    ASSERT_NE(openWindow(device.port()), nullptr);
    main->writeDevice();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reading.events.contains("close:Write Error"); }, 10000));
    EXPECT_EQ(reading.events,
              (QStringList{"open:Write ERROR", "close:Write ERROR", "open:Write Error", "close:Write Error"}));
    // One convention: an error icon, and OK alone, since nothing is left to abort.
    EXPECT_EQ(reading.icons, (QList<ModalUi::Icon>{ModalUi::Icon::Error, ModalUi::Icon::Error}));
    EXPECT_EQ(reading.buttonSets, (QList<int>{ModalUi::Ok, ModalUi::Ok}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->readDeviceAction()->isEnabled(); }, 3000));
}

// The same failure looks the same on every model: a Stork read and an
// Osprey write that the device leaves unanswered.
TEST_F(OspreyAnswers, DeviceNotRespondingIsOneKindOfBox)
{
    DevsimProcess device({"--model", "osprey", "--no-cfgok-part", "1"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    ASSERT_NE(openWindow(device.port()), nullptr);
    main->writeDevice();
    ASSERT_TRUE(waitForMessage("Device Not Responding", 10000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(ui.calls.last().icon, ModalUi::Icon::Error);
    EXPECT_EQ(ui.calls.last().buttons, ModalUi::Ok);
    EXPECT_EQ(ui.calls.last().caption, "Error");
}

class StorkAnswers : public MainWindowTestFixture<Heron3Window>
{
protected:
    StorkAnswers() : MainWindowTestFixture(Model::Heron3, heron3Layout(), registerHeron3) {}

    QString log() const { return main->logPane()->toPlainText(); }
    bool waitForLog(const QString &text, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!log().contains(text) && clock.elapsed() < ms)
            QTest::qWait(5);
        return log().contains(text);
    }
};

TEST_F(StorkAnswers, DeviceNotRespondingIsOneKindOfBox)
{
    DevsimProcess device({"--model", "heron3", "--silent"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    ASSERT_NE(openWindow(device.port()), nullptr);
    main->readDevice();
    ASSERT_TRUE(waitForMessage("Device Not Responding", 5000)) << ui.messages().join('|').toStdString();
    EXPECT_EQ(ui.calls.last().icon, ModalUi::Icon::Error);
    EXPECT_EQ(ui.calls.last().buttons, ModalUi::Ok);
    EXPECT_EQ(ui.calls.last().caption, "Error");
}

// The device says nothing to "SetTimer": the clock is read back, and the
// log and the status bar say that the device has the time.
TEST_F(StorkAnswers, SetPanelTimerIsConfirmedOnceTheDeviceHasTheTime)
{
    DevsimProcess device({"--model", "heron3"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    Heron3Window *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    PanelClock *clock = window->panelClock();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clock->timer()->isActive(); }, 3000)); // its first expiry is over

    clock->setClock(QDateTime::currentDateTime());
    ASSERT_TRUE(waitForLog("The panel's clock is set", 3000)) << log().toStdString();
    EXPECT_TRUE(main->statusText(0).startsWith("The panel's clock is set: ")) << main->statusText(0).toStdString();
    EXPECT_FALSE(clock->valueLabel()->text().trimmed().isEmpty()) << "the label shows what the panel holds";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main->devicePort().isOpen(); }, 2000));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join('|').toStdString();
}

TEST_F(StorkAnswers, SetPanelTimerWithoutAnAnswerSaysSo)
{
    DevsimProcess device({"--model", "heron3", "--silent"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    Heron3Window *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->panelClock()->timer()->isActive(); }, 3000));
    window->panelClock()->setClock(QDateTime::currentDateTime());
    ASSERT_TRUE(waitForLog("The panel did not confirm the time it was sent", 3000)) << log().toStdString();
    EXPECT_EQ(main->statusText(0), "The panel did not confirm the time it was sent");
    EXPECT_FALSE(log().contains("clock is set"));
}

// "<port> is closed" is said of a port that was open, once.
TEST_F(StorkAnswers, ThePortIsSaidClosedOnlyWhenItWasOpen)
{
    DevsimProcess device({"--model", "heron3"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    Heron3Window *window = openWindow(device.port());
    ASSERT_NE(window, nullptr);
    // The clock's reply timer expires a second after the window opens and
    // switches the port off: it was never open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->panelClock()->timer()->isActive(); }, 3000));
    // Settings → OK with the port closed.
    main->settingsDialog()->applyAndClose();
    EXPECT_FALSE(log().contains("is closed")) << log().toStdString();

    main->readDevice();
    ASSERT_TRUE(waitForMessage("Configuration was received", 5000)) << ui.messages().join('|').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main->devicePort().isOpen(); }, 2000));
    EXPECT_EQ(log().count(device.port() + " is closed"), 1) << log().toStdString();
    main->settingsDialog()->applyAndClose();
    main->portOff();
    EXPECT_EQ(log().count(device.port() + " is closed"), 1) << log().toStdString();
}

// Save As of an untitled configuration proposes the model and the date.
TEST_F(StorkAnswers, SaveAsProposesTheModelAndTheDate)
{
    ASSERT_NE(openWindow(), nullptr);
    main->saveFileAs();
    ASSERT_EQ(ui.count(RecordingModalUi::Call::SaveFile), 1);
    const QString expected = QStringLiteral("Stork %1.ncfg").arg(QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(QFileInfo(ui.calls.last().dir).fileName(), expected);

    // Once it has a name, that name.
    const QString named = files.filePath("mine.ncfg");
    ui.fileAnswers << named;
    main->saveFileAs();
    main->saveFileAs();
    EXPECT_EQ(ui.calls.last().dir, named);
}

// After a modal box the main window is active again, and its shortcuts work
// without a click into it first.
TEST_F(StorkAnswers, ShortcutsWorkRightAfterAModalBox)
{
    ASSERT_NE(openWindow(), nullptr);
    main->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main.get(); }, 2000));
    QtModalUi real;
    setModalUi(&real);
    QTimer::singleShot(100, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->accept();
    });
    real.showMessage(main.get(), QStringLiteral("Configuration was sent"));
    setModalUi(&ui);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main.get(); }, 2000));

    QSignalSpy save(main->saveFileAction(), &QAction::triggered);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_S,
                    Qt::ControlModifier);
    EXPECT_EQ(save.count(), 1);
}

class LarkAnswers : public MainWindowTestFixture<LarkWindow>
{
protected:
    LarkAnswers() : MainWindowTestFixture(Model::Lark, larkLayout(), registerLark) {}
};

// A read at a slow line lasts seconds: the status bar's bar shows how far it
// is, and goes when the configuration is in.
TEST_F(LarkAnswers, ASlowReadShowsItsProgress)
{
    DevsimProcess device({"--model", "lark", "--baud", "14400"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    ASSERT_NE(openWindow(device.port()), nullptr);
    QProgressBar *bar = main->readProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    main->readDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 5000)) << ui.messages().join(u'|').toStdString();
    const int first = bar->value();
    EXPECT_GT(bar->maximum(), 4000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > first; }, 3000));
    ASSERT_TRUE(waitForMessage("Configuration was received", 20000)) << ui.messages().join('|').toStdString();
    EXPECT_FALSE(bar->isVisible());
}

} // namespace
