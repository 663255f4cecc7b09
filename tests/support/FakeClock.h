#pragma once
// A millisecond clock for tests: time moves only when the test (or a wait)
// moves it, so waits take no real time and wraps can be staged.
#include "MsClock.h"

namespace aviary::test {

class FakeClock : public MsClock
{
public:
    explicit FakeClock(uint32_t start = 0, uint32_t stepPerRead = 0)
        : time(start)
        , step(stepPerRead)
    {
    }

    uint32_t now() override
    {
        const uint32_t t = time;
        time += step;
        ++reads;
        return t;
    }
    // A wait that idles moves time on by one millisecond, whatever is left.
    void idleUntil(uint32_t) override { time += 1; }

    uint32_t time;
    uint32_t step;
    int reads = 0;
};

} // namespace aviary::test
