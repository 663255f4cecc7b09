// The Plover configurator window on a fake main window: its controls and
// pages, checks, grids, the two-part write on the line and the checks of a
// received frame pair.
#include "CheckBoxDelegate.h"
#include "Codec.h"
#include "ConfigExchange.h"
#include "ConfigFile.h"
#include "ConfigGrid.h"
#include "FixedTableModel.h"
#include "ImageFrame.h"
#include "ImageKeys.h"
#include "PloverLayout.h"
#include "RecordingModalUi.h"
#include "PloverWindow.h"
#include "WindowTestFixture.h"
#include "LayoutTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace aviary;
using aviary::test::RecordingModalUi;
using aviary::test::WindowTestFixture;

namespace {

const Layout &L() { return ploverLayout(); }

// The bytes are descrambled in place on the copy with the installed Plover key.
QByteArray descrambled(QByteArray bytes)
{
    const QByteArray key = ImageKeys::installed().keyFor(Model::Plover);
    DescrambleImage(reinterpret_cast<uint8_t *>(bytes.data()), int(bytes.size()), key.constData(), int(key.size()));
    return bytes;
}

// The low byte comes first. For example, bytes 34 12 give 0x1234.
uint16_t le16(const QByteArray &a, int at) { return uint16_t(uint8_t(a[at]) | uint8_t(a[at + 1]) << 8); }

// Differs from the form defaults in every control, the zone row and many users.
ConfigValue changedValue()
{
    // Every third user row gets "3706" and the row as five digits. For example, row 3 gives
    // "370600003". Among those rows, only the even ones (0, 6, 12 and so on) are active.
    ConfigValue v = L().defaults();
    v.setField("tel1", QStringLiteral("37061234567"));
    v.setField("tel2", QStringLiteral("441234"));
    v.setField("tel2Enable", true);
    v.setField("remoteControlPassword", QStringLiteral("Pa55wd"));
    v.setField("allowAllIncoming", true);
    v.setField("outputPulseTime", QStringLiteral("300"));
    v.setField("outputSwitchMode", plover::kLevelMode);
    v.setCell("zones", 0, "alarm", true);
    v.setCell("zones", 0, "type", QStringLiteral("NC"));
    v.setCell("zones", 0, "alarmText", QStringLiteral("Burglary"));
    v.setCell("zones", 0, "speed", 1500);
    v.setCell("zones", 0, "repeat", 120);
    for (int r = 0; r < plover::kUserRows; r += 3) {
        v.setCell("users", r, "tel", QStringLiteral("3706%1").arg(r, 5, 10, QLatin1Char('0')));
        v.setCell("users", r, "active", r % 2 == 0);
    }
    return v;
}

class PloverWindowTest : public WindowTestFixture<PloverWindow>
{
protected:
    PloverWindowTest() : WindowTestFixture(Model::Plover) {}

    static QByteArray imageOf(const ConfigValue &value) { return WindowTestFixture::imageOf(L(), value); }
    void writeDefaultFile(const QByteArray &fileBytes)
    {
        // This is the file name the window looks for when it opens, so it must be written before
        // open().
        WindowTestFixture::writeDefaultFile("Plover_Default.ncfg", fileBytes);
    }
    ConfigGrid *grid(const char *name) { return WindowTestFixture::grid(QString::fromLatin1(name)); }
    QModelIndex cell(const char *gridName, int row, const char *field)
    {
        return WindowTestFixture::cell(QString::fromLatin1(gridName), row, QString::fromLatin1(field));
    }

