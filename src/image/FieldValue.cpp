/*
 * Gives a field value's text for messages: true or false for a check, decimal for a number, a text
 * in double quotes.
 */
#include "FieldValue.h"

namespace aviary {

QString toDisplayString(const FieldValue &v)
{
    if (const bool *b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (const int *i = std::get_if<int>(&v))
        return QString::number(*i);
    return QLatin1Char('"') + std::get<QString>(v) + QLatin1Char('"');
}

} // namespace aviary
