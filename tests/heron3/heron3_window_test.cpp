// The Heron3 (Stork) configurator window on a fake main window: its pages
// and controls, the data protocol rule, the grids' cells, the refusals of a
// write, the device clock, and read -> window -> write.
#include "CheckBoxDelegate.h"
#include "ConfigFile.h"
#include "ConfigGrid.h"
#include "FixedTableModel.h"
#include "Heron3Layout.h"
#include "IsolatedSettings.h"
#include "LayoutTesting.h"
#include "PanelClock.h"
#include "Settings.h"
#include "Heron3Window.h"
#include "WindowTestFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>

using namespace aviary;
using aviary::test::WindowTestFixture;

namespace {

// L() returns the Heron3 layout, so every test and helper encodes, decodes and compares images
// against the same field map.
const Layout &L() { return heron3Layout(); }

// Each test gets a Heron3Window on the fixture's fake host at 1000x700. open() creates the window,
// and the helpers below find its controls by object name.
class Heron3WindowTest : public WindowTestFixture<Heron3Window>
{
protected:
    Heron3WindowTest() : WindowTestFixture(Model::Heron3, QSize(1000, 700)) {}

    // imageOf turns a ConfigValue into the raw byte image under this layout, the form the device
    // sends and the file buffer holds.
    static QByteArray imageOf(const ConfigValue &value) { return WindowTestFixture::imageOf(L(), value); }
    // table returns the model behind a named grid, so tests read and write cells by column name
    // rather than by position.
    FixedTableModel *table(const char *gridName) { return grid(QString::fromLatin1(gridName))->tableModel(); }
    // combo and check build the object name from the number, e.g. combo(9) looks up "ComboBox9"
    // and check(12) looks up "CheckBox12".
    QComboBox *combo(int n) { return child<QComboBox>(QStringLiteral("ComboBox%1").arg(n)); }
    QCheckBox *check(int n) { return child<QCheckBox>(QStringLiteral("CheckBox%1").arg(n)); }
    QLabel *clockLabel() { return child<QLabel>("Label51"); }
    QTimer *timer2() { return child<QTimer>("Timer2"); }

    // This lives for the whole test, so the APN setting the window writes, and the one
    // WriteSetting stores, are read back within that test.
    test::IsolatedSettings settings; // the default APN is a setting
};

TEST_F(Heron3WindowTest, PagesTreeAndControls)
{
    open();
    EXPECT_EQ(window->objectName(), "Heron3_cfg");
    EXPECT_EQ(window->windowTitle(), "Stork configuration");
    auto *tabs = child<QTabWidget>("TPageControl1");
    EXPECT_EQ(tabs->tabText(0), "Configuration");
    EXPECT_EQ(tabs->tabText(1), "Firmware");

    // One top node with nine children, each showing its page.
    auto *tree = child<QTreeWidget>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *top = tree->topLevelItem(0);
    // The first pair is the top node itself. The other nine are its children in order, so entry i
    // maps to child i-1.
    const QList<std::pair<QString, QString>> nodes = {
        {"Main window", "GroupBox1"},         {"Inputs", "GroupBox5"},       {"Outputs", "GroupBox3"},
        {"System Options", "GroupBox15"},     {"Users", "GroupBox13"},       {"GPRS to CMS", "GroupBox7"},
        {"SMS to CMS", "GroupBox4"},          {"SMS to User", "GroupBox6"},  {"Dial to User", "GroupBox9"},
        {"Status Event Summary", "GroupBox12"},
    };
    ASSERT_EQ(top->childCount(), 9);
    EXPECT_TRUE(child<QGroupBox>("GroupBox1")->isVisible()) << "the window opens on the main page";
    for (int i = 0; i < nodes.size(); ++i) {
        // i == 0 picks the top node. Every later entry picks top->child(i - 1).
        QTreeWidgetItem *node = i == 0 ? top : top->child(i - 1);
        EXPECT_EQ(node->text(0), nodes[i].first);
        tree->setCurrentItem(node);
        // The page switch is driven by calling showSelectedPage directly after each selection.
        window->showSelectedPage();
        EXPECT_TRUE(child<QGroupBox>(nodes[i].second)->isVisible()) << nodes[i].first.toStdString();
    }
    // The communications page exists, but no node shows it.
    EXPECT_EQ(child<QGroupBox>("GroupBox2")->title(), "Communications");
    EXPECT_FALSE(child<QGroupBox>("GroupBox2")->isVisible());
    EXPECT_EQ(combo(5)->currentText(), "DIAL USER");

    // These five edits must hide what is typed.
    for (int n : {12, 8, 27, 17, 10})
        EXPECT_EQ(edit(n)->echoMode(), QLineEdit::Password) << n;
    // typingLimit is the longest text the edit accepts: 49 for edit 6, which holds the APN in the
    // tests below, and 16 for edit 15.
    EXPECT_EQ(typingLimit(edit(6)), 49);
    EXPECT_EQ(typingLimit(edit(15)), 16);
    // The tooltip is compared character for character, spelling included.
    EXPECT_EQ(child<QCheckBox>("CheckBox1")->toolTip(), "Connect to next IP if communication is unseccseful");
    // Only one label may carry this name, so clockLabel() is not ambiguous.
    EXPECT_EQ(window->findChildren<QLabel *>("Label51").size(), 1);
    EXPECT_EQ(child<QPushButton>("Button1")->text(), "Set Panel Timer");
    EXPECT_EQ(child<QPushButton>("Button2")->text(), "Read Panel Timer");
    EXPECT_TRUE(clockLabel()->text().trimmed().isEmpty());

    // The firmware tab's red notice.
    QLabel *notice = nullptr;
    // The notice is found by its text among the firmware tab's labels. If several match, the last
    // one wins.
    for (QLabel *l : tabs->widget(1)->findChildren<QLabel *>())
        if (l->text() == "Press Reset Button before and after Firmware Update")
            notice = l;
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), QColor(Qt::red));

    // The grid row counts must equal the heron3 constants the layout uses.
    EXPECT_EQ(table("DBGrid1")->rowCount(), heron3::kZoneRows);
    EXPECT_EQ(table("DBGrid2")->rowCount(), heron3::kEventRows);
    EXPECT_EQ(table("DBGrid3")->rowCount(), heron3::kOutputRows);
    EXPECT_EQ(table("DBGrid4")->rowCount(), heron3::kUserRows);
    QStringList titles;
    for (int c = 0; c < table("DBGrid1")->columnCount(); ++c)
        titles << table("DBGrid1")->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Zn", "Zn Name", "A", "R", "BYP", "Definition", "Type", "Code", "Alarm text",
                                   "Restore Text", "Speed", "Repeat"}));
    // The Speed and Repeat cells show their display text with the unit appended: "60000ms" and
    // "600s" for row 6.
    EXPECT_EQ(table("DBGrid1")->data(table("DBGrid1")->index(6, table("DBGrid1")->columnOf("Zn_Speed"))), "60000ms");
    EXPECT_EQ(table("DBGrid1")->data(table("DBGrid1")->index(6, table("DBGrid1")->columnOf("Zn_Repeat"))), "600s");
    EXPECT_EQ(host->currentFileName, "1");
}