    // The grid's open cell editor (closed ones may linger until deleted).
    template <typename T>
    static T *openEditor(ConfigGrid *g)
    {
        for (T *editor : g->viewport()->findChildren<T *>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    // Starts editing a grid cell by typing, as the installer does, and
    // returns the open editor's line.
    QLineEdit *typeIntoCell(ConfigGrid *g, const QModelIndex &index, const QString &keys)
    {
        g->setFocus();
        g->setCurrentIndex(index);
        // The first key goes to the grid, which opens the editor with that key replacing the old
        // text. The rest go to the editor. If no editor opened, null is returned and the remaining
        // keys are dropped.
        QTest::keyClicks(g, keys.left(1));
        auto *editor = openEditor<QLineEdit>(g);
        if (editor)
            QTest::keyClicks(editor, keys.mid(1));
        return editor;
    }
};

TEST_F(PloverWindowTest, EveryControlCarriesItsName)
{
    open();
    EXPECT_EQ(window->objectName(), "Plover_cfg");
    EXPECT_EQ(window->windowTitle(), "Plover configuration");
    EXPECT_EQ(child<QTabWidget>("TPageControl1")->tabText(0), "Plover Configuration");
    for (int n : {2, 3, 4, 30})
        edit(n);
    for (int n : {10, 11, 12})
        child<QCheckBox>(QStringLiteral("CheckBox%1").arg(n));
    for (int n : {1, 2, 11, 13})
        child<QGroupBox>(QStringLiteral("GroupBox%1").arg(n));
    auto *mode = child<QComboBox>("ComboBox10");
    ASSERT_EQ(mode->count(), 2);
    EXPECT_EQ(mode->itemText(0), "Level mode");
    EXPECT_EQ(mode->itemText(1), "Pulse mode");
    EXPECT_EQ(edit(30)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit(2)->maxLength(), 16);
    EXPECT_EQ(edit(4)->maxLength(), 16);
    EXPECT_EQ(edit(3)->maxLength(), 5);
    EXPECT_EQ(edit(30)->maxLength(), 6);
    EXPECT_EQ(child<QTimer>("Timer1")->interval(), 1000);
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
    // A fresh window reports "1" as the host's current file name.
    EXPECT_EQ(host->currentFileName, "1");

    FixedTableModel *zones = grid("DBGrid1")->tableModel();
    EXPECT_EQ(zones->objectName(), "ClientDataSet1");
    QStringList titles;
    for (int c = 0; c < zones->columnCount(); ++c)
        titles << zones->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Zn", "Zn Name", "A", "R", "Type", "Alarm text", "Restore Text", "Speed", "Repeat"}));
    FixedTableModel *users = grid("DBGrid4")->tableModel();
    EXPECT_EQ(users->objectName(), "ClientDataSet4");
    EXPECT_EQ(users->rowCount(), plover::kUserRows);
    // The active flag has a column, but it stays hidden, so the installer sees only the number.
    EXPECT_TRUE(grid("DBGrid4")->isColumnHidden(users->columnOf("User_Active")));
    EXPECT_FALSE(grid("DBGrid4")->isColumnHidden(users->columnOf("User_Tel")));
    EXPECT_EQ(users->headerData(users->columnOf("User_Tel"), Qt::Horizontal).toString(), "User Tel.");
}

TEST_F(PloverWindowTest, TwoPagesAndTheWindowOpensOnTheFirst)
{
    open();
    auto *tree = child<QTreeWidget>("TreeView1");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Main window");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Users");
    EXPECT_TRUE(child<QGroupBox>("GroupBox1")->isVisible());
    EXPECT_FALSE(child<QGroupBox>("GroupBox13")->isVisible());
    // Tab 1 is hidden, so pages are changed through the tree, not through tabs.
    EXPECT_FALSE(child<QTabWidget>("TPageControl1")->isTabVisible(1));

    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_TRUE(child<QGroupBox>("GroupBox13")->isVisible());
    EXPECT_FALSE(child<QGroupBox>("GroupBox1")->isVisible());
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_TRUE(child<QGroupBox>("GroupBox1")->isVisible());
}

TEST_F(PloverWindowTest, FormDefaultsWithoutADefaultFile)
{
    open();
    EXPECT_EQ(edit(2)->text(), "0");
    EXPECT_EQ(edit(4)->text(), "0");
    EXPECT_EQ(edit(30)->text(), "680975");
    EXPECT_EQ(edit(3)->text(), "10");
    auto *mode = child<QComboBox>("ComboBox10");
    EXPECT_EQ(mode->currentIndex(), -1);
    // While no mode is chosen, the combo box shows "Pulse mode" only as placeholder text, and the
    // collected value still holds -1.
    EXPECT_EQ(mode->placeholderText(), "Pulse mode");
    EXPECT_EQ(window->collectValue(), L().defaults());
    FixedTableModel *zones = grid("DBGrid1")->tableModel();
    // The display role adds the unit, while the edit role holds the plain number.
    EXPECT_EQ(zones->data(cell("DBGrid1", 0, "Zn_Speed")).toString(), "200ms");
    EXPECT_EQ(zones->data(cell("DBGrid1", 0, "Zn_Repeat")).toString(), "60s");
    EXPECT_EQ(zones->data(cell("DBGrid1", 0, "Zn_Speed"), Qt::EditRole).toInt(), 200);
    EXPECT_EQ(zones->value(0, "Zone_Type"), "NO");
    const std::optional<QByteArray> image = window->imageFromControls();
    ASSERT_TRUE(image);
    EXPECT_EQ(uint8_t(image->at(226)), 0xFF) << "no switch mode selected";
}

TEST_F(PloverWindowTest, DefaultConfigurationIsLoadedAndADamagedOneIgnored)
{
    writeDefaultFile(ConfigFile::encode(Model::Plover, imageOf(changedValue())));
    open();
    EXPECT_EQ(window->collectValue(), L().decode(imageOf(changedValue())));
    EXPECT_EQ(edit(30)->text(), "Pa55wd");
    EXPECT_EQ(child<QComboBox>("ComboBox10")->currentText(), "Level mode");

    QByteArray damaged = ConfigFile::encode(Model::Plover, imageOf(changedValue()));
    // Flipping one bit in the file makes it fail its check. The window must then fall back to the
    // form defaults without showing any dialog.
    damaged[40] = char(damaged[40] ^ 0x10);
    writeDefaultFile(damaged);
    open();
    EXPECT_EQ(window->collectValue(), L().defaults());
    EXPECT_TRUE(ui.calls.isEmpty());
}

TEST_F(PloverWindowTest, FieldChecksAreBoundAsTheFormSays)
{
    open();
    // Each case clears the box, types, and leaves it. The number boxes keep only digits and turn
    // empty into "0". The pulse time is clamped to 65535. A password shorter than six characters,
    // or an empty one, goes back to "680975" even after "abc123" was accepted. Edit2 cuts 17
    // digits to its 16.
    const struct {
        int edit;
        const char *typed;
        const char *afterLeaving;
    } cases[] = {
        {2, "+370 6a12", "370612"}, {2, "", "0"},          {4, "44-20", "4420"},        {4, "x", "0"},
        {3, "70000", "65535"},      {3, "1s5", "15"},      {3, "", "0"},                {30, "12345", "680975"},
        {30, "abc123", "abc123"},   {30, "", "680975"},    {2, "12345678901234567", "1234567890123456"},
    };
    for (const auto &c : cases) {
        QLineEdit *box = edit(c.edit);
        box->clear();
        QTest::keyClicks(box, c.typed);
        leave(box);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.afterLeaving)) << "Edit" << c.edit << " typed " << c.typed;
    }
}

