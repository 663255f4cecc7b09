/*
 * Keeps the device clock as a millisecond offset from the host's local time: set() derives the
 * offset from a record, and now() and record() add it back, so the clock keeps running with the
 * host.
 */
#include "DeviceClock.h"

#include <algorithm>

namespace aviary::devsim {

bool DeviceClock::set(const QByteArray &record)
{
    if (record.size() != kRecordSize)
        return false;
    const auto at = [&](int i) { return int(uint8_t(record[i])); };
    const QDate date(2000 + at(0), at(1), at(2));
    const QTime time(at(3), at(4), at(5));
    // A year byte above 99 is refused; an impossible date such as 24, 2, 30 fails isValid, and
    // either way the offset is untouched.
    if (at(0) > 99 || !date.isValid() || !time.isValid())
        return false;
    const QDateTime target(date, time, Qt::LocalTime);
    offsetMs_ = QDateTime::currentDateTime().msecsTo(target);
    return true;
}

QDateTime DeviceClock::now() const
{
    return QDateTime::currentDateTime().addMSecs(offsetMs_);
}

QByteArray DeviceClock::record() const
{
    const QDateTime t = now();
    QByteArray r(kRecordSize, '\0');
    // Clamped so the year fits one byte: years before 2000 give 0.
    r[0] = char(std::clamp(t.date().year() - 2000, 0, 255));
    r[1] = char(t.date().month());
    r[2] = char(t.date().day());
    r[3] = char(t.time().hour());
    r[4] = char(t.time().minute());
    r[5] = char(t.time().second());
    return r;
}

} // namespace aviary::devsim
