// The Lark configurator window on a fake main window: its controls, pages,
// checks and rules, and what it does with received frames, files and writes.
#include "ConfigExchange.h"
#include "ConfigFile.h"
#include "ConfigGrid.h"
#include "FixedTableModel.h"
#include "ImageFrame.h"
#include "ImageKeys.h"
#include "LarkLayout.h"
#include "RecordingModalUi.h"
#include "LarkWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include "TestPrinters.h"
#include "WindowTestFixture.h"
#include "LayoutTesting.h"

#include <gtest/gtest.h>

#include <memory>

using namespace aviary;
using aviary::test::RecordingModalUi;
using aviary::test::WindowTestFixture;

namespace {

// The key installed for the Lark, the one ConfigFile uses when it is given no key.
QByteArray larkKey() { return ImageKeys::installed().keyFor(Model::Lark); }

// A configuration that differs from the form defaults in every kind of control.
ConfigValue changedValue()
{
    ConfigValue v = larkLayout().defaults();
    v.setField("accountNumber", QStringLiteral("00AB"));
    v.setField("testTime", QStringLiteral("1440"));
    v.setField("dataProtocol", lark::kEbs);
    v.setField("ebsSerialNumber", QStringLiteral("4321"));
    v.setField("internalIpOctet1", QStringLiteral("192"));
    v.setField("internalIpOctet4", QStringLiteral("17"));
    v.setField("macAddressByte1", QStringLiteral("0A"));
    v.setField("remotePort1", QStringLiteral("5001"));
    v.setField("dataPassword", QStringLiteral("s3cr3t"));
    v.setField("pgm1Function", 3);
    v.setField("pgm2Invert", true);
    v.setField("dhcp", true);
    v.setCell("inputs", 2, "alarm", true);
    v.setCell("inputs", 1, "restoreCode", QStringLiteral("12345678A"));
    v.setCell("statusEvents", 1, "code", QStringLiteral("ABCDEF012"));
    return v;
}

// Opens a LarkWindow on a fake host at 800 by 500, so tests can see the bytes it sends, the
// messages it raises and the host state it changes.
class LarkWindowTest : public WindowTestFixture<LarkWindow>
{
protected:
    LarkWindowTest() : WindowTestFixture(Model::Lark, QSize(800, 500)) {}