TEST_F(PloverWindowTest, PulseTimeOf70000IsStoredAsFFFF)
{
    open();
    edit(3)->clear();
    QTest::keyClicks(edit(3), "70000");
    leave(edit(3));
    EXPECT_EQ(edit(3)->text(), "65535");
    const std::optional<QByteArray> image = window->imageFromControls();
    ASSERT_TRUE(image);
    // The clamped 65535 is stored as both bytes FF at offset 224.
    EXPECT_EQ(le16(*image, 224), 0xFFFF);
}

TEST_F(PloverWindowTest, ControlsReachTheirBytes)
{
    open();
    edit(2)->setText("111");
    edit(4)->setText("222");
    child<QCheckBox>("CheckBox11")->setChecked(true);
    child<QCheckBox>("CheckBox12")->setChecked(true);
    child<QComboBox>("ComboBox10")->setCurrentIndex(plover::kPulseMode);
    std::optional<QByteArray> image = window->imageFromControls();
    ASSERT_TRUE(image);
    // 0x20 alone is the Tel.2 enable bit, with the Tel.1 bit 0x10 clear.
    EXPECT_EQ(uint8_t(image->at(9)), 0x20) << "Tel.2 enabled, Tel.1 not";
    EXPECT_EQ(image->mid(256, 4), QByteArray("111\0", 4)) << "stored although Tel.1 is disabled";
    EXPECT_EQ(image->mid(274, 4), QByteArray("222\0", 4));
    EXPECT_EQ(uint8_t(image->at(19)), 1);
    EXPECT_EQ(uint8_t(image->at(226)), 1);
    // The default password fills bytes 10 to 15, and byte 16 is zero.
    EXPECT_EQ(image->mid(10, 7), QByteArray("680975\0", 7));
}

