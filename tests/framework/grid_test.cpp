// Configurator tables in their grids: check-box cells, event-code cells, the
// fixed row count, and the page tree.
#include "CheckBoxDelegate.h"
#include "ConfigGrid.h"
#include "EventCode.h"
#include "FixedTableModel.h"
#include "PageTree.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include "TestPrinters.h"

#include <gtest/gtest.h>

using namespace aviary;

namespace {

using Kind = TableColumn::Kind;

// Zone_ID and Zn_Name are the columns marked true, and the read-only test finds both unchanged.
// The Boolean column's two captions serve as the tooltip, "Alarm Enable" when set and "Alarm
// Disable" when clear. The Code column has length 9.
QList<TableColumn> inputColumns()
{
    return {
        {"Zone_ID", "Zn", Kind::Integer, 0, true},
        {"Zn_Name", "Zn Name", Kind::Text, 20, true},
        {"Alarm", "Alarm", Kind::Boolean, 0, false, "Alarm Enable", "Alarm Disable"},
        {"Alarm_Code", "Alarm Code", Kind::Code, 9},
    };
}

// The rows give only Zone_ID, counted from 1, and a name, so Alarm and Alarm_Code get the model's
// defaults.
QList<QVariantMap> inputRows(int n)
{
    QList<QVariantMap> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({{"Zone_ID", i}, {"Zn_Name", QString("Input %1").arg(i)}});
    return rows;
}

class GridTest : public ::testing::Test
{
protected:
    // The window is shown and made active before each test so that the key and mouse events reach
    // the grid; the model and grid are children of the window.
    void SetUp() override
    {
        model = new FixedTableModel(inputColumns(), inputRows(4), &window);
        grid = new ConfigGrid(&window);
        grid->setTableModel(model);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        window.resize(600, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
    }

    // Asks the column's CheckBoxDelegate where its box lies and aims 3 pixels inside the box's
    // top-left corner, so the click lands on the box. The column must use that delegate, or the
    // cast gives null.
    QPoint indicatorCentre(const QModelIndex &index)
    {
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.rect = grid->visualRect(index);
        option.widget = grid;
        auto *delegate = qobject_cast<CheckBoxDelegate *>(grid->itemDelegateForColumn(index.column()));
        return delegate->toggleRect(option, index).topLeft() + QPoint(3, 3);
    }

    QWidget window;
    FixedTableModel *model = nullptr;
    ConfigGrid *grid = nullptr;
};

// Row index 2 is the third row, so its name is "Input 3"; the code defaults to nine zeros and the
// alarm to false.
TEST_F(GridTest, DefaultsFillEveryColumn)
{
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->value(2, "Zn_Name"), "Input 3");
    EXPECT_EQ(model->value(2, "Alarm_Code"), "000000000");
    EXPECT_EQ(model->value(2, "Alarm"), false);
}

// A second click on the same cell clears it again.
TEST_F(GridTest, CheckBoxTogglesByMouse)
{
    const QModelIndex cell = model->index(1, 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, indicatorCentre(cell));
    EXPECT_TRUE(model->value(1, "Alarm").toBool());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, indicatorCentre(cell));
    EXPECT_FALSE(model->value(1, "Alarm").toBool());
    EXPECT_FALSE(model->value(0, "Alarm").toBool()); // only the clicked row
}

// Only Space toggles the box: "x1" and Return change nothing and open no editor.
TEST_F(GridTest, CheckBoxTogglesBySpaceAndIgnoresOtherKeys)
{
    grid->setCurrentIndex(model->index(3, 2));
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_TRUE(model->value(3, "Alarm").toBool());
    QTest::keyClicks(grid, "x1");
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_TRUE(model->value(3, "Alarm").toBool());
    EXPECT_FALSE(grid->isEditing()); // no text editor on a Boolean cell
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(model->value(3, "Alarm").toBool());
}

