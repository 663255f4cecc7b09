#include "FieldCheckBinding.h"

#include "TypingLimit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace aviary {

FieldCheckBinding::FieldCheckBinding(QLineEdit *edit, ChangeCheck change, ExitCheck exit)
    : QObject(edit), edit_(edit), change_(change), exit_(exit)
{
    setObjectName(QStringLiteral("fieldCheck"));
    if (change_ != ChangeCheck::None)
        connect(edit_, &QLineEdit::textChanged, this, &FieldCheckBinding::onTextChanged);
    if (exit_ != ExitCheck::None)
        edit_->installEventFilter(this);
}

FieldCheckBinding *FieldCheckBinding::bind(QLineEdit *edit, ChangeCheck change, ExitCheck exit)
{
    if (auto *old = of(edit))
        delete old;
    auto *binding = new FieldCheckBinding(edit, change, exit);
    // Text put in before the binding is held to the same rule.
    binding->onTextChanged(edit->text());
    return binding;
}

FieldCheckBinding *FieldCheckBinding::of(const QLineEdit *edit)
{
    return edit ? edit->findChild<FieldCheckBinding *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FieldCheckBinding::runExitCheck()
{
    // A box the user has not edited keeps what the program put there (a
    // value from the device may lie outside what the box lets one type).
    if (!edit_->isModified())
        return;
    // A repaired text may be longer than one can type (995 rounds to 1000).
    const QString repaired = applyExitCheck(exit_, edit_->text());
    if (repaired != edit_->text())
        showWhole(edit_, repaired);
}

bool FieldCheckBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            runExitCheck();
    }
    return QObject::eventFilter(watched, event);
}

void FieldCheckBinding::onTextChanged(const QString &text)
{
    const QString filtered = applyChangeCheck(change_, text);
    if (filtered == text)
        return;
    // Keep the cursor where the user was typing: it moves left by the
    // characters removed in front of it.
    const int cursor = edit_->cursorPosition();
    const int keptBeforeCursor = applyChangeCheck(change_, text.left(cursor)).size();
    const bool edited = edit_->isModified();
    edit_->setText(filtered);
    edit_->setModified(edited);
    edit_->setCursorPosition(keptBeforeCursor);
}

} // namespace aviary