    // Encodes a value with the Lark layout into the image bytes the window sends and stores.
    static QByteArray imageOf(const ConfigValue &value) { return WindowTestFixture::imageOf(larkLayout(), value); }
    // Writes Lark_Default.ncfg, the file the window loads when it opens.
    void writeDefaultFile(const QByteArray &fileBytes) { WindowTestFixture::writeDefaultFile("Lark_Default.ncfg", fileBytes); }
};

TEST_F(LarkWindowTest, EveryControlCarriesItsName)
{
    // The lookups below are made only to check that each named control exists.
    open();
    EXPECT_EQ(window->objectName(), "Lark_cfg");
    EXPECT_EQ(window->windowTitle(), "Lark cconfiguration");
    for (int n : {1, 2, 3, 16, 17, 18, 21, 22, 37})
        edit(n);
    for (int n = 4; n <= 15; ++n)
        edit(n);
    for (int n = 23; n <= 36; ++n)
        edit(n);
    // There is no Edit19; the numbering skips it.
    EXPECT_EQ(window->findChild<QLineEdit *>("Edit19"), nullptr);
    for (int n = 1; n <= 6; ++n)
        child<QCheckBox>(QStringLiteral("CheckBox%1").arg(n));
    for (int n : {1, 2, 8, 9})
        child<QComboBox>(QStringLiteral("ComboBox%1").arg(n));
    for (int n : {1, 3, 5, 6, 12})
        child<QGroupBox>(QStringLiteral("GroupBox%1").arg(n));
    child<ConfigGrid>("DBGrid1");
    child<ConfigGrid>("DBGrid2");
    child<QTimer>("Timer1");
    child<QProgressBar>("ProgressBar1");
    EXPECT_EQ(child<QComboBox>("ComboBox8")->itemText(2), "Extrnal Device Is Connected");
    // The data password box masks its text.
    EXPECT_EQ(edit(37)->echoMode(), QLineEdit::Password);
    // These lengths bound only what can be typed, as four characters in the account number box;
    // values read from a device may be wider.
    EXPECT_EQ(edit(2)->maxLength(), 4);
    EXPECT_EQ(edit(4)->maxLength(), 3);
    EXPECT_EQ(edit(21)->maxLength(), 5);
    EXPECT_EQ(edit(31)->maxLength(), 2);
    EXPECT_EQ(edit(37)->maxLength(), 6);
}

TEST_F(LarkWindowTest, OpensOnTheMainPageWithTheFirmwareTabHidden)
{
    open();
    auto *tree = child<QTreeWidget>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *main = tree->topLevelItem(0);
    // The tree has one root, "Main window", with four pages; choosing a page shows its group box
    // and hides the others.
    EXPECT_EQ(main->text(0), "Main window");
    ASSERT_EQ(main->childCount(), 4);
    EXPECT_TRUE(main->isExpanded());
    EXPECT_EQ(main->child(3)->text(0), "Status Event Summary");
    EXPECT_TRUE(child<QGroupBox>("GroupBox1")->isVisible());
    for (const char *hidden : {"GroupBox6", "GroupBox3", "GroupBox5", "GroupBox12"})
        EXPECT_FALSE(child<QGroupBox>(hidden)->isVisible()) << hidden;

    auto *tabs = child<QTabWidget>("TPageControl1");
    EXPECT_TRUE(tabs->isTabVisible(0));
    // The Firmware tab stays hidden until an update starts.
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_EQ(tabs->tabText(0), "Lark Configuration");
    // Timer1 runs only while a write waits for its answer.
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
    EXPECT_EQ(host->currentFileName, "1");

    // Child 2 is the Inputs page, whose box is GroupBox5.
    tree->setCurrentItem(main->child(2)); // Inputs
    EXPECT_TRUE(child<QGroupBox>("GroupBox5")->isVisible());
    EXPECT_FALSE(child<QGroupBox>("GroupBox1")->isVisible());
}

TEST_F(LarkWindowTest, FormDefaultsWithoutADefaultFile)
{
    open();
    // With no default file the form's own defaults show, as "0000" for the account number.
    EXPECT_EQ(text(2), "0000");
    EXPECT_EQ(text(3), "0");
    EXPECT_EQ(text(4), "0");
    EXPECT_EQ(text(21), "1000");
    EXPECT_EQ(text(31), "0");
    EXPECT_EQ(text(37), "680975");
    EXPECT_EQ(text(1), "12345");
    EXPECT_EQ(text(16), "20");
    EXPECT_EQ(text(17), "01");
    EXPECT_EQ(text(18), "60");
    EXPECT_EQ(child<QComboBox>("ComboBox8")->currentText(), "Disable");
    EXPECT_EQ(child<QComboBox>("ComboBox1")->currentText(), "NRV 01");
    EXPECT_EQ(child<QComboBox>("ComboBox2")->currentText(), "TCP");
    FixedTableModel *inputs = child<ConfigGrid>("DBGrid1")->tableModel();
    // The inputs grid has a fixed four rows and the status event grid three.
    ASSERT_EQ(inputs->rowCount(), 4);
    EXPECT_EQ(inputs->value(3, "Zn_Name"), "Input 4");
    EXPECT_EQ(inputs->value(3, "Zone_Type"), "NC");
    FixedTableModel *events = child<ConfigGrid>("DBGrid2")->tableModel();
    ASSERT_EQ(events->rowCount(), 3);
    EXPECT_EQ(events->value(0, "Event_Name"), "Message transfer failed");
    // The form defaults pass through the layout's normalisation on the way into the controls, so
    // the comparison is with the normalised defaults.
    EXPECT_EQ(window->collectValue(), larkLayout().normalized(larkLayout().defaults()));
}

TEST_F(LarkWindowTest, DefaultConfigurationIsLoadedWhenItOpens)
{
    // A valid default file overrides the form defaults when the window opens.
    writeDefaultFile(ConfigFile::encode(Model::Lark, imageOf(changedValue())));
    open();
    EXPECT_EQ(text(2), "00AB");
    EXPECT_EQ(text(3), "1440");
    EXPECT_EQ(text(37), "s3cr3t");
    EXPECT_EQ(window->collectValue(), larkLayout().decode(imageOf(changedValue())));
}

TEST_F(LarkWindowTest, DamagedDefaultConfigurationIsIgnoredSilently)
{
    QByteArray file = ConfigFile::encode(Model::Lark, imageOf(changedValue()));
    // Flipping bits at byte 100 spoils the file, so it is refused.
    file[100] = char(file[100] ^ 0x5A);
    writeDefaultFile(file);
    open();
    EXPECT_EQ(text(2), "0000");
    // A damaged default file raises no message; the form defaults stay.
    EXPECT_TRUE(ui.calls.isEmpty());
}

TEST_F(LarkWindowTest, GoodFrameFillsTheWindow)
{
    open();
    // The header line announces the frame that follows.
    feed("\r\nCFGDATASEND");
    feed(frameOf(imageOf(changedValue())));
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was received"});
    EXPECT_EQ(window->collectValue(), larkLayout().decode(imageOf(changedValue())));
    EXPECT_EQ(text(2), "00AB");
    EXPECT_EQ(text(31), "0A");
    EXPECT_TRUE(host->log.contains("Receiving Lark configuration data..."));
    // After a frame the window starts the host's port-closing timer once.
    EXPECT_EQ(host->portCloseTimerStarts, 1);
    // The receiving flag is off again once the whole frame has been taken.
    EXPECT_FALSE(host->state.ReceivingImage);
}

// Read Device and Compare with Device run on the window's device session over
// the host's port: the bytes that come meanwhile are the run's, its end shows
// what it brought, and the port is left to the host's closing timer.
TEST_F(LarkWindowTest, ReadDeviceRunsOverTheHostsPortAndShowsWhatCame)
{
    using Target = ConfiguratorInterface::ReadTarget;
    open();
    const QByteArray image = imageOf(changedValue());
    // The read switches the host's port on and sends the ReadDevice request at once.
    ASSERT_TRUE(window->readDevice(Target::Window));
    EXPECT_EQ(host->portOns, 1);
    EXPECT_EQ(host->line.sent(), QByteArray("\n\rReadDevice\n\r"));
    EXPECT_TRUE(window->exchangeUnderWay());
    // One exchange at a time: neither a second read nor a comparison sends anything.
    EXPECT_TRUE(window->readDevice(Target::Window));
    EXPECT_TRUE(window->readDevice(Target::Comparison));
    EXPECT_EQ(host->portOns, 1);
    EXPECT_EQ(host->line.sent(), QByteArray("\n\rReadDevice\n\r"));

    feed("\r\nCFGDATASEND");
    feed(frameOf(image));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->exchangeUnderWay(); }, 5000));
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was received"});
    EXPECT_EQ(window->collectValue(), larkLayout().decode(image));
    // Received data becomes the unmodified state, so it is not mistaken for an edit.
    EXPECT_FALSE(window->isModified()) << "what was read is the unmodified state";
    EXPECT_TRUE(host->log.contains("Receiving Lark configuration data..."));
    // The run's end switches the port off through the host.
    EXPECT_EQ(host->portOffs, 1);
    EXPECT_FALSE(host->portIsOpen);
    EXPECT_FALSE(host->state.ReceivingImage);

    // Compare with Device: the list is the answer, the window stays as it is.
    window->findChild<QLineEdit *>("Edit2")->setText("0C0D");
    const ConfigValue shown = window->collectValue();
    ASSERT_TRUE(window->readDevice(Target::Comparison));
    EXPECT_EQ(host->portOns, 2);
    feed("\r\nCFGDATASEND");
    feed(frameOf(image));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->exchangeUnderWay(); }, 5000));
    ASSERT_EQ(ui.differences.size(), 1);
    ASSERT_EQ(ui.differences.first().rows.size(), 1);
    // Field a is the window's value, field b the device's.
    EXPECT_EQ(ConfigDifference::valueText(ui.differences.first().rows.first().a), "0C0D");
    EXPECT_EQ(ConfigDifference::valueText(ui.differences.first().rows.first().b), "00AB");
    EXPECT_EQ(window->collectValue(), shown);
    // Only the first read's message shows; the comparison reports through the differences list.
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was received"}) << "a comparison's is only logged";
    EXPECT_EQ(host->portOffs, 2);
}

