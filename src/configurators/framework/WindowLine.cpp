#include "WindowLine.h"

#include "ConfiguratorHost.h"

#include <utility>

namespace aviary {

Transport &WindowLine::transport() { return host_.transport(); }

QString WindowLine::name() const { return host_.portName(); }

bool WindowLine::open()
{
    received_.clear();
    // The closing of the run before would otherwise close the port under this one.
    host_.stopPortCloseTimer();
    open_ = held_ = host_.tryPortOn();
    return open_;
}

void WindowLine::close()
{
    open_ = false;
    received_.clear();
    if (!std::exchange(held_, false))
        return;
    // Closed now, as a read that failed always closed it; among received
    // bytes being handled the main window's closing timer waits for them.
    if (host_.handlingReceived())
        host_.startPortCloseTimer();
    else
        host_.portOff();
}

QByteArray WindowLine::readAvailable() { return std::exchange(received_, {}); }

bool WindowLine::take(uint8_t byte)
{
    if (!open_)
        return false;
    received_.append(char(byte));
    if (hooks_.received)
        hooks_.received();
    return true;
}

void WindowLine::lose()
{
    if (!std::exchange(open_, false))
        return;
    received_.clear();
    if (hooks_.lost)
        hooks_.lost();
}

} // namespace aviary