// The tooltip follows the value: clear shows the "disable" caption, and Space switches it to the
// "enable" caption.
TEST_F(GridTest, CurrentCheckBoxCellSaysWhatItMeans)
{
    const QModelIndex cell = model->index(0, 2);
    grid->setCurrentIndex(cell);
    EXPECT_EQ(cell.data(Qt::ToolTipRole), "Alarm Disable");
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(cell.data(Qt::ToolTipRole), "Alarm Enable");
}

// Each column holds its title and the widest value it takes; a check-box
// column is as narrow as its title or box, not as its current cell's caption.
TEST(GridColumns, FitTheirTitleAndWidestValue)
{
    // items, maximum and suffix are set after the list is built. The widest values expected below
    // are the longest pick-list item, not the cell's "NO"; nine 'F's for the Code; and 65535 with
    // "ms" for Speed.
    QList<TableColumn> columns = {
        {"Zone_ID", "Zn", Kind::Integer, 0, true},
        {"Alarm", "A", Kind::Boolean, 0, false, "Alarm Enable", "Alarm Disable"},
        {"Zone_Type", "Type", Kind::PickList, 4},
        {"Alarm_Code", "Alarm Code", Kind::Code, 9},
        {"Zn_Speed", "Speed", Kind::Integer},
        {"Alarm_Text", "Alarm text", Kind::Text, 20},
        {"Zn_Name", "Name", Kind::Text, 20, true},
    };
    columns[2].items = {"Normally closed", "NO"};
    columns[4].maximum = 65535;
    columns[4].suffix = "ms";
    QWidget window;
    auto *model = new FixedTableModel(columns, {{{"Zone_ID", 1}, {"Zone_Type", "NO"}, {"Zn_Speed", 5},
                                                 {"Zn_Name", "The longest zone name"}}},
                                      &window);
    auto *grid = new ConfigGrid(&window);
    grid->setTableModel(model);
    (new QVBoxLayout(&window))->addWidget(grid);
    window.resize(1200, 200);
    window.show();
    // Set after the window is shown, so the column has to widen when the data changes.
    model->setValue(0, "Alarm_Text", "Read later, 20 chars"); // as a read fills it

    const struct {
        const char *field;
        QString widest;
    } cases[] = {
        {"Zone_ID", "1"},
        {"Zone_Type", "Normally closed"},
        {"Alarm_Code", "FFFFFFFFF"},
        {"Zn_Speed", "65535ms"},
        {"Alarm_Text", "Read later, 20 chars"},
        {"Zn_Name", "The longest zone name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const int column = model->columnOf(c.field);
        // Measures with the cell's own font if the model gives one, otherwise with the grid's
        // font.
        const QVariant font = model->data(model->index(0, column), Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : grid->font());
        EXPECT_GE(grid->columnWidth(column), grid->horizontalHeader()->sectionSizeHint(column));
        EXPECT_GT(grid->columnWidth(column), metrics.horizontalAdvance(c.widest));
    }
    const int alarm = model->columnOf("Alarm");
    EXPECT_GE(grid->columnWidth(alarm), grid->horizontalHeader()->sectionSizeHint(alarm));
    // The check-box column stays narrower than its longer caption.
    EXPECT_LT(grid->columnWidth(alarm), grid->fontMetrics().horizontalAdvance("Alarm Disable"));

    // A translated title widens its column.
    model->setHeaderData(alarm, Qt::Horizontal, "Pavojaus signalas ijungtas");
    EXPECT_GE(grid->columnWidth(alarm), grid->horizontalHeader()->sectionSizeHint(alarm));
    EXPECT_GT(grid->columnWidth(alarm), grid->fontMetrics().horizontalAdvance("Pavojaus signalas ijungtas"));
}

// The row count is fixed: Insert on the last row, and again after Down at the bottom, adds
// nothing, and insertRows refuses.
TEST_F(GridTest, InsertKeyAddsNoRow)
{
    grid->setCurrentIndex(model->index(3, 3));
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Insert);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_FALSE(model->insertRows(0, 1));
}