TEST_F(LarkWindowTest, AReadWhosePortGoesAwayEndsAtOnceAndSaysSo)
{
    open();
    const ConfigValue before = window->collectValue();
    ASSERT_TRUE(window->readDevice(ConfiguratorInterface::ReadTarget::Window));
    feed("\r\nCFGDATASEND");
    feed(frameOf(imageOf(changedValue())).left(1000));
    // The port vanishes with only 1000 bytes of the frame received.
    window->portLost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->exchangeUnderWay(); }, 5000));
    // ttyFAKE is the fake host's port name.
    EXPECT_EQ(ui.messages(), QStringList{"The port ttyFAKE went away"});
    EXPECT_EQ(window->collectValue(), before);
    EXPECT_EQ(host->portOffs, 1) << "the host switches its port off, and its status bar says so";
    EXPECT_FALSE(host->state.ReceivingImage) << "the cut frame is over";
}

TEST_F(LarkWindowTest, ReceivedImageWinsOverACellBeingEdited)
{
    open();
    ConfigGrid *events = grid("DBGrid2");
    const QModelIndex code = cell("DBGrid2", 1, "Event_Code");
    events->setCurrentIndex(code);
    // Opens the cell editor and types into it without committing, so a value is pending when the
    // frame arrives.
    events->edit(code);
    auto *editor = events->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("111111111");
    feed("\rCFGDATASEND");
    feed(frameOf(imageOf(changedValue())));
    // Lets the grid close its editor before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(events->isEditing());
    // The frame's event code replaces the pending text, which is discarded.
    EXPECT_EQ(events->tableModel()->value(1, "Event_Code"), "ABCDEF012");
}

