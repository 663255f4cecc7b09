/*
 * Adapts a DevicePort to SessionLine: the port's signals and callbacks are forwarded to the
 * installed hooks, and each is skipped while its hook is unset.
 */
#include "PortLine.h"

namespace aviary {

PortLine::PortLine(const QString &portName) : name_(portName)
{
    QObject::connect(&port_, &DevicePort::readyRead, [this] {
        if (hooks_.received)
            hooks_.received();
    });
    QObject::connect(&port_, &DevicePort::vanished, [this] {
        if (hooks_.lost)
            hooks_.lost();
    });
    port_.setProgressCallback([this](int bytes) {
        if (hooks_.sent)
            hooks_.sent(bytes);
    });
    port_.setErrorCallback([this](const QString &text) {
        if (hooks_.sendFailed)
            hooks_.sendFailed(text);
    });
}

// Closes the port on destruction, even if the session never closed it.
PortLine::~PortLine() { port_.close(); }

void PortLine::setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

// A closed port reads as empty instead of being read.
QByteArray PortLine::readAvailable() { return port_.isOpen() ? port_.read(port_.bytesAvailable()) : QByteArray(); }

} // namespace aviary