TEST_F(PloverWindowTest, ZoneGridCells)
{
    open();
    ConfigGrid *zones = grid("DBGrid1");
    FixedTableModel *model = zones->tableModel();

    // Alarm and restore by keyboard.
    for (const char *field : {"Alarm", "Restore"}) {
        zones->setCurrentIndex(cell("DBGrid1", 0, field));
        QTest::keyClick(zones, Qt::Key_Space);
    }
    // Insert adds no row, so the zone grid keeps its single row.
    QTest::keyClick(zones, Qt::Key_Insert);
    EXPECT_EQ(model->rowCount(), 1);

    // The type from the pick list, and a text that is not in it.
    const QModelIndex type = cell("DBGrid1", 0, "Zone_Type");
    zones->setCurrentIndex(type);
    zones->edit(type);
    auto *picker = openEditor<QComboBox>(zones);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), 3);
    // The picker is editable, so a text outside its three items can be typed, which is tested
    // further on.
    EXPECT_TRUE(picker->isEditable());
    picker->setCurrentIndex(1);
    zones->commitOpenEditor();
    EXPECT_EQ(model->value(0, "Zone_Type"), "NC");

    // Speed is edited as a number and shown with its unit.
    const QModelIndex speed = cell("DBGrid1", 0, "Zn_Speed");
    // setData accepts 70000 but stores it clamped.
    EXPECT_TRUE(model->setData(speed, 70000));
    EXPECT_EQ(model->value(0, "Zn_Speed"), 65535) << "at most 65535";
    EXPECT_EQ(model->data(speed).toString(), "65535ms");
    EXPECT_EQ(model->data(speed, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    std::optional<QByteArray> image = window->imageFromControls();
    ASSERT_TRUE(image);
    EXPECT_EQ(uint8_t(image->at(128)), 0x01);
    EXPECT_EQ(uint8_t(image->at(129)), 0x01);
    EXPECT_EQ(uint8_t(image->at(144)), 1);
    // The clamped speed reaches the image as FF FF at offset 160.
    EXPECT_EQ(le16(*image, 160), 0xFFFF);

    zones->edit(type);
    picker = openEditor<QComboBox>(zones);
    ASSERT_NE(picker, nullptr);
    picker->setEditText("Fire");
    zones->commitOpenEditor();
    image = window->imageFromControls();
    ASSERT_TRUE(image);
    // A typed type outside the list is written as 0xFF, the same byte that reads back as ERROR.
    EXPECT_EQ(uint8_t(image->at(144)), 0xFF) << "a typed text outside the list";
}

TEST_F(PloverWindowTest, ZoneTypeOutsideTheListShowsErrorAndWritesFF)
{
    open();
    QByteArray image = imageOf(changedValue());
    // 7 is outside the list's 0 to 2, so the zone type shows as ERROR and writes back as 0xFF.
    image[144] = char(7);
    window->showImage(image);
    EXPECT_EQ(grid("DBGrid1")->tableModel()->value(0, "Zone_Type"), "ERROR");
    const std::optional<QByteArray> again = window->imageFromControls();
    ASSERT_TRUE(again);
    EXPECT_EQ(uint8_t(again->at(144)), 0xFF);
}

// The check-box columns are narrow, so the zone grid shows every column,
// each with its whole title, within the page.
TEST_F(PloverWindowTest, ZoneGridShowsEveryColumnWhole)
{
    open();
    ConfigGrid *zones = grid("DBGrid1");
    const QHeaderView *header = zones->horizontalHeader();
    const int last = zones->tableModel()->columnCount() - 1;
    // The sum starts with the last column's size hint and adds the actual widths of the others.
    // All of them together must fit the viewport.
    int total = header->sectionSizeHint(last);
    for (int c = 0; c < last; ++c) {
        SCOPED_TRACE(zones->tableModel()->column(c).title.toStdString());
        EXPECT_GE(zones->columnWidth(c), header->sectionSizeHint(c));
        total += zones->columnWidth(c);
    }
    for (const char *field : {"Alarm", "Restore"})
        EXPECT_LT(zones->columnWidth(cell("DBGrid1", 0, field).column()), zones->fontMetrics().horizontalAdvance("Alarm"))
            << field;
    EXPECT_LE(total, zones->viewport()->width());
}

TEST_F(PloverWindowTest, CheckBoxCaptionAppearsOnlyOnceTheBoxIsClicked)
{
    open();
    ConfigGrid *zones = grid("DBGrid1");
    auto *delegate = qobject_cast<CheckBoxDelegate *>(zones->itemDelegateForColumn(cell("DBGrid1", 0, "Alarm").column()));
    ASSERT_NE(delegate, nullptr);
    const QModelIndex alarm = cell("DBGrid1", 0, "Alarm");
    const auto optionFor = [&] {
        QStyleOptionViewItem option;
        option.initFrom(zones->viewport());
        option.widget = zones;
        option.rect = zones->visualRect(alarm);
        return option;
    };
    zones->setCurrentIndex(alarm);
    // Without a caption only the box itself toggles; with one, the whole cell.
    EXPECT_LT(delegate->toggleRect(optionFor(), alarm).right(), optionFor().rect.right()) << "no caption on a cell click";
    QTest::keyClick(zones, Qt::Key_Space);
    EXPECT_EQ(grid("DBGrid1")->tableModel()->value(0, "Alarm"), true);
    EXPECT_EQ(delegate->toggleRect(optionFor(), alarm).right(), optionFor().rect.right()) << "\"Alarm Enable\" shown";
    // The caption is also the tooltip of the checked cell.
    EXPECT_EQ(grid("DBGrid1")->tableModel()->data(alarm, Qt::ToolTipRole).toString(), "Alarm Enable");

    // Leaving the cell and coming back starts without a caption again.
    zones->setCurrentIndex(cell("DBGrid1", 0, "Restore"));
    zones->setCurrentIndex(alarm);
    EXPECT_LT(delegate->toggleRect(optionFor(), alarm).right(), optionFor().rect.right());
}

TEST_F(PloverWindowTest, UserNumbersTakeOnlyDigits)
{
    open();
    child<QTreeWidget>("TreeView1")->setCurrentItem(child<QTreeWidget>("TreeView1")->topLevelItem(1));
    ConfigGrid *users = grid("DBGrid4");
    FixedTableModel *model = users->tableModel();

    QLineEdit *editor = typeIntoCell(users, cell("DBGrid4", 150, "User_Tel"), "3a7+0 6");
    ASSERT_NE(editor, nullptr);
    // Typing the first key replaces "0". The letters, the plus sign and the space are all dropped.
    EXPECT_EQ(editor->text(), "3706") << "the first key replaces the old number; only digits are taken";
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), "3706") << "Backspace is discarded too";
    editor->selectAll();
    QTest::keyClicks(editor, "123456789012345678901");
    EXPECT_EQ(editor->text(), "12345678901234567") << "at most 17 digits";
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits Return after the key event
    EXPECT_EQ(model->value(150, "User_Tel").toString(), "12345678901234567");

    const std::optional<QByteArray> image = window->imageFromControls();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mid(4098 + 18 * 150 + 1, 17), QByteArray("12345678901234567"));
    // Record 151's flag byte stays zero, so the 17 digits did not run past record 150.
    EXPECT_EQ(uint8_t(image->at(4098 + 18 * 151)), 0x00) << "the next record is untouched";
}