TEST_F(LarkWindowTest, BadFramesShowInvalidDataAndChangeNothing)
{
    open();
    edit(3)->setText("77");
    const ConfigValue before = window->collectValue();

    QByteArray badFrameChecksum = frameOf(imageOf(changedValue()));
    // One flipped bit in the frame breaks the frame's own checksum.
    badFrameChecksum[4097] = char(badFrameChecksum[4097] ^ 0x01);
    // Scrambled with another key: the frame checksum holds, the image checksum does not.
    QByteArray otherKey = larkKey();
    otherKey[0] = char(otherKey[0] ^ 0x01);
    const QByteArray badImageChecksum =
        ImageFrame::pack(ExchangeProfile::forModel(Model::Lark).frame, otherKey, imageOf(changedValue()));

    // Each bad frame gives "Invalid Data" and leaves the window as it was.
    for (const QByteArray &frame : {badFrameChecksum, badImageChecksum}) {
        ui.calls.clear();
        feed("\nCFGDATASEND");
        feed(frame);
        EXPECT_EQ(ui.messages(), QStringList{"Invalid Data"});
        EXPECT_EQ(window->collectValue(), before);
    }
    // Each bad frame still starts the port-closing timer, so two frames give two starts.
    EXPECT_EQ(host->portCloseTimerStarts, 2);
}

TEST_F(LarkWindowTest, VersionGoesToTheStatusBar)
{
    open();
    // A VerID line passes the version to the status bar.
    feed("\rVerID:1.05\r");
    EXPECT_EQ(host->version, "1.05");
}

TEST_F(LarkWindowTest, FieldChecksAreBoundAsTheTableSays)
{
    open();
    struct Case {
        int edit;
        const char *typed;
        const char *afterLeaving;
    } cases[] = {
        {2, "AB", "0000"},  {2, "1a2B", "0000"}, {2, "C0DE", "C0DE"}, {3, "12a3", "123"},  {4, "300", "255"},
        {15, "", "0"},      {23, "256", "255"},  {30, "7x", "7"},     {21, "70000", "65535"}, {22, "", "0"},
        {31, "", "0"},      {36, "fA", "A"},     {37, "12345", "680975"}, {37, "abc123", "abc123"},
        {1, "12a", "12a"},  {16, "", ""},        {18, "x", "x"},
    };
    // Each case types into a box, leaves it and checks what the box's check leaves: 300 becomes
    // 255, 70000 becomes 65535, a password shorter than six characters reverts to "680975", a
    // malformed account number becomes "0000", and stray characters are dropped, as "12a3" leaving
    // "123"; Edit1, Edit16 and Edit18 keep bad text, which is refused later at write and save.
    for (const Case &c : cases) {
        QLineEdit *box = edit(c.edit);
        box->setEnabled(true); // Edit1 and Edit17 wait for their protocol
        box->clear();
        QTest::keyClicks(box, c.typed);
        // Taking the focus away is what runs the box's check.
        leave(box);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.afterLeaving)) << "Edit" << c.edit << " typed " << c.typed;
    }
}

