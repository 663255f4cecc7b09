#include "ConfigGrid.h"

#include "CheckBoxDelegate.h"
#include "CodeDelegate.h"
#include "FixedTableModel.h"
#include "IntegerDelegate.h"
#include "PickListDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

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
        setColumnWidth(c, width);
    }
}

void ConfigGrid::widenFor(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    for (int c = topLeft.column(); c <= bottomRight.column(); ++c) {
        if (isColumnHidden(c) || model_->column(c).kind == TableColumn::Kind::Boolean)
            continue;
        int width = columnWidth(c);
        for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
            width = std::max(width, cellWidth(c, model_->index(r, c).data().toString()));
        if (width > columnWidth(c))
            setColumnWidth(c, width);
    }
}

int ConfigGrid::cellWidth(int column, const QString &text) const
{
    ensurePolished();
    const QStyle *st = style();
    const QVariant font = model_->data(model_->index(0, column), Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : this->font());
    // The cell's text margins, as the item delegates lay text out, and the grid line.
    int width = metrics.horizontalAdvance(text) + 2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1)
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