TEST_F(Heron3WindowTest, FormDefaultsAndTheApnSetting)
{
    open();
    // The protocol rule has run on the form's values (NRV 03: "Online Mode" on).
    ConfigValue expected = L().defaults();
    expected.setField("onlineMode", true);
    EXPECT_EQ(window->collectValue(), expected) << window->collectValue().dump().toStdString();
    // Output row 5 (OUT6) shows "PGM" from the form defaults.
    EXPECT_EQ(table("DBGrid3")->value(5, "Out_Def"), "PGM");
    // With no APN stored, opening the window stores the default APN as the setting.
    EXPECT_EQ(ReadSetting(Heron3Window::kApnSetting), heron3::defaultApn()) << "the placeholder is stored as the setting";
    // The window is destroyed first, so the next open() reads the newly written setting.
    window.reset();

    WriteSetting(Heron3Window::kApnSetting, "apn.operator.example");
    open();
    EXPECT_EQ(text(6), "apn.operator.example");
}

// A new window loads the default configuration the build makes: it shows
// the form's defaults (OUT6 "PGM", not "ERROR"), and the APN setting fills
// the APN of the new configuration whatever the file holds. A file opened
// later keeps its own APN.
TEST_F(Heron3WindowTest, ANewWindowShowsTheFormDefaultsAndTheApnSetting)
{
    // The default file staged in the build's DefaultConfig folder. The test stops here if it
    // cannot be read.
    QFile staged(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Heronv3_Default.ncfg"));
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    const QByteArray builtDefault = staged.readAll();
    // The staged bytes go where a new window loads its default configuration.
    writeDefaultFile("Heronv3_Default.ncfg", builtDefault);
    WriteSetting(Heron3Window::kApnSetting, "apn.operator.example");
    open();
    // The new window shows the normalized defaults, with only the APN replaced by the setting.
    ConfigValue expected = L().normalized(L().defaults());
    expected.setField("apn", QStringLiteral("apn.operator.example"));
    EXPECT_EQ(window->collectValue(), expected) << window->collectValue().dump().toStdString();
    EXPECT_EQ(table("DBGrid3")->value(5, "Out_Def"), "PGM");
    // Filling the APN from the setting must not mark the configuration as modified.
    EXPECT_FALSE(window->isModified()) << "a new configuration is unmodified";

    ConfigValue other = L().defaults();
    other.setField("apn", QStringLiteral("file.apn"));
    // A file image whose APN differs from the setting. After loading it, edit 6 shows the file's
    // APN.
    host->fileBuffer() = ConfigFile::encode(Model::Heron3, imageOf(other));
    window->loadFromFileBuffer();
    EXPECT_EQ(text(6), "file.apn");
}

// A status text longer than the grid lets one type (21-byte slot) comes
// from the device whole and goes back whole.
TEST_F(Heron3WindowTest, LongStatusTextsSurviveReadAndWrite)
{
    open();
    ConfigValue value = L().defaults();
    // "Twenty characters!!!" has 20 characters, more than the grid lets one type but within the
    // 21-byte slot. Row 7 holds 17.
    value.setCell("statusEvents", 2, "text", QStringLiteral("Twenty characters!!!"));
    value.setCell("statusEvents", 7, "text", QStringLiteral("Seventeen letters"));
    // expectWindowKeepsImage checks this image through the window's read and write path.
    expectWindowKeepsImage(L(), imageOf(value));
    EXPECT_EQ(table("DBGrid2")->value(2, "Status_Text"), "Twenty characters!!!");
}

// Digits and Backspace pass in "User Tel." and "User Code"; other characters do not.
TEST_F(Heron3WindowTest, BackspaceWorksInTheUserNumberAndCode)
{
    open();
    auto *tree = child<QTreeWidget>("TreeView1");
    // Child 3 of the top node is "Users", the page of DBGrid4.
    tree->setCurrentItem(tree->topLevelItem(0)->child(3));
    window->showSelectedPage();
    ConfigGrid *g = grid("DBGrid4");
    FixedTableModel *users = table("DBGrid4");
    for (const char *field : {"User_Tel", "User_Code"}) {
        SCOPED_TRACE(field);
        const QModelIndex index = cell("DBGrid4", 4, QString::fromLatin1(field));
        g->setFocus();
        g->setCurrentIndex(index);
        g->edit(index);
        QLineEdit *editor = nullptr;
        // The editor is the visible QLineEdit in the viewport. Hidden editors left from earlier
        // edits are skipped.
        for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        editor->clear();
        // Trace: "123" is typed, Backspace removes the "3", "x" is refused and "9" is taken, which
        // leaves "129".
        QTest::keyClicks(editor, "123");
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, "x9");
        // The editor's text reaches the model only when it is committed, so the check comes after
        // this call.
        g->commitOpenEditor();
        EXPECT_EQ(users->value(4, QString::fromLatin1(field)), "129");
    }
}