TEST_F(LarkWindowTest, DataProtocolRule)
{
    open();
    auto *protocol = child<QComboBox>("ComboBox1");
    auto *toNext = child<QCheckBox>("CheckBox3");
    auto *transport = child<QComboBox>("ComboBox2");
    // Each case picks a protocol and lists what the rule enables, the transport item it forces and
    // whether To Next is cleared.
    struct Case {
        int item;
        bool toNextEnabled, transportEnabled, serialEnabled, slaveEnabled;
        int transportItem;
        bool toNextCleared;
    } cases[] = {
        {lark::kNrv01, true, false, false, false, 0, false},
        {lark::kEbs, false, false, true, false, 0, true},
        {lark::kRrk1, false, false, false, true, 1, true},
        {-1, true, true, true, true, -1, false},
    };
    // Before each case every dependent control is enabled and set the other way, so the rule must
    // actively change it; item -1 means no protocol chosen, which enables everything.
    for (const Case &c : cases) {
        toNext->setEnabled(true);
        toNext->setChecked(true);
        transport->setEnabled(true);
        // The transport starts on the item the rule does not force: 0 for RRK1, which forces 1,
        // and 1 for the others.
        transport->setCurrentIndex(c.item == lark::kRrk1 ? 0 : 1);
        protocol->setCurrentIndex(c.item);
        window->applyProtocolChoice();
        EXPECT_EQ(toNext->isEnabled(), c.toNextEnabled) << c.item;
        EXPECT_EQ(toNext->isChecked(), !c.toNextCleared) << c.item;
        EXPECT_EQ(transport->isEnabled(), c.transportEnabled) << c.item;
        if (c.transportItem >= 0) {
            EXPECT_EQ(transport->currentIndex(), c.transportItem) << c.item;
        }
        EXPECT_EQ(edit(1)->isEnabled(), c.serialEnabled) << c.item;
        EXPECT_EQ(edit(17)->isEnabled(), c.slaveEnabled) << c.item;
    }
}

TEST_F(LarkWindowTest, ImageWithEbsShowsTheRuleApplied)
{
    open();
    QByteArray image = imageOf(larkLayout().defaults());
    image[2] = 1; // "To Next" stored as set
    image[3] = 1; // EBS
    image[64] = 1; // UDP
    // Showing an image applies the protocol rule over the stored bytes: To Next is cleared and
    // disabled and the transport forced back to TCP.
    window->showImage(image);
    EXPECT_EQ(child<QComboBox>("ComboBox1")->currentText(), "EBS");
    EXPECT_FALSE(child<QCheckBox>("CheckBox3")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("CheckBox3")->isEnabled());
    EXPECT_EQ(child<QComboBox>("ComboBox2")->currentText(), "TCP");
    EXPECT_TRUE(edit(1)->isEnabled());
}

TEST_F(LarkWindowTest, GridEditsReachTheImage)
{
    open();
    ConfigGrid *inputs = child<ConfigGrid>("DBGrid1");
    FixedTableModel *model = inputs->tableModel();
    const int alarm = model->columnOf("Alarm");
    for (int row : {0, 2}) {
        inputs->setCurrentIndex(model->index(row, alarm));
        // Space toggles the Alarm cell in rows 0 and 2.
        QTest::keyClick(inputs, Qt::Key_Space);
    }
    // Insert adds no row; the grid stays at four.
    QTest::keyClick(inputs, Qt::Key_Insert);
    EXPECT_EQ(model->rowCount(), 4);
    child<QCheckBox>("CheckBox5")->setChecked(true);
    child<QCheckBox>("CheckBox6")->setChecked(true);
    const std::optional<QByteArray> image = window->imageFromControls();
    ASSERT_TRUE(image);
    // 0x05 has bits 0 and 2 set, matching the two rows whose Alarm was toggled.
    EXPECT_EQ(uint8_t(image->at(259)), 0x05);
    EXPECT_EQ(uint8_t(image->at(62)), 0x06);
}

