#pragma once
// How a blocking configuration write waits for the device's answer: the time
// source, the wait between two looks at the flags of ConfigExchange (it must
// let the byte handler see what arrives meanwhile), whether to give up, the
// progress bar and the log pane (the last three optional).
#include <QString>
#include <QtGlobal>

#include <functional>

namespace aviary {

struct WriteWaiting {
    std::function<qint64()> nowMs;
    std::function<void(int ms)> poll;
    std::function<bool()> stopped;
    std::function<void(int)> advance;
    std::function<void(const QString &)> log;
};

} // namespace aviary