TEST_F(PloverWindowTest, HiddenActiveFlagsAreCarriedThrough)
{
    open();
    const QByteArray image = imageOf(changedValue());
    window->showImage(image);
    const std::optional<QByteArray> again = window->imageFromControls();
    ASSERT_TRUE(again);
    for (int r = 0; r < plover::kUserRows; ++r)
        ASSERT_EQ(again->at(4098 + 18 * r), image.at(4098 + 18 * r)) << r;
    EXPECT_EQ(*again, image);
}

TEST_F(PloverWindowTest, WriteSends8224BytesInTwoAnnouncedParts)
{
    open();
    window->showImage(imageOf(changedValue()));
    const QByteArray plain = *window->imageFromControls();

    // When each write went out on the fake line's clock.
    QList<QPair<uint32_t, int>> writes; // time, offset of the write's first byte
    int sentSoFar = 0;
    host->line.onWrite = [&](const QByteArray &bytes) {
        writes.append({host->line.clock.time, sentSoFar});
        sentSoFar += int(bytes.size());
    };
    // Returns the time of the last write that began at or before the offset, which is the write
    // that carried that byte.
    const auto timeOfByte = [&](int offset) {
        uint32_t t = 0;
        for (const auto &[time, first] : writes)
            if (first <= offset)
                t = time;
        return t;
    };

    window->writeDevice();
    const QByteArray sent = host->line.sent();
    // 8224 = 8 bytes of "exit" + 10 bytes of header + 4098 bytes of part 1 + 10 bytes of header +
    // 4098 bytes of part 2.
    ASSERT_EQ(sent.size(), 8224);
    EXPECT_EQ(sent.left(8), QByteArray("\n\rexit\n\r"));
    EXPECT_EQ(sent.mid(8, 10), QByteArray("\n\rCFGDATA1"));
    const QByteArray part1 = sent.mid(18, 4098);
    EXPECT_EQ(sent.mid(4116, 10), QByteArray("\n\rCFGDATA2"));
    const QByteArray part2 = sent.mid(4126, 4098);

    EXPECT_EQ(descrambled(part1.left(4096)), plain.left(4096));
    QByteArray scrambled1 = part1.left(4096);
    // Part 1's checksum is the CRC16 of its scrambled 4096 bytes, stored low byte first after
    // them.
    EXPECT_EQ(le16(part1, 4096), Crc16(reinterpret_cast<const uint8_t *>(scrambled1.constData()), 4096));
    const QByteArray plain2 = descrambled(part2.left(4096));
    // The plain image bytes at 4096 and 4097 are replaced on the line by part 1's checksum, so
    // part 2's plain data holds that checksum first.
    EXPECT_EQ(plain2.left(2), part1.mid(4096, 2)) << "part 2 opens with part 1's frame checksum";
    EXPECT_EQ(plain2.mid(2), plain.mid(4098));
    // Part 2's checksum also covers its scrambled bytes, not the plain ones.
    EXPECT_EQ(le16(part2, 4096), Crc16(reinterpret_cast<const uint8_t *>(part2.constData()), 4096));

    // The waits: 50 ms before each part, 800 ms between them, 200 ms after.
    EXPECT_GE(timeOfByte(18) - timeOfByte(17), 50u);
    EXPECT_GE(timeOfByte(4116) - timeOfByte(4115), 800u);
    EXPECT_GE(timeOfByte(4126) - timeOfByte(4125), 50u);
    EXPECT_GE(host->line.clock.time - timeOfByte(8223), 200u);

    EXPECT_EQ(host->progressMaximum, 8240);
    EXPECT_TRUE(child<QTimer>("Timer1")->isActive());
    EXPECT_EQ(child<QTimer>("Timer1")->interval(), 1000);

    // The device's CfgOK reply stops the timer, hides the progress, and gives the single "sent"
    // message.
    feed("\r\nCfgOK\r\n");
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was sent"});
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
    EXPECT_FALSE(host->progressShown);
}