// Choosing a data protocol, as the installer does with the keyboard.
TEST_F(Heron3WindowTest, DataProtocolRule)
{
    // Each case gives the state after choosing `item`. check 12 is Online Mode, combo 10 is the
    // transport, and check 1 is "connect to next IP" (its tooltip above).
    struct Case {
        int item;
        bool online, onlineEnabled;
        int transport;
        bool transportEnabled;
        bool toNext, toNextEnabled;
    };
    // For example, NRV 03 forces Online Mode on and disabled, leaves the transport at UDP and
    // enabled, and clears and disables the to-next box.
    const Case cases[] = {
        {heron3::kNrv01, false, false, heron3::kTcp, false, true, true},
        {heron3::kNrv03, true, false, heron3::kUdp, true, false, false},
        {heron3::kNrv04, false, false, heron3::kTcp, false, true, true},
        {heron3::kAkc, true, false, heron3::kUdp, false, false, false},
    };
    open();
    QComboBox *protocol = combo(9);
    for (const Case &c : cases) {
        // Start from the opposite of what the rule forces.
        check(12)->setEnabled(true);
        check(12)->setChecked(!c.online);
        combo(10)->setEnabled(true);
        // The transport starts at the opposite of the expected value, so a forced value shows up
        // as a change.
        combo(10)->setCurrentIndex(c.transport == heron3::kTcp ? heron3::kUdp : heron3::kTcp);
        // NRV 03 expects UDP and leaves the transport alone, so it is preset to UDP.
        if (c.item == heron3::kNrv03)
            combo(10)->setCurrentIndex(heron3::kUdp); // NRV 03 leaves the transport as it is
        check(1)->setEnabled(true);
        check(1)->setChecked(true);

        // The combo starts one step away and an arrow key moves it onto the item. Item 0 starts at
        // 1 and uses Up; the others start at item-1 and use Down.
        protocol->setCurrentIndex(c.item == 0 ? 1 : c.item - 1);
        protocol->setFocus();
        QTest::keyClick(protocol, c.item == 0 ? Qt::Key_Up : Qt::Key_Down);
        // ASSERT, because the later checks mean nothing if the key did not land on the item.
        ASSERT_EQ(protocol->currentIndex(), c.item);
        EXPECT_EQ(check(12)->isChecked(), c.online) << c.item;
        EXPECT_EQ(check(12)->isEnabled(), c.onlineEnabled) << c.item;
        EXPECT_EQ(combo(10)->currentIndex(), c.transport) << c.item;
        EXPECT_EQ(combo(10)->isEnabled(), c.transportEnabled) << c.item;
        EXPECT_EQ(check(1)->isChecked(), c.toNext) << c.item;
        EXPECT_EQ(check(1)->isEnabled(), c.toNextEnabled) << c.item;
    }
}

