#pragma once
// Where an exchange sends its bytes: the serial port in the program, a
// pseudo-terminal in end-to-end tests, an in-memory fake in unit tests.
#include "MsClock.h"

#include <cstdint>
#include <optional>

namespace aviary {

class Transport
{
public:
    virtual ~Transport() = default;
    // Both return once the bytes have been handed to the operating system.
    virtual void SendByte(uint8_t byte) = 0;
    // Advances the progress window by the number of bytes sent.
    virtual void SendBytes(const uint8_t *data, int count) = 0;
    // Returns when at least ms milliseconds have passed.
    virtual void WaitMs(int ms) = 0;

    // The millisecond clock WaitMs waits on (it wraps as MsClock does).
    virtual uint32_t nowMs() = 0;
    // When, on that clock, the last byte handed over so far will have left
    // the line, not only its queue: a line sends no faster than its rate. A
    // line without a rate has sent a byte once it has been handed over.
    virtual uint32_t sentByMs() { return nowMs(); }
    // How long, besides the line time, bytes take to reach the device and
    // its answer to come back: nothing on a serial line; a serial server on
    // the network adds the network and its own turns on both ways.
    virtual int roundTripMs() const { return 0; }
    // Writes that failed so far (a line that went away, a full buffer).
    virtual unsigned sendFailures() const { return 0; }
    // When the line last went away under the program, if it has since it
    // was opened: bytes meant to leave it after that never did.
    virtual std::optional<uint32_t> lostAtMs() const { return std::nullopt; }
};

// Bytes handed over whole, the last of them due to leave the line at
// sentByMs: true once that time has come with the line still there.
inline bool reachedLine(Transport &transport, uint32_t sentByMs)
{
    const std::optional<uint32_t> lost = transport.lostAtMs();
    return AtOrAfter(transport.nowMs(), sentByMs) && (!lost || AtOrAfter(*lost, sentByMs));
}

} // namespace aviary
