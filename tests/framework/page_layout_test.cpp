// The framework's part in fitting pages: edit boxes as wide as what they
// hold, grids that ask for all their columns and, when short, all their rows.
#include "ConfigGrid.h"
#include "EditBoxWidth.h"
#include "FieldCheckBinding.h"
#include "FixedTableModel.h"
#include "TypingLimit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace aviary;

namespace {

int textWidth(const QWidget *w, const QString &text)
{
    return int(std::ceil(QFontMetricsF(w->font()).horizontalAdvance(text)));
}

// Boxes squeezed into a row far too narrow for them still show what they hold.
TEST(EditBoxWidth, ABoxHoldsItsTypingLimitInItsKindOfCharacters)
{
    const struct {
        const char *name;
        int limit;
        ChangeCheck check;
        bool password;
        QString widest; // the widest text the box can take
    } cases[] = {
        {"port", 5, ChangeCheck::Decimal, false, "88888"},
        {"account", 4, ChangeCheck::Hex, false, "DDDD"},
        {"APN", 49, ChangeCheck::None, false, QString(49, u'x')},
        {"PIN", 4, ChangeCheck::None, false, "0000"},
    };
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    QList<QLineEdit *> boxes;
    for (const auto &c : cases) {
        auto *box = new QLineEdit(&row);
        setTypingLimit(box, c.limit);
        FieldCheckBinding::bind(box, c.check, ExitCheck::None);
        layout->addWidget(box);
        boxes << box;
        fitEditBox(box);
    }
    row.resize(50, 30); // the layout gives each box at least its minimum
    row.show();
    QCoreApplication::processEvents();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_GE(boxes[i]->width(), boxWidthFor(boxes[i], textWidth(boxes[i], cases[i].widest)));
        EXPECT_EQ(boxes[i]->maximumWidth(), boxes[i]->minimumWidth()) << "no wider than what it holds";
    }
}

TEST(EditBoxWidth, AValueLongerThanTheLimitWidensTheBoxAndAPasswordCountsItsMarks)
{
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *octet = new QLineEdit(&row);
    setTypingLimit(octet, 3);
    auto *password = new QLineEdit(&row);
    setTypingLimit(password, 6);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(octet);
    layout->addWidget(password);
    fitEditBoxes(&row);
    const int narrow = octet->minimumWidth();

    showWhole(octet, QStringLiteral("1234567890")); // a value from a device, kept whole
    EXPECT_GE(octet->minimumWidth(), boxWidthFor(octet, textWidth(octet, QStringLiteral("1234567890"))));
    EXPECT_GT(octet->minimumWidth(), narrow);

    showWhole(password, QStringLiteral("680975"));
    EXPECT_GE(password->minimumWidth(), boxWidthFor(password, textWidth(password, password->displayText())));
}

using Kind = TableColumn::Kind;

QList<TableColumn> columns()
{
    return {
        {"Zone_ID", "Zn", Kind::Integer, 0, true},
        {"Zn_Name", "Zone name of the installer", Kind::Text, 20},
        {"Alarm", "A", Kind::Boolean},
        {"Alarm_Code", "Alarm Code", Kind::Code, 9},
    };
}

QList<QVariantMap> rows(int n)
{
    QList<QVariantMap> r;
    for (int i = 1; i <= n; ++i)
        r.append({{"Zone_ID", i}, {"Zn_Name", QString("Input %1").arg(i)}});
    return r;
}

struct GridCase {
    const char *name;
    int rows;
    bool shownWhole;
};

class GridRoom : public ::testing::TestWithParam<GridCase>
{
};

// On a page much smaller than the grid, every column is in view; a short
// table shows all its rows at the style's row height, a long one at least
// eight and takes the rest of the page.
TEST_P(GridRoom, EveryColumnAndTheRowsItPromises)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *grid = new ConfigGrid(&page);
    grid->setTableModel(new FixedTableModel(columns(), rows(GetParam().rows), grid));
    layout->addWidget(grid);
    layout->addStretch(1);
    page.resize(100, 100);
    page.show();
    QCoreApplication::processEvents();

    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    int columnsWidth = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        columnsWidth += grid->columnWidth(c);
    EXPECT_LE(columnsWidth, grid->viewport()->width());

    const int rowHeight = grid->rowHeight(0);
    const int styleRow = grid->verticalHeader()->fontMetrics().height()
                         + 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid->verticalHeader());
    EXPECT_GE(rowHeight, grid->fontMetrics().height());
    EXPECT_LE(rowHeight, std::max(styleRow, static_cast<QAbstractItemView *>(grid)->sizeHintForRow(0)));
    const int rowsShown = grid->viewport()->height() / rowHeight;
    if (GetParam().shownWhole) {
        EXPECT_EQ(rowsShown, GetParam().rows);
        EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    } else {
        EXPECT_GE(rowsShown, ConfigGrid::kRowsShownWhole);
        page.resize(page.width(), 2000);
        QCoreApplication::processEvents();
        EXPECT_GT(grid->viewport()->height() / rowHeight, ConfigGrid::kRowsShownWhole) << "it grows with its page";
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, GridRoom,
                         ::testing::Values(GridCase{"OneRow", 1, true}, GridCase{"Eight", 8, true},
                                           GridCase{"Forty", 40, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
