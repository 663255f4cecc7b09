#pragma once
// Event codes of the report tables: a fixed number of characters 0..9 or
// A..F (nine in most models, three in some), all zeros by default.
#include <QChar>
#include <QString>

namespace aviary {

inline constexpr int kEventCodeLength = 9;

QString defaultEventCode(int length = kEventCodeLength);

// The key filter of code cells: only these characters may be typed.
bool isEventCodeChar(QChar c);

// The set-text rule: a text of exactly the code length is stored as it is,
// any other text stores the default code.
QString eventCodeSetText(const QString &text, int length = kEventCodeLength);

} // namespace aviary
