#include "PickListDelegate.h"

#include "FixedTableModel.h"
#include "TypingLimit.h"

#include <QComboBox>
#include <QLineEdit>

namespace aviary {

QWidget *PickListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    auto *editor = new QComboBox(parent);
    editor->setEditable(true);
    editor->setInsertPolicy(QComboBox::NoInsert);
    editor->setFrame(false);
    editor->setFont(option.font);
    if (const auto *model = qobject_cast<const FixedTableModel *>(index.model())) {
        const TableColumn &column = model->column(index.column());
        editor->addItems(column.items);
        if (column.dropDownRows > 0)
            editor->setMaxVisibleItems(column.dropDownRows);
        if (column.size > 0)
            setTypingLimit(editor->lineEdit(), column.size);
    }
    return editor;
}

void PickListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString text = index.data(Qt::EditRole).toString();
    const int item = combo->findText(text, Qt::MatchFixedString);
    combo->setCurrentIndex(item);
    showWhole(combo->lineEdit(), text);
}

void PickListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->currentText() != index.data(Qt::EditRole).toString())
        model->setData(index, combo->currentText(), Qt::EditRole);
}

} // namespace aviary
