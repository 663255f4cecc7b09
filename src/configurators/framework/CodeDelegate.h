#pragma once
// Event-code cells: the editor accepts only the characters 0..9 and A..F
// (every other typed character, Backspace included, is discarded) and the
// model stores the text only when it has the full length. Telephone-number
// cells (Digits) are edited the same way with the characters 0..9.
#include "EventCode.h"

#include <QStyledItemDelegate>

class QKeyEvent;

namespace aviary {

class CodeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// The key filter on its own, for any editor of a code: install it on the
// widget that receives the keys.
class CodeKeyFilter : public QObject
{
    Q_OBJECT
public:
    using Accepts = bool (*)(QChar);
    explicit CodeKeyFilter(QObject *parent = nullptr, Accepts accepts = isEventCodeChar, bool backspace = false)
        : QObject(parent), accepts_(accepts), backspace_(backspace)
    {
    }
    // True when the key event types a character that the cell may not hold.
    static bool rejects(const QKeyEvent *event, Accepts accepts = isEventCodeChar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Accepts accepts_;
    bool backspace_; // Backspace let through
};

} // namespace aviary