TEST_F(Heron3WindowTest, AkcImageWithGprsIpToNextShowsItCheckedButDisabled)
{
    QByteArray image = imageOf(L().defaults());
    // Starting from the defaults, a few bytes are set directly. The window thus receives a
    // combination the form's own rule would not produce.
    image[328] = char(heron3::kAkc);
    image[19] = 1;
    image[22] = 0; // the rule checks "Online Mode" whatever the image says
    image[23] = char(heron3::kTcp);
    open();
    // The device announces the configuration, then sends the frame. The single "received" message
    // shows that the whole frame was taken.
    feed("\r\nCFGDATASEND");
    feed(frameOf(image));
    ASSERT_EQ(ui.messages(), QStringList{"Configuration was received"});
    EXPECT_EQ(combo(9)->currentText(), "AKC");
    // The received to-next value is shown as it is but cannot be changed. Online Mode is forced
    // on, the transport shows UDP, and both are disabled.
    EXPECT_TRUE(check(1)->isChecked());
    EXPECT_FALSE(check(1)->isEnabled());
    EXPECT_TRUE(check(12)->isChecked());
    EXPECT_FALSE(check(12)->isEnabled());
    EXPECT_EQ(combo(10)->currentText(), "UDP");
    EXPECT_FALSE(combo(10)->isEnabled());
}

TEST_F(Heron3WindowTest, EventCodesTakeThreeCharactersOrBecome000)
{
    open();
    struct Case {
        const char *grid;
        const char *field;
        const char *typed;
        const char *stored;
    };
    // A code is kept only when it has exactly three characters. "12" and "7" are too short and
    // "1F00" too long, so they become "000"; "1F0" and "ABC" stay.
    const Case cases[] = {
        {"DBGrid1", "Code", "12", "000"},       {"DBGrid1", "Code", "1F0", "1F0"},
        {"DBGrid1", "Code", "1F00", "000"},     {"DBGrid2", "Event_Code", "7", "000"},
        {"DBGrid2", "Event_Code", "ABC", "ABC"},
    };
    for (const Case &c : cases) {
        FixedTableModel *model = table(c.grid);
        const QModelIndex cell = model->index(2, model->columnOf(c.field));
        // Each cell is set to "5A5" first, so a "000" result shows a replacement, not an untouched
        // cell.
        model->setData(cell, "5A5");
        model->setData(cell, QString::fromLatin1(c.typed));
        EXPECT_EQ(model->value(2, c.field), c.stored) << c.grid << " " << c.typed;
    }
    // imageFromControls gives an empty optional when a control cannot be converted. Here every
    // control converts.
    const std::optional<QByteArray> image = window->imageFromControls();
    ASSERT_TRUE(image);
    // The zone codes sit in 4-byte slots from offset 512, so row 2 starts at 520; the event codes
    // start at 1280. The slot's fourth byte is zero.
    EXPECT_EQ(image->mid(512 + 4 * 2, 4), QByteArray("000", 4)) << "zone 3's code";
    EXPECT_EQ(image->mid(1280 + 4 * 2, 4), QByteArray("ABC", 4)) << "event 3's code";
}

// Typed into the code cells: only 0..9 and A..F; Backspace deletes in the
// zone grid and is discarded in the event grid.
TEST_F(Heron3WindowTest, TypingIntoTheCodeColumns)
{
    open();
    const struct {
        const char *node;
        const char *grid;
        const char *field;
        int treeChild;
        const char *expected;
    } cases[] = {{"Inputs", "DBGrid1", "Code", 0, "1F0"}, {"Status Event Summary", "DBGrid2", "Event_Code", 8, "12F"}};
    for (const auto &c : cases) {
        auto *tree = child<QTreeWidget>("TreeView1");
        tree->setCurrentItem(tree->topLevelItem(0)->child(c.treeChild));
        window->showSelectedPage();
        ConfigGrid *g = grid(QString::fromLatin1(c.grid));
        const QModelIndex index = cell(QString::fromLatin1(c.grid), 1, QString::fromLatin1(c.field));
        g->setFocus();
        g->setCurrentIndex(index);
        // Typing on the cell opens the editor. The final values show that this "1" is kept.
        QTest::keyClicks(g, "1");
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr) << c.node;
        // Zone trace: "g" is refused and "2" taken, giving "12". Backspace leaves "1", and "F0"
        // makes "1F0". Event trace: Backspace is discarded, so "12" plus "F" gives "12F" and the
        // "0" finds no fourth place.
        QTest::keyClicks(editor, "g2");
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, "F0");
        g->commitOpenEditor();
        EXPECT_EQ(g->tableModel()->value(1, QString::fromLatin1(c.field)), c.expected) << c.node;
    }
}

