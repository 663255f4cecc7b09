#include "MsClock.h"

#include <chrono>
#include <thread>

namespace aviary {

namespace {

class SystemClock : public MsClock
{
public:
    uint32_t now() override
    {
        using namespace std::chrono;
        return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void idle() override { std::this_thread::sleep_for(std::chrono::microseconds(200)); }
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
    const uint32_t start = clock.now();
    while (!TimeElapsed(start, uint32_t(ms), clock.now()))
        clock.idle();
}

} // namespace aviary
