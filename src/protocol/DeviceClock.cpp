#include "DeviceClock.h"

namespace aviary {

ClockRecord ClockRecord::fromLocalTime(const QDateTime &time)
{
    ClockRecord r;
    const QDateTime local = time.toLocalTime();
    if (!local.isValid()) {
        r.error = QStringLiteral("The computer's clock gives no valid date and time");
        return r;
    }
    const QDate date = local.date();
    const QTime clock = local.time();
    if (date.year() < kFirstYear || date.year() > kLastYear) {
        r.error = QStringLiteral("The device clock holds the years %1 to %2 only; the date %3 cannot be set")
                      .arg(kFirstYear)
                      .arg(kLastYear)
                      .arg(date.toString(Qt::ISODate));
        return r;
    }
    r.bytes = QByteArray(kSize, '\0');
    r.bytes[0] = char(date.year() - kFirstYear);
    r.bytes[1] = char(date.month());
    r.bytes[2] = char(date.day());
    r.bytes[3] = char(clock.hour());
    r.bytes[4] = char(clock.minute());
    r.bytes[5] = char(clock.second());
    return r;
}

QString ClockRecord::text(const QByteArray &record)
{
    const auto at = [&](int i) { return i < record.size() ? uint(uint8_t(record[i])) : 0u; };
    const auto two = [](uint n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1/%2/%3 %4:%5:%6").arg(two(at(0)), two(at(1)), two(at(2)), two(at(3)), two(at(4)), two(at(5)));
}

QByteArray clockcommand::set(const QByteArray &record) { return QByteArrayLiteral("\rSetTimer") + record; }

QByteArray clockcommand::get() { return QByteArrayLiteral("\rGetTimer"); }

} // namespace aviary