// Each grid has check boxes of its own: moving between the zone and the
// event grid never costs a click (every click on a box flips it).
TEST_F(Heron3WindowTest, EveryClickOnABooleanCellFlipsItAcrossTheTwoGrids)
{
    open();
    auto *tree = child<QTreeWidget>("TreeView1");
    // clickBox opens the grid's page and scrolls the cell into view. It then clicks the centre of
    // the rectangle the cell's CheckBoxDelegate reports as its toggle area.
    const auto clickBox = [&](int treeChild, const char *gridName, int row, const char *field) {
        tree->setCurrentItem(tree->topLevelItem(0)->child(treeChild));
        window->showSelectedPage();
        ConfigGrid *g = grid(QString::fromLatin1(gridName));
        const QModelIndex index = cell(QString::fromLatin1(gridName), row, QString::fromLatin1(field));
        g->scrollTo(index);
        auto *delegate = qobject_cast<CheckBoxDelegate *>(g->itemDelegateForColumn(index.column()));
        ASSERT_NE(delegate, nullptr);
        QStyleOptionViewItem option;
        // The option is built from the viewport and the cell's visual rect, so toggleRect is
        // computed for the box as drawn.
        option.initFrom(g->viewport());
        option.widget = g;
        option.rect = g->visualRect(index);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, delegate->toggleRect(option, index).center());
    };
    FixedTableModel *zones = table("DBGrid1");
    FixedTableModel *events = table("DBGrid2");
    // Zone 0 Alarm starts false and event 0 Enable starts true, so each single click shows as a
    // flip. Switching grids between the clicks checks that no click is lost.
    clickBox(0, "DBGrid1", 0, "Alarm");
    EXPECT_EQ(zones->value(0, "Alarm"), true);
    clickBox(8, "DBGrid2", 0, "Enable");
    EXPECT_EQ(events->value(0, "Enable"), false);
    clickBox(0, "DBGrid1", 1, "BYP");
    EXPECT_EQ(zones->value(1, "BYP"), true);
    clickBox(8, "DBGrid2", 3, "Enable");
    EXPECT_EQ(events->value(3, "Enable"), false);
    // A second click on the first box flips it back.
    clickBox(0, "DBGrid1", 0, "Alarm");
    EXPECT_EQ(zones->value(0, "Alarm"), false);
}

TEST_F(Heron3WindowTest, UserCodesAreDrawnAsAsterisks)
{
    open();
    FixedTableModel *users = table("DBGrid4");
    const int code = users->columnOf("User_Code");
    // data() shows one asterisk per character of the code, so row 0's four-digit code reads
    // "****". The empty row 1 shows nothing, and value() still returns the real text.
    EXPECT_EQ(users->data(users->index(0, code)).toString(), "****") << "the master code 9046";
    EXPECT_EQ(users->data(users->index(1, code)).toString(), "");
    users->setData(users->index(5, code), "12");
    EXPECT_EQ(users->data(users->index(5, code)).toString(), "**");
    EXPECT_EQ(users->value(5, "User_Code"), "12");
    // These columns exist in the model but are hidden in the grid.
    EXPECT_TRUE(grid("DBGrid4")->isColumnHidden(users->columnOf("User_ID")));
    EXPECT_TRUE(grid("DBGrid4")->isColumnHidden(users->columnOf("User_Active")));

    // The cell being edited does not show the code either, and takes digits only.
    ConfigGrid *g = grid("DBGrid4");
    child<QTreeWidget>("TreeView1")->setCurrentItem(child<QTreeWidget>("TreeView1")->topLevelItem(0)->child(3));
    window->showSelectedPage();
    g->setFocus();
    g->setCurrentIndex(users->index(7, code));
    g->edit(users->index(7, code));
    QLineEdit *editor = nullptr;
    for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    // The letters are refused and the digits kept, so the cell holds "4567" and shows four
    // asterisks.
    QTest::keyClicks(editor, "4a5b67");
    g->commitOpenEditor();
    EXPECT_EQ(users->value(7, "User_Code"), "4567");
    EXPECT_EQ(users->data(users->index(7, code)).toString(), "****");

    // Typing on the cell opens the hidden editor without taking the key;
    // a click opens it too.
    g->setFocus();
    g->setCurrentIndex(users->index(0, code));
    // A key typed on the cell opens the editor with the current code "9046" and does not add the
    // "5".
    QTest::keyClicks(g, "5");
    editor = nullptr;
    for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "9046");
    // The editor is closed without writing, so row 0 keeps its code.
    g->discardOpenEditor();
    const QModelIndex other = users->index(2, code);
    // A single click on another code cell starts editing that cell.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(other).center());
    EXPECT_TRUE(g->isEditing());
    EXPECT_EQ(g->currentIndex(), other);
}

