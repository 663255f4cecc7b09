// Every page of every model, and the Osprey zone dialog, in the main window
// at its first-start size on a 1366×768 screen (the offscreen platform is
// given that screen), in each language: no edit box narrower than its value
// or its typing limit needs, no label, caption, column title or cell cut
// short, grids at the style's row height showing their rows, and nothing
// that needs a sideways scroll bar.
#include "ConfigGrid.h"
#include "IsolatedSettings.h"
#include "PageWalk.h"
#include "RecordingModalUi.h"
#include "Settings.h"
#include "MainWindow.h"
#include "TypingLimit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cmath>

using namespace aviary;
using namespace aviary::test;

namespace {

// QLineEdit's own maximum length, which means "no limit".
constexpr int kNoLimit = 32767;

QString nameOf(const QWidget *w)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// Text is laid out in fractions of a pixel, and cut short by one too.
int textWidth(const QFont &font, const QString &text)
{
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The pixels of text a box shows between its frame, margins and cursor.
int textAreaOf(const QLineEdit *box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins text = box->textMargins();
    return contents.width() - 2 * 2 - text.left() - text.right() - 1;
}

// A widget that lives inside another control (a combo box's or spin box's
// editor, a grid's cell editor) is that control's business.
bool isPartOfAControl(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

void checkEditBox(const QLineEdit *box, QStringList &problems)
{
    const QFontMetrics metrics = box->fontMetrics();
    const int area = textAreaOf(box);
    const int value = textWidth(box->font(), box->displayText());
    if (area < value)
        problems << QStringLiteral("%1 shows %2 px of its value \"%3\" (%4 px)")
                        .arg(nameOf(box)).arg(area).arg(box->displayText()).arg(value);
    const int limit = typingLimit(box);
    if (limit > 0 && limit < kNoLimit && area < limit * metrics.averageCharWidth())
        problems << QStringLiteral("%1 shows %2 px, its %3 characters need %4 px")
                        .arg(nameOf(box)).arg(area).arg(limit).arg(limit * metrics.averageCharWidth());
}

void checkTexts(const QWidget *page, QStringList &problems)
{
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() || isPartOfAControl(label))
            continue;
        if (label->width() < label->sizeHint().width())
            problems << QStringLiteral("%1 \"%2\" is %3 px of %4").arg(nameOf(label), label->text())
                            .arg(label->width()).arg(label->sizeHint().width());
    }
    for (const QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty() || isPartOfAControl(button))
            continue;
        if (button->width() < button->sizeHint().width())
            problems << QStringLiteral("%1 \"%2\" is %3 px of %4").arg(nameOf(button), button->text())
                            .arg(button->width()).arg(button->sizeHint().width());
    }
    for (const QGroupBox *group : page->findChildren<QGroupBox *>()) {
        if (group->isVisible() && group->width() < group->minimumSizeHint().width())
            problems << QStringLiteral("%1 \"%2\" is %3 px of %4").arg(nameOf(group), group->title())
                            .arg(group->width()).arg(group->minimumSizeHint().width());
    }
    for (const QComboBox *combo : page->findChildren<QComboBox *>()) {
        if (combo->isVisible() && !isPartOfAControl(combo) && combo->width() < combo->sizeHint().width())
            problems << QStringLiteral("%1 is %2 px, its items need %3").arg(nameOf(combo))
                            .arg(combo->width()).arg(combo->sizeHint().width());
    }
    for (const QLineEdit *box : page->findChildren<QLineEdit *>())
        if (box->isVisible() && !isPartOfAControl(box))
            checkEditBox(box, problems);
}

// The pixels of text a cell of the column shows: the cell less its grid
// line and the text margins the item delegates keep on either side.
int cellTextArea(const QTableView *grid, int column)
{
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return grid->columnWidth(column) - (grid->showGrid() ? 1 : 0) - 2 * margin;
}