// Typing into the name cell changes nothing, and setData on Zone_ID returns false.
TEST_F(GridTest, ReadOnlyColumnsDoNotEdit)
{
    grid->setCurrentIndex(model->index(0, 1));
    QTest::keyClicks(grid, "Zz");
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(model->value(0, "Zn_Name"), "Input 1");
    EXPECT_FALSE(model->setData(model->index(0, 0), 7));
    EXPECT_EQ(model->value(0, "Zone_ID"), 1);
}

struct CodeCase {
    const char *name;
    const char *typed;
    bool backspaceFirst;
    const char *stored;
};

class CodeCellTest : public GridTest, public ::testing::WithParamInterface<CodeCase>
{
};

// The cell starts at "123456789" and all of it is selected, so the first accepted key replaces it;
// the editor is the QLineEdit under the viewport.
TEST_P(CodeCellTest, TypedCodeFollowsTheRules)
{
    const CodeCase &c = GetParam();
    const QModelIndex cell = model->index(1, 3);
    model->setValue(1, "Alarm_Code", "123456789");
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    if (c.backspaceFirst)
        QTest::keyClick(editor, Qt::Key_Backspace); // discarded: the selection stays
    QTest::keyClicks(editor, c.typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its text over once the key is done
    EXPECT_EQ(model->value(1, "Alarm_Code").toString(), QString::fromLatin1(c.stored));
}

// "12z3-4a5,6789" loses 'z', '-', 'a' and ',' and keeps nine digits. "ab1" keeps only "1", too
// short, so it becomes zeros. "abcxyz" accepts nothing, so the old selected text stays. The
// twelve-character row is cut to nine by the editor.
const CodeCase kCodeCases[] = {
    {"nine hex digits stored", "0123456AF", false, "0123456AF"},
    {"five characters give zeros", "12345", false, "000000000"},
    {"other characters discarded", "12z3-4a5,6789", false, "123456789"},
    {"lower case discarded then short", "ab1", false, "000000000"},
    {"nothing accepted keeps the code", "abcxyz", false, "123456789"},
    {"backspace discarded", "ABCDEF012", true, "ABCDEF012"},
    {"longer than nine cut by the editor", "1234567890AB", false, "123456789"},
};

// Names are cleaned in the same way as the field-check rows.
INSTANTIATE_TEST_SUITE_P(Rules, CodeCellTest, ::testing::ValuesIn(kCodeCases),
                         [](const ::testing::TestParamInfo<CodeCase> &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(GridTest, TypingInACodeCellStartsTheEditorWithTheKeyFiltered)
{
    // The first key opens the editor but does not reach the model yet; the rest is typed into the
    // open editor.
    const QModelIndex cell = model->index(2, 3);
    grid->setCurrentIndex(cell);
    QTest::keyClicks(grid, "q");
    EXPECT_EQ(model->value(2, "Alarm_Code"), "000000000");
    QTest::keyClicks(QApplication::focusWidget(), "00000000A");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The editor opened on "q" with the old text; "q" was dropped, the rest appended up to nine.
    const QString stored = model->value(2, "Alarm_Code").toString();
    EXPECT_EQ(stored.size(), 9);
    for (QChar ch : stored)
        EXPECT_TRUE(isEventCodeChar(ch));
}

// commitOpenEditor writes the editor's text to the model and closes the editor.
TEST_F(GridTest, OpenEditorIsCommittedOnRequest)
{
    const QModelIndex cell = model->index(0, 3);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("FEDCBA987");
    grid->commitOpenEditor();
    EXPECT_EQ(model->value(0, "Alarm_Code"), "FEDCBA987");
    EXPECT_FALSE(grid->isEditing());
}

// processEvents lets the discarded editor close; the model keeps its default code.
TEST_F(GridTest, OpenEditorCanBeDiscarded)
{
    const QModelIndex cell = model->index(1, 3);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("FEDCBA987");
    grid->discardOpenEditor();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->value(1, "Alarm_Code"), "000000000");
    EXPECT_FALSE(grid->isEditing());
}

// Text of exactly the length (nine unless given) is kept; any other length, shorter or longer,
// becomes that many zeros, for example "12" at length 3 gives "000".
TEST(EventCode, SetTextRule)
{
    EXPECT_EQ(eventCodeSetText("12345"), "000000000");
    EXPECT_EQ(eventCodeSetText("ABCDEF123"), "ABCDEF123");
    EXPECT_EQ(eventCodeSetText(""), "000000000");
    EXPECT_EQ(eventCodeSetText("1234567890"), "000000000");
    EXPECT_EQ(eventCodeSetText("12", 3), "000");
    EXPECT_EQ(eventCodeSetText("1A2", 3), "1A2");
}

// setValue stores "12" as it is; setData applies the set-text rule and stores nine zeros.
TEST(EventCode, DirectAssignmentBypassesTheSetTextRule)
{
    FixedTableModel model(inputColumns(), inputRows(1));
    model.setValue(0, "Alarm_Code", "12");
    EXPECT_EQ(model.value(0, "Alarm_Code"), "12");
    model.setData(model.index(0, 3), "12");
    EXPECT_EQ(model.value(0, "Alarm_Code"), "000000000");
}

// The nodes have keys 1, 3 and 9, but only keys 1 and 3 get pages, so node 9 has none. The tests
// start with GroupBox1 alone shown.
class PageTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree = new QTreeWidget(&window);
        pages = new PageTree(tree);
        auto *main = pages->addNode("Main window", 1);
        pages->addNode("Outputs", 3, main);
        pages->addNode("Nothing here", 9, main);
        for (int key : {1, 3}) {
            auto *box = new QGroupBox(&window);
            box->setObjectName(QString("GroupBox%1").arg(key));
            pages->addPage(key, box);
        }
        tree->expandAll();
        pages->hidePages();
        pages->showPage(1);
    }

    // Searches the whole tree for the text and gives the first match, or null when there is none.
    QTreeWidgetItem *node(const QString &text) { return tree->findItems(text, Qt::MatchRecursive).value(0); }
    QString visible() { return pages->visiblePage() ? pages->visiblePage()->objectName() : QString(); }

    QWidget window;
    QTreeWidget *tree = nullptr;
    PageTree *pages = nullptr;
};

