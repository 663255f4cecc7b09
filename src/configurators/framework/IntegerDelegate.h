#pragma once
// Editable integer cells: a spin box within 0 and the column's maximum,
// with the column's unit after the number.
#include <QStyledItemDelegate>

namespace aviary {

class IntegerDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace aviary
