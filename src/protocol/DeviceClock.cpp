/*
 * Builds and reads the six-byte device clock record and the two clock commands. fromLocalTime
 * converts a time to local time and checks it before packing year offset, month, day, hour, minute
 * and second, so a failed record carries an error text and no bytes. text and dateTime read a
 * received record back for display or as a QDateTime.
 */
#include "DeviceClock.h"

#include "ProgramText.h"

namespace aviary {

namespace {
const ProgramText kNoValidTime("ClockNoValidTime", "The computer's clock gives no valid date and time");
const ProgramText kYearOutOfRange("ClockYearOutOfRange",
                                  "The device clock holds the years %1 to %2 only; the date %3 cannot be set");
} // namespace

ClockRecord ClockRecord::fromLocalTime(const QDateTime &time)
{
    ClockRecord r;
    const QDateTime local = time.toLocalTime();
    if (!local.isValid()) {
        r.error = kNoValidTime;
        return r;
    }
    const QDate date = local.date();
    const QTime clock = local.time();
    // A year outside the range is refused rather than wrapped: 2105-03-01 gives an error naming
    // 2000, 2099 and the ISO date, and no bytes.
    if (date.year() < kFirstYear || date.year() > kLastYear) {
        r.error = kYearOutOfRange.text()
                      .arg(kFirstYear)
                      .arg(kLastYear)
                      .arg(date.toString(Qt::ISODate));
        return r;
    }
    r.bytes = QByteArray(kSize, '\0');
    // The range check above keeps this offset within 0 to 99; year 2024 is stored as byte 24.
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
    // Indexes past the end of a short record read as 0, so a truncated reply still shows six
    // fields ("00" for each missing one).
    const auto at = [&](int i) { return i < record.size() ? uint(uint8_t(record[i])) : 0u; };
    const auto two = [](uint n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1/%2/%3 %4:%5:%6").arg(two(at(0)), two(at(1)), two(at(2)), two(at(3)), two(at(4)), two(at(5)));
}

QDateTime ClockRecord::dateTime(const QByteArray &record)
{
    // Unlike text(), any size other than six gives an invalid QDateTime.
    if (record.size() != kSize)
        return {};
    const auto at = [&](int i) { return int(uint8_t(record[i])); };
    const QDate date(kFirstYear + at(0), at(1), at(2));
    const QTime time(at(3), at(4), at(5));
    // QDate and QTime reject out-of-range fields such as month 13 or hour 25, so such a record
    // gives an invalid QDateTime.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// The record follows the command text directly, with no separator.
QByteArray clockcommand::set(const QByteArray &record) { return QByteArrayLiteral("\rSetTimer") + record; }

QByteArray clockcommand::get() { return QByteArrayLiteral("\rGetTimer"); }

} // namespace aviary