// Showing the page for "Outputs" hides page 1.
TEST_F(PageTreeTest, ClickingANodeShowsItsPageAlone)
{
    tree->setCurrentItem(node("Outputs"));
    pages->showSelectedPage();
    EXPECT_EQ(visible(), "GroupBox3");
    EXPECT_TRUE(pages->page(1)->isHidden());
}

// The node with key 9 has no page, so GroupBox3 stays shown; showPage(42) returns false.
TEST_F(PageTreeTest, UnknownKeyChangesNothing)
{
    tree->setCurrentItem(node("Outputs"));
    tree->setCurrentItem(node("Nothing here"));
    pages->showSelectedPage();
    EXPECT_EQ(visible(), "GroupBox3");
    EXPECT_FALSE(pages->showPage(42));
    EXPECT_EQ(visible(), "GroupBox3");
}

// With no node selected, showSelectedPage leaves the page that showPage(1) put up.
TEST_F(PageTreeTest, UnselectedNodeChangesNothing)
{
    tree->setCurrentItem(node("Outputs"));
    node("Outputs")->setSelected(false);
    pages->showPage(1);
    pages->showSelectedPage();
    EXPECT_EQ(visible(), "GroupBox1");
}

// After hidePages no page is visible, and selectKey(3) brings page 3 back and returns true.
TEST_F(PageTreeTest, HidePagesHidesAll)
{
    pages->hidePages();
    EXPECT_EQ(pages->visiblePage(), nullptr);
    EXPECT_TRUE(pages->selectKey(3));
    EXPECT_EQ(visible(), "GroupBox3");
}

} // namespace
