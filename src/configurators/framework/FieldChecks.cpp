#include "FieldChecks.h"

#include <algorithm>

namespace aviary {

namespace {

bool isDecimalDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isUpperHexDigit(QChar c) { return isDecimalDigit(c) || (c >= u'A' && c <= u'F'); }

template <typename Keep>
QString keepOnly(const QString &text, Keep keep)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (keep(c))
            out.append(c);
    return out;
}

// Empty text becomes "0"; a decimal value at or above the limit becomes
// limit - 1. A text that is not a plain decimal number is left alone: the
// change check in front of these boxes only lets digits through, and
// nothing here should invent a value for text it does not understand.
QString clampDecimal(const QString &text, quint64 limit)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    for (QChar c : text)
        if (!isDecimalDigit(c))
            return text;
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
    if (!ok || value >= limit) // !ok here means too many digits for 64 bits
        return QString::number(limit - 1);
    return text;
}

// The device pings every multiple of 10 seconds, never every 0.
QString roundPingTime(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("10");
    if (text.size() > 9 || !std::all_of(text.begin(), text.end(), isDecimalDigit))
        return text;
    const qint64 rounded = (text.toLongLong() + 5) / 10 * 10;
    return QString::number(rounded == 0 ? 10 : rounded);
}

// The device pings at most every 2000 s and not more often than every 30 s.
QString pingInterval(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("30");
    if (text.size() > 9 || !std::all_of(text.begin(), text.end(), isDecimalDigit))
        return text;
    return QString::number(std::clamp(text.toLongLong(), 30LL, 2000LL));
}

} // namespace

QString applyChangeCheck(ChangeCheck check, const QString &text)
{
    switch (check) {
    case ChangeCheck::None:
        return text;
    case ChangeCheck::Decimal:
        return keepOnly(text, isDecimalDigit);
    case ChangeCheck::Hex:
        return keepOnly(text, isUpperHexDigit);
    }
    return text;
}

QString applyExitCheck(ExitCheck check, const QString &text)
{
    switch (check) {
    case ExitCheck::None:
        return text;
    case ExitCheck::Length:
        return text.isEmpty() ? QStringLiteral("0") : text;
    case ExitCheck::IpOctet:
        return clampDecimal(text, 256);
    case ExitCheck::Int9999:
        return clampDecimal(text, 10000);
    case ExitCheck::Word65535:
        return clampDecimal(text, 65536);
    case ExitCheck::Account:
        return text.size() == 4 ? text : QString::fromLatin1(kDefaultAccount);
    case ExitCheck::Password:
        return text.size() == 6 ? text : QString::fromLatin1(kDefaultPassword);
    case ExitCheck::PingTime:
        return roundPingTime(text);
    case ExitCheck::PingInterval:
        return pingInterval(text);
    }
    return text;
}

} // namespace aviary
