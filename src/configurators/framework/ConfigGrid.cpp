#include "ConfigGrid.h"

#include "CheckBoxDelegate.h"
#include "CodeDelegate.h"
#include "FixedTableModel.h"
#include "IntegerDelegate.h"
#include "PickListDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace aviary {

ConfigGrid::ConfigGrid(QWidget *parent)
    : QTableView(parent), checkBoxes_(new CheckBoxDelegate(this)), codes_(new CodeDelegate(this)),
      pickLists_(new PickListDelegate(this)), integers_(new IntegerDelegate(this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // Tab leaves the grid for the next control, as everywhere else in the form.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsMovable(false);
    // Hidden or resized columns change the room the grid asks for.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { updateGeometry(); });
    // A secret cell opens its hidden editor on a single click.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (isMasked(index) && state() != QAbstractItemView::EditingState)
            edit(index);
    });
}

bool ConfigGrid::isMasked(const QModelIndex &index) const
{
    return model_ && index.isValid() && model_->column(index.column()).masked;
}

void ConfigGrid::setTableModel(FixedTableModel *model)
{
    model_ = model;
    setModel(model);
    for (int c = 0; c < model->columnCount(); ++c) {
        switch (model->column(c).kind) {
        case TableColumn::Kind::Boolean:
            setItemDelegateForColumn(c, checkBoxes_);
            break;
        case TableColumn::Kind::Code:
        case TableColumn::Kind::Digits:
            setItemDelegateForColumn(c, codes_);
            break;
        case TableColumn::Kind::PickList:
            setItemDelegateForColumn(c, pickLists_);
            break;
        case TableColumn::Kind::Integer:
            setItemDelegateForColumn(c, integers_);
            break;
        default:
            setItemDelegateForColumn(c, nullptr);
            break;
        }
    }
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation orientation) {
        if (orientation == Qt::Horizontal)
            fitColumns();
    });
    // A value shown later (read from a device or a file, or typed) widens its column.
    connect(model, &QAbstractItemModel::dataChanged, this, &ConfigGrid::widenFor);
    // A short table is shown whole and no higher; a long one grows with its page.
    setSizePolicy(QSizePolicy::Expanding,
                  model->rowCount() <= kRowsShownWhole ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    fitColumns();
    if (model->rowCount() > 0)
        setCurrentIndex(model->index(0, 0));
}

void ConfigGrid::fitColumns()
{
    if (!model_)
        return;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        int width = horizontalHeader()->sectionSizeHint(c);
        if (model_->column(c).kind == TableColumn::Kind::Boolean)
            width = std::max(width, sizeHintForColumn(c));
        for (const QString &text : model_->sizingTexts(c))
            width = std::max(width, cellWidth(c, text));
        // What may be typed into a text cell fits without widening the column.
        const TableColumn &spec = model_->column(c);
        if (!spec.readOnly && spec.size > 0
            && (spec.kind == TableColumn::Kind::Text || spec.kind == TableColumn::Kind::PickList))
            width = std::max(width, cellWidth(c, QString()) + spec.size * fontMetrics().averageCharWidth());
        setFittedWidth(c, width);
    }
    fitRows();
    updateGeometry();
}

void ConfigGrid::setFittedWidth(int column, int width)
{
    if (fittedWidths_.size() <= column)
        fittedWidths_.resize(column + 1);
    fittedWidths_[column] = width;
    setColumnWidth(column, width);
}

void ConfigGrid::fitRows()
{
    if (!model_ || model_->rowCount() == 0)
        return;
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int height = 0;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const QModelIndex index = model_->index(0, c);
        height = std::max(height, itemDelegateForIndex(index)->sizeHint(option, index).height());
    }
    if (showGrid())
        height += 1;
    // No lower than the style's own smallest row (the font and the header
    // margins), which also leaves a cell editor room.
    verticalHeader()->setMinimumSectionSize(-1);
    height = std::max(height, verticalHeader()->minimumSectionSize());
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

int ConfigGrid::heightFor(int rows) const
{
    int height = 2 * frameWidth();
    if (!horizontalHeader()->isHidden())
        height += horizontalHeader()->sizeHint().height();
    for (int r = 0; model_ && r < rows && r < model_->rowCount(); ++r)
        height += verticalHeader()->isSectionHidden(r) ? 0 : verticalHeader()->defaultSectionSize();
    return height;
}

int ConfigGrid::widthOfAllColumns() const
{
    int width = 2 * frameWidth();
    if (!model_)
        return width;
    // The fitted widths: the last column also stretches over what is left,
    // which is no room the grid needs.
    for (int c = 0; c < model_->columnCount(); ++c)
        if (!isColumnHidden(c))
            width += fittedWidths_.value(c);
    if (model_->rowCount() > kRowsShownWhole)
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return width;
}

QSize ConfigGrid::sizeHint() const
{
    if (!model_)
        return QTableView::sizeHint();
    return {widthOfAllColumns(), heightFor(model_->rowCount())};
}

QSize ConfigGrid::minimumSizeHint() const
{
    if (!model_)
        return QTableView::minimumSizeHint();
    return {widthOfAllColumns(), heightFor(std::min(int(model_->rowCount()), kRowsShownWhole))};
}

void ConfigGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitColumns();
}

void ConfigGrid::widenFor(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
        if (isColumnHidden(c) || model_->column(c).kind == TableColumn::Kind::Boolean)
            continue;
        int width = fittedWidths_.value(c);
        for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
            width = std::max(width, cellWidth(c, model_->index(r, c).data().toString()));
        if (width > fittedWidths_.value(c)) {
            setFittedWidth(c, width);
            updateGeometry();
        }
    }
}

int ConfigGrid::cellWidth(int column, const QString &text) const
{
    ensurePolished();
    const QStyle *st = style();
    const QVariant font = model_->data(model_->index(0, column), Qt::FontRole);
    // Fractional: the delegates lay text out so, and cut it short by a fraction too.
    const QFontMetricsF metrics(font.isValid() ? font.value<QFont>() : this->font());
    // The cell's text margins, as the item delegates lay text out, and the grid line.
    int width = int(std::ceil(metrics.horizontalAdvance(text)))
                + 2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1)
                + (showGrid() ? 1 : 0);
    // Pick lists and numbers are edited in a combo or spin box: room for its buttons.
    const TableColumn &spec = model_->column(column);
    if (!spec.readOnly && (spec.kind == TableColumn::Kind::PickList || spec.kind == TableColumn::Kind::Integer))
        width += st->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return width;
}

void ConfigGrid::commitOpenEditor() { closeOpenEditors(true); }

void ConfigGrid::discardOpenEditor() { closeOpenEditors(false); }

void ConfigGrid::closeOpenEditors(bool keepText)
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // Cell editors are children of the viewport; the focus may be elsewhere
    // (a menu) while one is open.
    const auto editors = viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *editor : editors) {
        if (editor->focusPolicy() != Qt::NoFocus) { // the editor, shown or on a hidden page
            if (keepText)
                commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

void ConfigGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    checkBoxes_->currentCellChanged();
    QTableView::currentChanged(current, previous);
}

void ConfigGrid::keyPressEvent(QKeyEvent *event)
{
    // Insert would append a record elsewhere; these tables have a fixed size.
    if (event->key() == Qt::Key_Insert) {
        event->accept();
        return;
    }
    // Typing on a secret cell opens its hidden editor; the key is not taken
    // as the first character, which would show on screen for a moment.
    if (isMasked(currentIndex()) && state() != QAbstractItemView::EditingState && !event->text().isEmpty() &&
        event->text().at(0).isPrint()) {
        edit(currentIndex());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace aviary
