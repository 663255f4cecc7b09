#pragma once
// The send primitives over a byte line. SendBytes writes 16 bytes at a time
// and the remainder byte by byte through SendByte, reporting progress after
// each write. Subclasses supply the raw write; the serial port, the
// in-memory fake of the tests and anything else share these rules.
//
// A line with a rate keeps the time at which its last byte leaves it: a
// UART sends 10 bits per byte and no faster, whatever the system queued, so
// a device cannot have heard a byte before then.
#include "MsClock.h"
#include "Transport.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

namespace aviary {

class LineTransport : public Transport
{
public:
    static constexpr int kBlock = 16;
    static constexpr int kBitsPerByte = 10; // start bit, 8 data bits, stop bit

    void SendByte(uint8_t byte) override;
    void SendBytes(const uint8_t *data, int count) override;
    void WaitMs(int ms) override;
    uint32_t nowMs() override { return now(); }
    uint32_t sentByMs() override;
    unsigned sendFailures() const override { return failures_; }

    uint32_t now() { return clock_->now(); }
    bool TimeElapsed(uint32_t start, uint32_t ms) { return aviary::TimeElapsed(start, ms, clock_->now()); }

    // Called with the number of bytes after every successful write, on the
    // sending thread; the receiver moves it to the UI thread if needed.
    void setProgressCallback(std::function<void(int)> cb) { progress_ = std::move(cb); }
    // Called with the component's text when a write fails. The rest of that
    // SendBytes is not sent.
    void setErrorCallback(std::function<void(const QString &)> cb) { error_ = std::move(cb); }
    void setClock(MsClock *clock) { clock_ = clock ? clock : &MsClock::system(); }
    MsClock &clock() { return *clock_; }
    // Bits per second on the line; 0 (the default) for a line that has sent
    // a byte as soon as it is handed over.
    void setLineRate(int baud) { baud_ = baud; }
    int lineRate() const { return baud_; }

protected:
    // Hands all count bytes to the operating system before returning; false
    // (with errorText set) when that was not possible.
    virtual bool writeRaw(const uint8_t *data, int count, QString &errorText) = 0;
    // Bytes the system still holds for the line (a UART's output queue).
    virtual int queuedBytes() const { return 0; }

private:
    bool write(const uint8_t *data, int count);
    // Line time of count bytes taken up from now (when they were handed
    // over), or after what is still on the way.
    void occupyLine(int count, uint32_t now);
    int64_t byteNs() const { return baud_ > 0 ? int64_t(kBitsPerByte) * 1'000'000'000 / baud_ : 0; }

    std::function<void(int)> progress_;
    std::function<void(const QString &)> error_;
    MsClock *clock_ = &MsClock::system();
    std::atomic<int> baud_{0};
    std::atomic<unsigned> failures_{0};
    std::mutex lineMutex_; // the UI thread and a write thread both send
    uint32_t lineFreeAt_ = 0;     // when the last byte leaves the line, whole milliseconds
    int64_t lineFreeAtNs_ = 0;    // and the nanoseconds past them
    bool lineUsed_ = false;
};

} // namespace aviary