TEST_F(LarkWindowTest, TextThatIsNotANumberRefusesWriteAndSave)
{
    open();
    // The check covers the four boxes that accept any text while typing.
    for (int n : {1, 16, 17, 18}) {
        SCOPED_TRACE(n);
        ui.calls.clear();
        host->line.clearWrites();
        const QString old = text(n);
        edit(n)->setEnabled(true);
        edit(n)->setText("1x");
        const QByteArray bufferBefore = host->buffer;

        // A refused write sends nothing, shows no progress and leaves Timer1 stopped.
        window->writeDevice();
        EXPECT_TRUE(host->line.sent().isEmpty());
        EXPECT_FALSE(host->progressShown);
        EXPECT_FALSE(child<QTimer>("Timer1")->isActive());

        EXPECT_FALSE(window->storeToFileBuffer());
        // A refused save leaves the host's file buffer untouched.
        EXPECT_EQ(host->buffer, bufferBefore);

        // One message for the write and one for the save.
        ASSERT_EQ(ui.messages().size(), 2);
        const QString label = larkLayout().fieldByControl(QStringLiteral("Edit%1").arg(n))->label;
        for (const QString &message : ui.messages()) {
            EXPECT_FALSE(message.contains(QStringLiteral("Edit%1").arg(n))) << "no internal names: " << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("(page \""))) << message.toStdString();
            // The label is matched without its trailing colon, if it has one.
            EXPECT_TRUE(message.contains(label.chopped(label.endsWith(':') ? 1 : 0))) << message.toStdString();
        }
        EXPECT_EQ(text(n), "1x"); // the text is left for the user to mend
        edit(n)->setText(old);
    }
}

TEST_F(LarkWindowTest, WriteSendsTheFrameAndAwaitsCfgOk)
{
    open();
    edit(3)->setText("55");
    window->writeDevice();
    const QByteArray expectedImage = window->imageFromControls().value();
    // A write first sends "exit", then the CFGDATA header and the frame of what the controls hold.
    EXPECT_EQ(host->line.sent(), QByteArray("\n\rexit\n\r") + "\n\rCFGDATA" + frameOf(expectedImage));
    EXPECT_TRUE(host->progressShown);
    EXPECT_EQ(host->progressMaximum, 4144);
    auto *timer = child<QTimer>("Timer1");
    EXPECT_TRUE(timer->isActive());
    // Timer1 waits 3000 ms for CfgOK.
    EXPECT_EQ(timer->interval(), 3000);

    // CfgOK stops the timer, hides the progress, reports the send and starts the port closing.
    feed("\rCfgOK\r");
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(host->progressShown);
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was sent"});
    EXPECT_EQ(host->portCloseTimerStarts, 1);
}

