#include "CodeDelegate.h"

#include "EventCode.h"
#include "FixedTableModel.h"
#include "TypingLimit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace aviary {

namespace {

bool isDigitChar(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isCodeCharOrBackspace(QChar c) { return isEventCodeChar(c) || c == QChar(u'\b'); }
bool isDigitOrBackspace(QChar c) { return isDigitChar(c) || c == QChar(u'\b'); }

} // namespace

bool CodeKeyFilter::rejects(const QKeyEvent *event, Accepts accepts)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false; // cursor movement, Delete and the like are not typed characters
    for (QChar c : text)
        if (!accepts(c))
            return true;
    return false;
}

bool CodeKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Let the view have the keys that end editing.
        const bool ends = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                          key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (!ends && rejects(key, accepts_))
            return true;
    }
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton)
        return true; // no pasting of the selection either
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep paste and the like from bringing in other characters.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QWidget *CodeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    editor->setAcceptDrops(false);
    editor->setFont(option.font);
    CodeKeyFilter::Accepts accepts = isEventCodeChar;
    if (const auto *model = qobject_cast<const FixedTableModel *>(index.model())) {
        const TableColumn &column = model->column(index.column());
        setTypingLimit(editor, column.size > 0 ? column.size : 32767);
        if (column.kind == TableColumn::Kind::Digits)
            accepts = column.backspace ? isDigitOrBackspace : isDigitChar;
        else if (column.backspace)
            accepts = isCodeCharOrBackspace;
        if (column.masked)
            editor->setEchoMode(QLineEdit::Password); // never drawn in clear
    } else {
        setTypingLimit(editor, kEventCodeLength);
    }
    editor->installEventFilter(new CodeKeyFilter(editor, accepts));
    return editor;
}

void CodeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        showWhole(edit, index.data(Qt::EditRole).toString());
}

void CodeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // A cell left as it was keeps its value, even one the set-text rule
    // would not take; what was typed goes through that rule in the model.
    if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && edit->text() != index.data(Qt::EditRole).toString())
        model->setData(index, edit->text(), Qt::EditRole);
}

} // namespace aviary
