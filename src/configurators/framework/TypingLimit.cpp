#include "TypingLimit.h"

#include <QLineEdit>
#include <QVariant>

#include <algorithm>

namespace aviary {

namespace {

constexpr char kLimitProperty[] = "typingLimit";

void fitLimit(QLineEdit *edit, int textLength)
{
    const int limit = std::max(typingLimit(edit), textLength);
    if (edit->maxLength() == limit)
        return;
    // setMaxLength puts the text in again, which forgets the edit state.
    const bool modified = edit->isModified();
    const int cursor = edit->cursorPosition();
    edit->setMaxLength(limit);
    edit->setModified(modified);
    edit->setCursorPosition(cursor);
}

} // namespace

int typingLimit(const QLineEdit *edit)
{
    const QVariant limit = edit->property(kLimitProperty);
    return limit.isValid() ? limit.toInt() : edit->maxLength();
}

void setTypingLimit(QLineEdit *edit, int limit)
{
    const bool following = edit->property(kLimitProperty).isValid();
    edit->setProperty(kLimitProperty, limit);
    fitLimit(edit, int(edit->text().size()));
    if (!following) // a longer shown value gives way to the limit as the user edits it
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { fitLimit(edit, int(edit->text().size())); });
}

void showWhole(QLineEdit *edit, const QString &text)
{
    if (!edit->property(kLimitProperty).isValid())
        setTypingLimit(edit, edit->maxLength());
    fitLimit(edit, int(text.size()));
    edit->setText(text);
}

} // namespace aviary
