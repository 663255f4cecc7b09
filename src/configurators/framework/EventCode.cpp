/*
 * Builds all-zero default event codes, filters typed characters, and applies the exact-length rule
 * for stored text.
 */
#include "EventCode.h"

namespace aviary {

QString defaultEventCode(int length) { return QString(length, u'0'); }

// Only uppercase A..F pass, so a typed lowercase "a" is refused.
bool isEventCodeChar(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

QString eventCodeSetText(const QString &text, int length)
{
    // With length 9, a four-character text such as "12AB" stores "000000000".
    return text.size() == length ? text : defaultEventCode(length);
}

} // namespace aviary
