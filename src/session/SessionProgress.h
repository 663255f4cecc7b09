#pragma once
// The one progress count of a session: whatever moves it (bytes handed to
// the line, the image bytes of a read, a write's steps, firmware blocks)
// moves it here, and the host hears of each change once.
#include "SessionReport.h"

#include <algorithm>

namespace aviary {

class SessionProgress
{
public:
    explicit SessionProgress(SessionReport &report) : report_(report) {}

    void start(ProgressKind kind, int maximum)
    {
        end();
        maximum_ = std::max(1, maximum);
        value_ = 0;
        active_ = true;
        report_.progressStarted(kind, maximum_);
    }
    void advance(int by) { setValue(value_ + by); }
    void setValue(int value)
    {
        if (!active_)
            return;
        const int clamped = std::clamp(value, 0, maximum_);
        if (clamped == value_)
            return;
        value_ = clamped;
        report_.progressMoved(value_);
    }
    void fill() { setValue(maximum_); }
    void end()
    {
        if (!active_)
            return;
        active_ = false;
        report_.progressEnded();
    }
    bool active() const { return active_; }
    int value() const { return value_; }

private:
    SessionReport &report_;
    bool active_ = false;
    int maximum_ = 1;
    int value_ = 0;
};

} // namespace aviary
