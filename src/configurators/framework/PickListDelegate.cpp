/*
 * Pick-list cells are edited with an editable combo box. The box lists the column's items as shown
 * text and caps typing at the column's size. On writing back, the shown text is mapped to the held
 * text. A model that is not a FixedTableModel gets an empty box and no mapping.
 */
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
    // Typed text stays as the current text but never becomes a list item.
    editor->setInsertPolicy(QComboBox::NoInsert);
    editor->setFrame(false);
    editor->setFont(option.font);
    if (const auto *model = qobject_cast<const FixedTableModel *>(index.model())) {
        const TableColumn &column = model->column(index.column());
        for (const QString &item : column.items)
            editor->addItem(model->shownText(index.column(), item)); // in the language in use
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
    QString text = index.data(Qt::EditRole).toString();
    if (const auto *model = qobject_cast<const FixedTableModel *>(index.model()))
        text = model->shownText(index.column(), text);
    // The match ignores case; with no match the index is -1, and showWhole then writes the text
    // itself. It also raises the length limit to the text's length. For a size of 8, a stored
    // 12-character value shows whole, and each deletion lowers the limit toward 8.
    const int item = combo->findText(text, Qt::MatchFixedString);
    combo->setCurrentIndex(item);
    showWhole(combo->lineEdit(), text);
}

void PickListDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // An item chosen or typed as shown stands for the item it translates.
    QString text = combo->currentText();
    if (const auto *table = qobject_cast<const FixedTableModel *>(model))
        text = table->heldText(index.column(), text);
    // An unchanged cell causes no setData call.
    if (text != index.data(Qt::EditRole).toString())
        model->setData(index, text, Qt::EditRole);
}

} // namespace aviary
