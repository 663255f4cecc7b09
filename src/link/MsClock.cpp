#include "MsClock.h"

#include <chrono>
#include <thread>

namespace aviary {

namespace {

class SystemClock : public MsClock
{
public:
    uint32_t now() override { return uint32_t(sinceEpoch(std::chrono::steady_clock::now()).count()); }
    // Wakes when the reading turns to end, as a wait that kept reading would end.
    void idleUntil(uint32_t end) override
    {
        const std::chrono::milliseconds reading = sinceEpoch(std::chrono::steady_clock::now());
        const int32_t ahead = int32_t(end - uint32_t(reading.count()));
        if (ahead > 0)
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(reading + std::chrono::milliseconds(ahead)));
    }

private:
    static std::chrono::milliseconds sinceEpoch(std::chrono::steady_clock::time_point t)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
    }
};

} // namespace

MsClock &MsClock::system()
{
    static SystemClock clock;
    return clock;
}

void WaitMs(MsClock &clock, int ms)
{
    if (ms <= 0)
        return;
    // One sleep for the whole wait on the system clock; the loop is for a
    // clock that wakes early or moves by steps.
    const uint32_t start = clock.now();
    while (!TimeElapsed(start, uint32_t(ms), clock.now()))
        clock.idleUntil(start + uint32_t(ms));
}

} // namespace aviary