void checkGrid(const QWidget *page, const QTableView *grid, QStringList &problems)
{
    const QAbstractItemModel *model = grid->model();
    const QHeaderView *header = grid->horizontalHeader();
    const int headerMargin = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        const int titleWidth = textWidth(header->font(), title) + headerMargin;
        if (header->sectionSize(c) < titleWidth)
            problems << QStringLiteral("%1 column \"%2\" is %3 px, its title needs %4")
                            .arg(nameOf(grid), title).arg(header->sectionSize(c)).arg(titleWidth);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, c);
            if (index.data(Qt::CheckStateRole).isValid())
                continue; // a check box
            const QString text = index.data(Qt::DisplayRole).toString();
            const QVariant font = index.data(Qt::FontRole);
            const int needed = textWidth(font.isValid() ? font.value<QFont>() : grid->font(), text);
            if (cellTextArea(grid, c) < needed) {
                problems << QStringLiteral("%1 row %2 column \"%3\" shows %4 px of text, \"%5\" needs %6")
                                .arg(nameOf(grid)).arg(r + 1).arg(title).arg(cellTextArea(grid, c)).arg(text)
                                .arg(needed);
                break; // one cell per column says it
            }
        }
    }
    if (model->rowCount() == 0)
        return;
    // As high as the cells need, and no higher than the style's smallest
    // row (the font and the header margins) where the cells need less.
    const int cellsNeed = static_cast<const QAbstractItemView *>(grid)->sizeHintForRow(0);
    const int styleRow = grid->verticalHeader()->fontMetrics().height()
                         + 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid->verticalHeader());
    if (grid->rowHeight(0) < cellsNeed || grid->rowHeight(0) > std::max(cellsNeed, styleRow))
        problems << QStringLiteral("%1 rows are %2 px high; the cells need %3, the style's row is %4")
                        .arg(nameOf(grid)).arg(grid->rowHeight(0)).arg(cellsNeed).arg(styleRow);
    const int rowsShown = grid->viewport()->height() / std::max(grid->rowHeight(0), 1);
    if (rowsShown >= model->rowCount())
        return;
    if (model->rowCount() <= ConfigGrid::kRowsShownWhole)
        problems << QStringLiteral("%1 shows %2 of its %3 rows").arg(nameOf(grid)).arg(rowsShown).arg(model->rowCount());
    // A grid that scrolls takes the page's height.
    const int bottom = grid->mapTo(page, QPoint(0, grid->height())).y();
    const int pageBottom = page->contentsRect().bottom();
    if (pageBottom - bottom > 24)
        problems << QStringLiteral("%1 shows %2 of %3 rows and ends %4 px above its page's end")
                        .arg(nameOf(grid)).arg(rowsShown).arg(model->rowCount()).arg(pageBottom - bottom);
}

void checkTree(const QTreeView *tree, QStringList &problems)
{
    const int needed = static_cast<const QAbstractItemView *>(tree)->sizeHintForColumn(0);
    if (tree->columnWidth(0) < needed)
        problems << QStringLiteral("%1 is %2 px, its nodes need %3").arg(nameOf(tree)).arg(tree->columnWidth(0)).arg(needed);
}

// Scroll bars for sideways scrolling anywhere on the way from the window to the page, or in it.
void checkNoSidewaysScrolling(const QWidget *page, QStringList &problems)
{
    QList<const QAbstractScrollArea *> areas;
    for (const QWidget *w = page; w; w = w->parentWidget())
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w))
            areas << area;
    for (const QAbstractScrollArea *area : page->findChildren<QAbstractScrollArea *>())
        areas << area;
    for (const QAbstractScrollArea *area : areas)
        if (area->isVisible() && area->horizontalScrollBar()->isVisible())
            problems << QStringLiteral("%1 scrolls sideways (%2 px more)").arg(nameOf(area))
                            .arg(area->horizontalScrollBar()->maximum());
}

QStringList problemsOf(const ShownPage &shown)
{
    QStringList problems;
    checkNoSidewaysScrolling(shown.page, problems);
    checkTexts(shown.page, problems);
    for (const QTableView *grid : shown.page->findChildren<QTableView *>())
        if (grid->isVisible())
            checkGrid(shown.page, grid, problems);
    for (const QTreeView *tree : shown.picture->findChildren<QTreeView *>())
        if (tree->isVisible())
            checkTree(tree, problems);
    return problems;
}

class PageFitTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        useDataBesideTheTests();
        registerEveryModel();
        IsolatedSettings::setValue(QSettings::UserScope, setting::Language, QString::fromUtf8(GetParam()));
    }

    IsolatedSettings settings;
    RecordingModalUi ui;
};

TEST_P(PageFitTest, EveryPageFitsTheFirstStartWindow)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->size(), QSize(1366, 768)) << "the test runs on the screen of screen-1366x768.json";
    MainWindow main;
    int pages = 0;
    walkPages(main, [&](const ShownPage &shown) {
        ++pages;
        const QStringList problems = problemsOf(shown);
        EXPECT_TRUE(problems.isEmpty()) << shown.model.toStdString() << " / " << shown.title.toStdString() << ":\n  "
                                        << problems.join(QStringLiteral("\n  ")).toStdString();
    });
    // The empty window; Lark 5, Wren 3, Finchv2 3, Puffin 1, Plover 2, Stork 10,
    // Osprey 12 and the zone dialog: a walk that missed pages would prove little.
    EXPECT_EQ(pages, 38);
    EXPECT_LE(main.width(), screen->availableGeometry().width());
    EXPECT_LE(main.frameGeometry().height(), screen->availableGeometry().height());
}

INSTANTIATE_TEST_SUITE_P(Languages, PageFitTest, ::testing::Values("English", "Lietuvių"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return info.index == 0 ? std::string("English") : std::string("Lithuanian");
                         });

} // namespace