// A text the image cannot take refuses the write and the save with a box
// that names the field by its caption; nothing goes out.
TEST_F(Heron3WindowTest, UnconvertibleTextsRefuseWriteAndSave)
{
    const struct {
        const char *control;
        const char *text;
        const char *caption;
    } cases[] = {
        {"MaskEdit1", ":30", "Test time"},
        {"MaskEdit1", "12:", "Test time"},
        {"Edit34", "", "Pulse Time"},
        {"Edit34", "1x", "Pulse Time"},
        {"Edit35", "", "Test Period"},
    };
    open();
    for (const auto &c : cases) {
        // The form is reset each round, so only the one control under test holds a bad text.
        window->showValue(L().defaults());
        auto *box = child<QLineEdit>(QString::fromLatin1(c.control));
        box->setText(QString::fromLatin1(c.text));
        // The recorded boxes and line writes are cleared, so the counts cover this attempt only.
        ui.calls.clear();
        host->line.clearWrites();
        window->writeDevice();
        ASSERT_EQ(ui.calls.size(), 1) << c.control;
        EXPECT_TRUE(ui.calls.last().text.contains(QString::fromLatin1(c.caption))) << ui.calls.last().text.toStdString();
        EXPECT_TRUE(host->line.sent().isEmpty()) << c.control;
        ui.calls.clear();
        // Saving is refused too, with its own box naming the same caption.
        EXPECT_FALSE(window->storeToFileBuffer()) << c.control;
        ASSERT_EQ(ui.calls.size(), 1);
        EXPECT_TRUE(ui.calls.last().text.contains(QString::fromLatin1(c.caption)));
    }
}

TEST_F(Heron3WindowTest, WriteGoesOutInTwoAnnouncedParts)
{
    open();
    window->writeDevice();
    const QByteArray sent = host->line.sent();
    // 8224 bytes in all. The send opens with the exit and the CFGDATA1 header, and the CFGDATA2
    // header appears at offset 4116.
    ASSERT_EQ(sent.size(), 8224);
    EXPECT_EQ(sent.left(18), QByteArray("\n\rexit\n\r\n\rCFGDATA1"));
    EXPECT_EQ(sent.mid(4116, 10), QByteArray("\n\rCFGDATA2"));
    EXPECT_EQ(host->progressMaximum, 8240);
    // After the write the Timer1 timer is running.
    EXPECT_TRUE(child<QTimer>("Timer1")->isActive());
}

// ---- the device clock -------------------------------------------------------

TEST_F(Heron3WindowTest, SetClockSendsTheRecordAfterSetTimerAndReadsItBack)
{
    open();
    // Timer2 runs from the moment the window opens, so it is stopped first. Its state then
    // reflects only the clock request.
    timer2()->stop();
    window->panelClock()->setClock(QDateTime(QDate(2031, 2, 3), QTime(14, 5, 9)));
    // The record holds year-2000, month, day, hour, minute and second, one byte each: 2031 gives
    // 0x1F, 14 gives 0x0E and 9 gives 0x09. "\rGetTimer" follows at once to read the time back.
    EXPECT_EQ(host->line.sent(), QByteArray("\rSetTimer") + QByteArray::fromHex("1F02030E0509") + "\rGetTimer");
    EXPECT_EQ(host->portOns, 1);
    // The port stays open for the answer.
    EXPECT_EQ(host->portCloseTimerStarts, 0);
    EXPECT_TRUE(timer2()->isActive());
    feed("\r\nSystemTime");
    // The label shows the reply, not the time sent, as "31/02/03 14:05:10". A reply one second
    // after the sent time still counts as set.
    feed(QByteArray::fromHex("1F02030E050A")); // a second later
    EXPECT_EQ(clockLabel()->text(), "31/02/03 14:05:10");
    // The confirmation reaches the log and status line only once events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(host->log.last(), "The panel's clock is set: 31/02/03 14:05:10");
    EXPECT_EQ(host->statusMessage, host->log.last());
    // After the answer, the port close timer is started once.
    EXPECT_EQ(host->portCloseTimerStarts, 1);

    // A year the record cannot hold is refused with a message; nothing is sent.
    for (int year : {1999, 2100}) {
        host->line.clearWrites();
        ui.calls.clear();
        window->panelClock()->setClock(QDateTime(QDate(year, 6, 1), QTime(12, 0)));
        EXPECT_TRUE(host->line.sent().isEmpty()) << year;
        ASSERT_EQ(ui.calls.size(), 1) << year;
        EXPECT_TRUE(ui.calls.last().text.contains("2000")) << ui.calls.last().text.toStdString();
    }
    EXPECT_EQ(host->portOns, 1);

    // The button sends the computer's time.
    host->line.clearWrites();
    child<QPushButton>("Button1")->click();
    // 15 bytes are "\rSetTimer" (9) plus the 6 record bytes. The read back adds "\rGetTimer" (9).
    ASSERT_EQ(host->line.sent().size(), 15 + 9) << "the time, then the read back";
    EXPECT_EQ(host->line.sent().left(9), QByteArray("\rSetTimer"));
    // Byte 9 is the first record byte: the current year minus 2000.
    EXPECT_EQ(uint8_t(host->line.sent()[9]), uint8_t(QDate::currentDate().year() - 2000));
}

