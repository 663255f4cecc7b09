#pragma once
// How a blocking configuration write waits for the device's answer: the time
// source, the wait between two looks at the flags of ConfigExchange (it must
// let the byte handler see what arrives meanwhile), whether to give up, and
// the progress bar (both optional).
#include <QtGlobal>

#include <functional>

namespace aviary {

struct WriteWaiting {
    std::function<qint64()> nowMs;
    std::function<void(int ms)> poll;
    std::function<bool()> stopped;
    std::function<void(int)> advance;
};

} // namespace aviary