TEST_F(LarkWindowTest, SilentDeviceAfterAWrite)
{
    open();
    // The port is marked open so the timeout can be seen closing it.
    host->portIsOpen = true;
    window->writeDevice();
    auto *timer = child<QTimer>("Timer1");
    ASSERT_TRUE(timer->isActive());
    timer->setInterval(20); // the same expiry, sooner
    timer->start();
    QTRY_VERIFY_WITH_TIMEOUT(!ui.calls.isEmpty(), 2000);
    ASSERT_EQ(ui.calls.size(), 1);
    EXPECT_EQ(ui.calls[0].text, "Device Not Responding");
    EXPECT_EQ(ui.calls[0].buttons, RecordingModalUi::Ok);
    EXPECT_EQ(ui.calls[0].icon, RecordingModalUi::Icon::Error);
    // The timeout closes the port, hides the progress and stops the timer.
    EXPECT_FALSE(host->portIsOpen);
    EXPECT_FALSE(host->progressShown);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(LarkWindowTest, FileBufferRoundTrip)
{
    open();
    // Normalising first makes the shown value one the file holds unchanged.
    window->showValue(larkLayout().normalized(changedValue()));
    ASSERT_TRUE(window->storeToFileBuffer());
    // The buffer now holds a whole, valid configuration file.
    EXPECT_TRUE(ConfigFile::decode(Model::Lark, host->buffer).ok());

    window->showValue(larkLayout().defaults());
    window->loadFromFileBuffer();
    EXPECT_EQ(window->collectValue(), larkLayout().decode(imageOf(changedValue())));
}

TEST_F(LarkWindowTest, FileOfAnotherKeyChangesNothing)
{
    open();
    QByteArray otherKey = larkKey();
    otherKey[3] = char(otherKey[3] ^ 0x10);
    const QByteArray file = ConfigFile::encode(Model::Lark, imageOf(changedValue()), otherKey);
    // The file is copied over the start of the host's buffer, which must be at least as long as
    // the file.
    std::copy(file.cbegin(), file.cend(), host->buffer.begin());
    const ConfigValue before = window->collectValue();
    window->loadFromFileBuffer();
    EXPECT_EQ(window->collectValue(), before);
    // A file in another key changes nothing and raises no message.
    EXPECT_TRUE(ui.calls.isEmpty());
}

TEST_F(LarkWindowTest, FirmwareTabDuringAnUpdate)
{
    QFile firmware(dataDir.filePath("fw.enc"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    // Two blocks, each a two-byte high-first length and then its bytes: AABBCC, then DDEE, nine
    // bytes in all.
    firmware.write(QByteArray::fromHex("0003AABBCC0002DDEE"));
    firmware.close();

    open();
    auto *tabs = child<QTabWidget>("TPageControl1");
    ui.fileAnswers << firmware.fileName();
    window->updateFirmware();
    ASSERT_EQ(ui.count(RecordingModalUi::Call::OpenFile), 1);
    // The file dialog opens on the FirmwareUpdates folder of the data directory.
    EXPECT_EQ(QDir(ui.calls[0].dir), QDir(dataDir.filePath("FirmwareUpdates")));
    EXPECT_TRUE(host->state.FirmwareLoaded);
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_EQ(tabs->currentIndex(), 1);
    // Nine of these are the firmware file's bytes.
    EXPECT_EQ(child<QProgressBar>("ProgressBar1")->maximum(), 9 + 10);
    EXPECT_EQ(host->portOns, 1);
    // Starting the update switches the port on and starts the boot thread.
    EXPECT_TRUE(host->bootThreadRunning);
    EXPECT_TRUE(host->log.contains("Please connect and reset your hardware"));

    // The bootloader takes both blocks, then the update ends by itself.
    host->line.clearWrites();
    feed("\rLark_070125\r");
    // The device's greeting line draws an "A" from the window.
    EXPECT_EQ(host->line.sent(), "A");
    feed("\rBOOT\r");
    // After BOOT and after each ACK one call sends the next block; the third call, with the file
    // used up, sends a single 0 byte and ends the update.
    window->sendFirmwareBlock();
    feed("\rACK\r");
    window->sendFirmwareBlock();
    feed("\rACK\r");
    window->sendFirmwareBlock();
    // The line carried the "A" (0x41), both blocks exactly as they stand in the file, and the
    // closing 0.
    EXPECT_EQ(host->line.sent(), QByteArray::fromHex("41" "0003AABBCC" "0002DDEE" "00"));
    EXPECT_FALSE(host->state.FirmwareLoaded);
    EXPECT_TRUE(host->log.contains("Firmware file is closing"));
    EXPECT_FALSE(host->bootThreadRunning);
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(LarkWindowTest, FirmwareFileThatCannotBeReadArmsNothing)
{
    open();
    ui.fileAnswers << dataDir.filePath("missing.enc");
    window->updateFirmware();
    // A file that cannot be read gives one File Error box.
    ASSERT_EQ(ui.count(RecordingModalUi::Call::Message), 1);
    const auto &box = ui.calls.last();
    EXPECT_EQ(box.caption, "File Error");
    EXPECT_EQ(box.text, "Can't perform one of the following file operations: Open, Seek, Read, Close.");
    EXPECT_EQ(box.buttons, RecordingModalUi::Ok) << "the answer changes nothing";
    EXPECT_FALSE(host->state.FirmwareLoaded);
    // Nothing starts: no port, no loaded flag, no Firmware tab.
    EXPECT_EQ(host->portOns, 0);
    EXPECT_FALSE(child<QTabWidget>("TPageControl1")->isTabVisible(1));
}

TEST_F(LarkWindowTest, ClosingResetsTheDevicesMenuAndStopsAnUpdate)
{
    QFile firmware(dataDir.filePath("fw.enc"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray::fromHex("0001AA"));
    firmware.close();
    open();
    ui.fileAnswers << firmware.fileName();
    window->updateFirmware();
    ASSERT_TRUE(host->state.FirmwareLoaded);

    EXPECT_FALSE(window->isClosed());
    // Closing during an update resets the Devices menu once and ends both the update and its boot
    // thread.
    window->close();
    EXPECT_EQ(host->devicesMenuResets, 1);
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(host->state.FirmwareLoaded);
    EXPECT_FALSE(host->bootThreadRunning);
}

} // namespace

TEST_F(LarkWindowTest, EveryFieldAtTheTopOfItsWidthSurvivesReadAndWrite)
{
    // Values beyond what a box lets one type (a ping time of 65535 in a
    // three-character box) are shown whole and written back unchanged.
    open();
    expectWindowKeepsImage(larkLayout(), imageOf(aviary::testing::topOfWidth(larkLayout())));
}
