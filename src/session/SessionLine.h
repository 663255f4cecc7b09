#pragma once
// The line a device session runs on: a device port in the program and in
// aviary-cli, a scripted line in the tests. The session installs its hooks
// once and opens the line for each run.
#include "Transport.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace aviary {

class SessionLine
{
public:
    struct Hooks {
        std::function<void()> received;                  // bytes are waiting to be read
        std::function<void()> lost;                      // the line went away; it is closed already
        std::function<void(const QString &)> sendFailed; // the system's reason, raised inside a send
        std::function<void(int)> sent;                   // bytes handed to the system
    };

    virtual ~SessionLine() = default;

    virtual Transport &transport() = 0;
    virtual void setHooks(Hooks hooks) = 0;

    virtual bool open() = 0;
    // Why the last open() failed, as one sentence ("Cannot open NAME: REASON").
    virtual QString openFailure() const = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString name() const = 0;

    // What has arrived and not been read yet.
    virtual QByteArray readAvailable() = 0;
    // Nothing is waiting, the system's share included.
    virtual bool drained() const = 0;
};

} // namespace aviary
