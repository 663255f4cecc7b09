#pragma once
// The send primitives over a byte line. SendBytes writes 16 bytes at a time
// and the remainder byte by byte through SendByte, reporting progress after
// each write. Subclasses supply the raw write; the serial port, the
// in-memory fake of the tests and anything else share these rules.
#include "MsClock.h"
#include "Transport.h"

#include <QString>
#include <functional>

namespace aviary {

class LineTransport : public Transport
{
public:
    static constexpr int kBlock = 16;

    void SendByte(uint8_t byte) override;
    void SendBytes(const uint8_t *data, int count) override;
    void WaitMs(int ms) override;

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

protected:
    // Hands all count bytes to the operating system before returning; false
    // (with errorText set) when that was not possible.
    virtual bool writeRaw(const uint8_t *data, int count, QString &errorText) = 0;

private:
    bool write(const uint8_t *data, int count);

    std::function<void(int)> progress_;
    std::function<void(const QString &)> error_;
    MsClock *clock_ = &MsClock::system();
};

} // namespace aviary
