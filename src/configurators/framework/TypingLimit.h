#pragma once
// A box's maximum length limits what the user types, never what the program
// shows: a value from a device, a file or the default configuration is shown
// whole, and the box takes its limit back as the user shortens the text.
// (QLineEdit::setText cuts a text to maxLength.)
class QLineEdit;
class QString;

namespace aviary {

// The number of characters the user may type into the box.
void setTypingLimit(QLineEdit *edit, int limit);
int typingLimit(const QLineEdit *edit);

// Puts the text into the box uncut, whatever its typing limit.
void showWhole(QLineEdit *edit, const QString &text);

} // namespace aviary
