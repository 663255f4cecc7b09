/*
 * Fits the standard integer editor to a FixedTableModel column: its range and unit suffix.
 */
#include "IntegerDelegate.h"

#include "FixedTableModel.h"

#include <QSpinBox>

namespace aviary {

QWidget *IntegerDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *spin = qobject_cast<QSpinBox *>(editor);
    const auto *model = qobject_cast<const FixedTableModel *>(index.model());
    // Other editors, or other models, are returned unchanged. A maximum of 0 or less keeps the
    // spin box's default range.
    if (spin && model) {
        const TableColumn &column = model->column(index.column());
        if (column.maximum > 0)
            spin->setRange(0, column.maximum);
        spin->setSuffix(column.suffix);
    }
    return editor;
}

} // namespace aviary
