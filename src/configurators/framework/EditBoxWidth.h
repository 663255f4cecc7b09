#pragma once
// How wide an edit box is: room for the text it can hold -- its typing
// limit in characters of the kind it takes (digits, hexadecimal digits, the
// password mark, any text), or the value it shows when that is wider. A
// fitted box follows its text, so a longer value shown later widens it; it
// does not stretch beyond what it can hold, so a row of short boxes stays
// compact.
class QLineEdit;
class QWidget;

namespace aviary {

// The pixels of text the box must be able to show whole.
int textRoomNeeded(const QLineEdit *box);

// The width of the box whose text area is textWidth pixels wide (frame,
// margins and the cursor included), as the box's style draws it.
int boxWidthFor(const QLineEdit *box, int textWidth);

// Fits the box now and whenever its text changes.
void fitEditBox(QLineEdit *box);

// Every edit box under root that a layout places (boxes placed by hand,
// such as titles over grid columns, keep the width they are given).
void fitEditBoxes(QWidget *root);

} // namespace aviary