TEST_F(PloverWindowTest, GoodFramePairFillsTheWindow)
{
    open();
    // The timer is started as a read request would start it, so the test can check that a good
    // frame pair stops it.
    child<QTimer>("Timer1")->start();
    feed("\r\nCFGDATASEND");
    feed(frameOf(imageOf(changedValue())));
    EXPECT_EQ(ui.messages(), QStringList{"Configuration was received"});
    EXPECT_EQ(window->collectValue(), L().decode(imageOf(changedValue())));
    EXPECT_EQ(grid("DBGrid4")->tableModel()->value(3, "User_Tel"), "370600003");
    EXPECT_TRUE(host->log.contains("Receiving configuration data..."));
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
    // A completed read starts the port-close timer exactly once.
    EXPECT_EQ(host->portCloseTimerStarts, 1);
}

TEST_F(PloverWindowTest, DamagedFramePairsShowInvalidDataAndChangeNothing)
{
    open();
    edit(30)->setText("keepit");
    const ConfigValue before = window->collectValue();
    const QByteArray good = frameOf(imageOf(changedValue()));

    // In a frame pair, part 1 occupies 0 to 4097 with its checksum at 4096 and 4097, and part 2
    // occupies 4098 to 8195 with its checksum at 8194 and 8195. Byte 6000 is in part 2's data.
    QByteArray part2Checksum = good;
    part2Checksum[8194] = char(part2Checksum[8194] ^ 0x01); // part 1 is good
    QByteArray part2Byte = good;
    part2Byte[6000] = char(part2Byte[6000] ^ 0x40);
    QByteArray part1Checksum = good;
    part1Checksum[4097] = char(part1Checksum[4097] ^ 0x01);
    // Scrambled with another key: both frame checksums hold, the image checksum does not.
    QByteArray otherKey = key();
    otherKey[3] = char(otherKey[3] ^ 0x01);
    const QByteArray imageChecksum =
        ImageFrame::pack(ExchangeProfile::forModel(Model::Plover).frame, otherKey, imageOf(changedValue()));

    for (const QByteArray &frame : {part2Checksum, part2Byte, part1Checksum, imageChecksum}) {
        ui.calls.clear();
        // Each damaged pair is announced again, since the previous failure cleared the receiving
        // state.
        feed("\nCFGDATASEND");
        feed(frame);
        EXPECT_EQ(ui.messages(), QStringList{"Invalid Data"});
        EXPECT_EQ(window->collectValue(), before);
        EXPECT_FALSE(host->state.ReceivingImage);
    }
    // Each of the four failures starts the port-close timer once.
    EXPECT_EQ(host->portCloseTimerStarts, 4);
}

