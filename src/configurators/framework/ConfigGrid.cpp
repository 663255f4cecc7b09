#include "ConfigGrid.h"

#include "CheckBoxDelegate.h"
#include "CodeDelegate.h"
#include "FixedTableModel.h"
#include "IntegerDelegate.h"
#include "PickListDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>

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
    resizeColumnsToContents();
    if (model->rowCount() > 0)
        setCurrentIndex(model->index(0, 0));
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

void ConfigGrid::fitColumn(const QString &field, const QString &widest)
{
    const int column = model_ ? model_->columnOf(field) : -1;
    if (column >= 0)
        setColumnWidth(column, std::max(columnWidth(column), fontMetrics().horizontalAdvance(widest) + 16));
}

} // namespace aviary
