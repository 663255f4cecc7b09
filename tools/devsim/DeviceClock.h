#pragma once
// The real-time clock of Heron3 and Osprey: kept as an offset from the host's
// local time, set and read as the 6-byte record year-2000, month, day, hour,
// minute, second (plain binary).
#include <QByteArray>
#include <QDateTime>

namespace aviary::devsim {

class DeviceClock
{
public:
    static constexpr int kRecordSize = 6;

    // False (and the clock unchanged) when the record is not a valid time.
    bool set(const QByteArray &record);
    QByteArray record() const;
    QDateTime now() const;

private:
    qint64 offsetMs_ = 0;
};

} // namespace aviary::devsim