TEST_F(PloverWindowTest, WriteErrorFromTheDevice)
{
    open();
    window->writeDevice();
    ASSERT_TRUE(child<QTimer>("Timer1")->isActive());
    feed("\r\nWRITEERROR\r\n");
    EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
    EXPECT_TRUE(host->log.contains("Write ERROR..."));
    ASSERT_EQ(ui.messages(), QStringList{"Write ERROR"});
    EXPECT_EQ(ui.calls.last().buttons, RecordingModalUi::Ok);
}

TEST_F(PloverWindowTest, BootloaderAnnouncementIsLoggedAndAnsweredOnlyWhenArmed)
{
    open();
    feed("\r\nPloverv2_081122\r\n");
    EXPECT_TRUE(host->log.contains("Hardware is connected"));
    EXPECT_TRUE(host->log.contains("Bootloader SW: Ploverv2_081122"));
    // The line stays silent, because a bootloader reply goes out only when an update is armed.
    EXPECT_TRUE(host->line.sent().isEmpty()) << "no update is armed";
}

TEST_F(PloverWindowTest, SilenceAfterAReadRequestIsNotRespondingAfterOneSecond)
{
    open();
    ASSERT_TRUE(window->offers(ConfiguratorInterface::Operation::ResponseTimerOnRead));
    QElapsedTimer clock;
    clock.start();
    window->startResponseTimer();
    // Events are processed in 10 ms steps for up to 3 s, so the window's timer can fire.
    while (ui.messages().isEmpty() && clock.elapsed() < 3000)
        QTest::qWait(10);
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(ui.messages(), QStringList{"Device Not Responding"});
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(ui.calls.last().buttons, RecordingModalUi::Ok);
    // The timeout closes the port exactly once.
    EXPECT_EQ(host->portOffs, 1);
}

TEST_F(PloverWindowTest, FileSaveAndOpen)
{
    open();
    window->showImage(imageOf(changedValue()));
    ASSERT_TRUE(window->storeToFileBuffer());
    // storeToFileBuffer puts the file form into the host's buffer, and its first kImageSize bytes
    // are the whole file.
    const QByteArray saved = host->buffer.left(plover::kImageSize);
    const auto decoded = ConfigFile::decode(Model::Plover, saved);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(L().decode(decoded.image), L().decode(imageOf(changedValue())));

    window->showValue(L().defaults());
    window->loadFromFileBuffer();
    EXPECT_EQ(window->collectValue(), L().decode(imageOf(changedValue())));

    // A buffer that fails the image checksum changes nothing and says nothing.
    window->showValue(L().defaults());
    // Flipping one bit in byte 7 of the stored file makes it fail the image checksum.
    host->buffer[7] = char(host->buffer[7] ^ 0x01);
    window->loadFromFileBuffer();
    EXPECT_EQ(window->collectValue(), L().defaults());
    EXPECT_TRUE(ui.calls.isEmpty());
}

} // namespace

TEST_F(PloverWindowTest, EveryFieldAtTheTopOfItsWidthSurvivesReadAndWrite)
{
    // Values beyond what a box lets one type (a ping time of 65535 in a
    // three-character box) are shown whole and written back unchanged.
    open();
    // The value is built with every field at its widest and then shown, and the image collected
    // from the window must equal the one shown.
    expectWindowKeepsImage(L(), imageOf(aviary::testing::topOfWidth(L())));
}
