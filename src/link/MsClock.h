#pragma once
// The 32-bit millisecond clock of the send primitives and time-outs. The
// elapsed-time rule is the devices' own: after a wrap (now below start) the
// elapsed time is 0xFFFFFFFF - start + now.
#include <cstdint>

namespace aviary {

class MsClock
{
public:
    virtual ~MsClock() = default;
    virtual uint32_t now() = 0;
    // Called between two readings while waiting for the clock to read end:
    // the system clock sleeps until then. The calling thread does not
    // process events.
    virtual void idleUntil(uint32_t end) { (void)end; }

    // Milliseconds of the steady clock, truncated to 32 bits.
    static MsClock &system();
};

constexpr uint32_t ElapsedMs(uint32_t start, uint32_t now)
{
    return now >= start ? now - start : 0xFFFFFFFFu - start + now;
}

constexpr bool TimeElapsed(uint32_t start, uint32_t ms, uint32_t now)
{
    return ElapsedMs(start, now) >= ms;
}

// Two readings less than 24 days apart, either side of a wrap: true when a
// was taken at or after b.
constexpr bool AtOrAfter(uint32_t a, uint32_t b)
{
    return int32_t(a - b) >= 0;
}

// Returns when at least ms milliseconds have passed on clock.
void WaitMs(MsClock &clock, int ms);

} // namespace aviary