// What the read back after "Set Panel Timer" says: the panel has the time,
// holds another one, or did not answer. A plain read says nothing of it.
TEST_F(Heron3WindowTest, SetClockConfirmation)
{
    open();
    timer2()->stop();
    const QDateTime sent(QDate(2031, 2, 3), QTime(14, 5, 9));
    struct Case {
        const char *name;
        QByteArray reply; // empty: none
        QString line;
    };
    // The reply can match the sent time, differ in the year (0x18 is 24), or carry month 0x0D
    // (13), which is shown as it is. For no answer, onReplyTimeout is called directly.
    const Case cases[] = {
        {"the time it was sent", QByteArray::fromHex("1F02030E0509"), "The panel's clock is set: 31/02/03 14:05:09"},
        {"another time", QByteArray::fromHex("1802030E0509"), "The panel did not take the time: its clock reads 24/02/03 14:05:09"},
        {"a time that is no time", QByteArray::fromHex("1F0D030E0509"), "The panel did not take the time: its clock reads 31/13/03 14:05:09"},
        {"no answer", {}, "The panel did not confirm the time it was sent"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared each round, so exactly one line is expected.
        host->log.clear();
        window->panelClock()->setClock(sent);
        if (c.reply.isEmpty()) {
            window->panelClock()->onReplyTimeout();
        } else {
            feed("\r\nSystemTime");
            feed(c.reply);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(host->log, QStringList{c.line});
        EXPECT_EQ(host->statusMessage, c.line);
    }
    // "Read Panel Timer" only shows the time.
    host->log.clear();
    // A plain read shows the reply but writes no log line and shows no box; only a set expects a
    // confirmation.
    child<QPushButton>("Button2")->click();
    feed("\r\nSystemTime");
    feed(QByteArray::fromHex("1F02030E0509"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(host->log.isEmpty()) << host->log.join('|').toStdString();
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(Heron3WindowTest, ReadClockShowsTheReply)
{
    open();
    timer2()->stop();
    child<QPushButton>("Button2")->click();
    // A read sends only "\rGetTimer", opens the port and starts Timer2 with a 1000 ms wait for the
    // reply.
    EXPECT_EQ(host->line.sent(), QByteArray("\rGetTimer"));
    EXPECT_EQ(host->portOns, 1);
    EXPECT_TRUE(timer2()->isActive());
    EXPECT_EQ(timer2()->interval(), 1000);

    feed("\r\nSystemTime");
    // Each byte prints as a decimal field: 0x18 gives 24, 0x0C gives 12, 0x1F gives 31, 0x17 gives
    // 23, 0x3B gives 59 and 0x3A gives 58.
    feed(QByteArray::fromHex("180C1F173B3A")); // 24 12 31 23 59 58
    EXPECT_EQ(clockLabel()->text(), "24/12/31 23:59:58");
    // A complete reply stops Timer2 and starts the port close timer once.
    EXPECT_FALSE(timer2()->isActive());
    EXPECT_EQ(host->portCloseTimerStarts, 1);

    // Each byte as a decimal number of at least two digits.
    window->panelClock()->readClock();
    feed("\r\nSystemTime");
    feed(QByteArray::fromHex("070102030405"));
    EXPECT_EQ(clockLabel()->text(), "07/01/02 03:04:05");
    window->panelClock()->readClock();
    feed("\r\nSystemTime");
    // 0xC8 prints as "200", so a field is not cut to two digits.
    feed(QByteArray::fromHex("C80102030405"));
    EXPECT_EQ(clockLabel()->text(), "200/01/02 03:04:05");
}

TEST_F(Heron3WindowTest, NoClockReplyClosesThePortAfterOneSecond)
{
    open();
    // Timer2 runs from the start; its first expiry finds no clock read that
    // opened the port, and leaves the line to whoever has it.
    EXPECT_TRUE(timer2()->isActive());
    // The port is opened by the host, not by a clock read, before Timer2 first runs out, so that
    // expiry must leave it open.
    host->portOn();
    QTRY_VERIFY_WITH_TIMEOUT(!timer2()->isActive(), 5000);
    EXPECT_EQ(host->portOffs, 0);
    EXPECT_TRUE(host->portIsOpen);
    // The port is closed again, so the next read opens it itself.
    host->portOff();

    feed("\r\nSystemTime");
    feed(QByteArray::fromHex("180C1F173B3A"));
    // The label text is recorded after a full reply, to show that the short reply below leaves it
    // unchanged.
    const QString before = clockLabel()->text();
    window->panelClock()->readClock();
    QElapsedTimer clock;
    clock.start();
    feed("\r\nSystemTime");
    // Only two of the six bytes arrive, so the read never completes.
    feed(QByteArray::fromHex("1801")); // a short reply does not complete it
    QTRY_VERIFY_WITH_TIMEOUT(!timer2()->isActive(), 5000);
    // After about a second (at least 900 ms) Timer2 stops and the port is closed. portOffs counts
    // the host's close above and this one.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(host->portOffs, 2);
    EXPECT_FALSE(host->portIsOpen);
    EXPECT_EQ(clockLabel()->text(), before);
    // The timeout shows no box.
    EXPECT_TRUE(ui.calls.isEmpty()) << "silently";

    // A clock read that found the port open (a read or write under way) leaves it open.
    host->portOn();
    window->panelClock()->readClock();
    QTRY_VERIFY_WITH_TIMEOUT(!timer2()->isActive(), 5000);
    EXPECT_TRUE(host->portIsOpen);
    EXPECT_EQ(host->portOffs, 2);
}

TEST_F(Heron3WindowTest, TheClockNeverClosesThePortUnderAnotherExchange)
{
    open();
    // Timer2's first run is allowed to end, so each read below starts it anew.
    QTRY_VERIFY_WITH_TIMEOUT(!timer2()->isActive(), 5000);
    // A read or write started after the clock read, still waiting for the
    // device (its response timer), or a frame on its way, when the clock's
    // reply time is up.
    const std::function<void(bool)> exchanges[] = {
        [this](bool on) { on ? window->startResponseTimer(5000) : window->stopResponseTimer(); },
        [this](bool on) { host->state.ReceivingImage = on; },
    };
    for (const auto &underWay : exchanges) {
        window->panelClock()->readClock();
        ASSERT_TRUE(host->portIsOpen);
        // The other exchange starts after the clock read opened the port. When Timer2 runs out,
        // the port must stay open.
        underWay(true);
        QTRY_VERIFY_WITH_TIMEOUT(!timer2()->isActive(), 5000);
        EXPECT_TRUE(host->portIsOpen) << "the other exchange keeps its line";
        EXPECT_EQ(host->portOffs, 0);
        // The exchange is ended, the port closed and the counter zeroed before the next case.
        underWay(false);
        host->portOff();
        host->portOffs = 0;
    }
}

TEST_F(Heron3WindowTest, FileSaveAndOpen)
{
    // Four changes are made: the account number, the masked test time, the code of user row 39,
    // and zone 3's definition.
    ConfigValue changed = L().defaults();
    changed.setField("accountNumber", QStringLiteral("00AB"));
    changed.setField("testTime", QStringLiteral("07:05"));
    changed.setCell("users", 39, "code", QStringLiteral("4321"));
    changed.setCell("zones", 3, "definition", QStringLiteral("instant STAY"));
    open();
    window->showImage(imageOf(changed));
    ASSERT_TRUE(window->storeToFileBuffer());
    // The form is reset to defaults between the save and the load, so the values checked can only
    // come from the file buffer.
    window->showValue(L().defaults());
    window->loadFromFileBuffer();
    // The comparison is with the image decoded by the layout, the value a save and load of that
    // image yields.
    EXPECT_EQ(window->collectValue(), L().decode(imageOf(changed)));
    EXPECT_EQ(text(2), "00AB");
    EXPECT_EQ(child<QLineEdit>("MaskEdit1")->text(), "07:05");
}

} // namespace

TEST_F(Heron3WindowTest, EveryFieldAtTheTopOfItsWidthSurvivesReadAndWrite)
{
    open();
    // Every field is set to the top of its width, and the image is checked through the window's
    // read and write path.
    expectWindowKeepsImage(heron3Layout(), imageOf(aviary::testing::topOfWidth(heron3Layout())));
}
