#pragma once
// The device clock of the Heron3 and the Osprey: the 6-byte record both
// directions carry (year - 2000, month, day, hour, minute, second, plain
// binary), the two commands, and the text a reply is shown as. The byte
// machine (ConfigExchange) sends the commands and captures the reply; the
// window and aviary-cli build records and show replies with these.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace aviary {

struct ClockRecord {
    static constexpr int kSize = 6;
    static constexpr int kFirstYear = 2000;
    static constexpr int kLastYear = 2099;

    QByteArray bytes; // kSize bytes when built
    QString error;    // why there is no record
    bool ok() const { return error.isEmpty(); }

    // The record of a date and time as the local clock shows it. A year the
    // record cannot hold is refused, not wrapped into a byte.
    static ClockRecord fromLocalTime(const QDateTime &time);

    // "YY/MM/DD hh:mm:ss": each byte an unsigned decimal number of at least
    // two digits (7 -> "07", 200 -> "200").
    static QString text(const QByteArray &record);
    // The local date and time a record holds; invalid when it holds none
    // (a short record, a month 13).
    static QDateTime dateTime(const QByteArray &record);
};

namespace clockcommand {
QByteArray set(const QByteArray &record); // "\rSetTimer" + the record
QByteArray get();                         // "\rGetTimer"
} // namespace clockcommand

// Six bytes collected after a token, whatever their values ("MACSEND",
// "SystemTime"): an active flag, a count and the buffer.
class ReplyCapture
{
public:
    static constexpr int kSize = 6;

    void start()
    {
        active_ = true;
        count_ = 0;
    }
    bool active() const { return active_; }
    int count() const { return count_; }

    // Stores the byte while active; the sixth completes the capture and
    // gives the six bytes.
    std::optional<QByteArray> feed(uint8_t byte)
    {
        if (!active_)
            return std::nullopt;
        buffer_[count_++] = char(byte);
        if (count_ < kSize)
            return std::nullopt;
        active_ = false;
        return QByteArray(buffer_.data(), kSize);
    }

private:
    std::array<char, kSize> buffer_{};
    bool active_ = false;
    int count_ = 0;
};

} // namespace aviary
