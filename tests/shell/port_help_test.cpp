// The settings dialog's port list (what it says about each port, its refresh
// while shown) and the help that follows a port the system refuses.
#include "FakeHid.h"
#include "IsolatedSettings.h"
#include "PortComboBox.h"
#include "PtyPair.h"
#include "RecordingModalUi.h"
#include "SerialPort.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "MainWindow.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace aviary;
using aviary::test::FakeHidBackend;
using aviary::test::IsolatedSettings;
using aviary::test::PtyPair;
using aviary::test::RecordingModalUi;

namespace {

// Three listings with different amounts of detail. kFtdi carries a name, description,
// manufacturer, vendor and product numbers and a serial. kAcm has no description or serial. kPlain
// has only its name.
const PortListing kFtdi{QStringLiteral("ttyUSB0"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
                        0x0403, 0x6001, QStringLiteral("A50285BI")};
const PortListing kAcm{QStringLiteral("ttyACM0"), QString(), QStringLiteral("Norvane"), 0x1234, 0x00af, QString()};
const PortListing kPlain{QStringLiteral("ttyS0"), QString(), QString(), {}, {}, QString()};

} // namespace

// The cases set out how label() is built. It is the name alone when nothing else is known.
// Otherwise it is the name, a dash, the description, then a parenthesised list of manufacturer,
// "USB vid:pid" and serial, each left out when absent. The last case has a vendor number but no
// product number, so it gets no USB part and no parentheses at all.
TEST(PortList, EachEntryNamesThePortAndWhatIsKnownOfIt)
{
    struct Case
    {
        PortListing port;
        QString label;
    };
    const Case cases[] = {
        {kFtdi, QStringLiteral("ttyUSB0 \u2014 FT232R USB UART (FTDI, USB 0403:6001, serial A50285BI)")},
        {kAcm, QStringLiteral("ttyACM0 \u2014 (Norvane, USB 1234:00af)")},
        {kPlain, QStringLiteral("ttyS0")},
        {{QStringLiteral("ttyS1"), QStringLiteral("16550A"), {}, 0x0403, {}, {}}, QStringLiteral("ttyS1 \u2014 16550A")},
    };
    PortComboBox box;
    for (const Case &c : cases) {
        EXPECT_EQ(c.port.label(), c.label);
        // The label leads back to the port, listed or typed.
        box.clear();
        // portName() is checked twice per case. First the label matches a listed item whose data
        // is the port name.
        box.addItem(c.port.label(), c.port.portName);
        box.setEditText(c.port.label());
        EXPECT_EQ(box.portName(), c.port.portName);
        // With the list emptied, the port name must be recovered from the typed label text alone.
        box.clear();
        box.setEditText(c.port.label());
        EXPECT_EQ(box.portName(), c.port.portName);
    }
}

TEST(PortList, RefreshedWhileShownKeepingTheChoiceAndStillWhenHidden)
{
    QList<PortListing> ports{kFtdi};
    PortComboBox box;
    // The source is captured by reference, so each later assignment to ports is what the next
    // timed refresh returns.
    box.setPortSource([&] { return ports; });
    // A 50 ms interval keeps the QTRY waits short; the 10 s timeouts only bound a refresh that
    // never comes.
    box.setRefreshIntervalMs(50);
    box.listPorts();
    box.setCurrentIndex(0);
    // Refreshing depends on visibility, so the box must be shown before its list can change on its
    // own.
    box.show();

    // Plugged in ahead of the chosen one: it appears, the choice stays.
    ports = {kAcm, kFtdi};
    QTRY_COMPARE_WITH_TIMEOUT(box.count(), 2, 10000);
    EXPECT_EQ(box.itemText(0), kAcm.label());
    EXPECT_EQ(box.portName(), QStringLiteral("ttyUSB0"));
    // The choice follows the port, not the row: ttyUSB0 moves from index 0 to 1 when ttyACM0 is
    // listed ahead of it.
    EXPECT_EQ(box.currentIndex(), 1);

    // A typed path survives its neighbours coming and going.
    box.setEditText(QStringLiteral("/dev/pts/7"));
    ports = {kAcm};
    QTRY_COMPARE_WITH_TIMEOUT(box.count(), 1, 10000);
    EXPECT_EQ(box.currentText(), QStringLiteral("/dev/pts/7"));
    // A path that is in no listing stays as edit text, and portName() returns it verbatim.
    EXPECT_EQ(box.portName(), QStringLiteral("/dev/pts/7"));

    box.hide();
    ports = {kAcm, kPlain};
    // 300 ms is six 50 ms intervals, ample time for a refresh to have happened had the hidden box
    // kept polling.
    QTest::qWait(300);
    EXPECT_EQ(box.count(), 1) << "no refresh while hidden";
}

// C++ builds members in declaration order. The isolated settings, the modal recorder and the fake
// HID layer therefore exist before MainWindow is constructed, and they outlive it.
class PortHelpWindowTest : public ::testing::Test
{
protected:
    IsolatedSettings settings;
    RecordingModalUi ui;
    FakeHidBackend hid;
    MainWindow window;
};

TEST_F(PortHelpWindowTest, AnAdapterPluggedInWhileSettingsIsOpenCanBeChosen)
{
    QList<PortListing> ports{kPlain};
    window.settingsDialog()->portBox()->setPortSource([&] { return ports; });
    window.settingsDialog()->listPorts();
    bool appeared = false;
    // trigger() below does not return until the dialog is closed by the OK click, so the steps are
    // queued to run from inside it. qWaitFor keeps processing events, which lets the timed refresh
    // add the second port.
    QTimer::singleShot(0, [&] {
        ports = {kPlain, kFtdi};
        appeared = QTest::qWaitFor([&] { return window.settingsDialog()->portBox()->count() == 2; }, 10000);
        window.settingsDialog()->portBox()->setCurrentIndex(1);
        window.settingsDialog()->okButton()->click();
    });
    window.settingsAction()->trigger();
    EXPECT_TRUE(appeared);
    // OK stores both the port name and the row it was chosen from: ttyUSB0 at index 1.
    EXPECT_EQ(ReadSetting(setting::Com), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(ReadSetting(setting::ComIndex), QStringLiteral("1"));
}

TEST_F(PortHelpWindowTest, ABusyPortIsReportedWithTheSystemsTextThenTheHelp)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // While otherProgram holds the pty, a second open must fail. probe confirms this and supplies
    // the system's error text for the expected message.
    SerialPort otherProgram;
    ASSERT_TRUE(otherProgram.open(pty.slavePath()));
    SerialPort probe;
    ASSERT_FALSE(probe.open(pty.slavePath()));

    EXPECT_FALSE(window.openPort(pty.slavePath()));
    ASSERT_EQ(ui.messages().size(), 1);
    const QString text = ui.messages()[0];
    // The message starts with the path and the system's own error, then a blank line, then help
    // about another program holding the port.
    const QString head = QStringLiteral("Cannot open %1: %2").arg(pty.slavePath(), probe.errorString());
    EXPECT_TRUE(text.startsWith(head + QStringLiteral("\n\nAnother program holds "))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("dialout")));
    // After the failed open, the port is left disabled in the settings.
    EXPECT_EQ(ReadSetting(setting::ComEnable), QStringLiteral("0"));
}
