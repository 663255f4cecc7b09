#pragma once
// Pick-list cells: the editor offers the column's items and also takes a
// typed text (at most the column's size), which the image stores as "not in
// the list".
#include <QStyledItemDelegate>

namespace aviary {

class PickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

} // namespace aviary
