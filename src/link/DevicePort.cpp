/*
 * Wraps a serial port and a network port behind one interface, choosing by the name given to
 * open() and forwarding every read, write and query to the chosen one. Both children's readyRead
 * and vanished come out as this object's own signals. Because kind_ starts as Serial, calls made
 * before any open() go to the serial port.
 */
#include "DevicePort.h"

#include "NetworkAddress.h"
#include "ProgramText.h"


namespace aviary {

namespace {
const ProgramText kCannotOpen("CannotOpen", "Cannot open %1: %2");
const ProgramText kCannotConnect("CannotConnect", "Cannot connect to %1: %2");
} // namespace

DevicePort::DevicePort(QObject *parent)
    : QObject(parent)
{
    setLineRate(SerialPort::kLineRate);
    // Making both members children of this object means moveToThread takes them along with it.
    serial_.setParent(this);
    network_.setParent(this);
    connect(&serial_, &SerialPort::readyRead, this, &DevicePort::readyRead);
    connect(&serial_, &SerialPort::vanished, this, &DevicePort::vanished);
    connect(&network_, &NetworkPort::readyRead, this, &DevicePort::readyRead);
    connect(&network_, &NetworkPort::vanished, this, &DevicePort::vanished);
}

DevicePort::~DevicePort()
{
    close();
}

bool DevicePort::open(const QString &name)
{
    // Closing first lets a reopen under another name switch kind. name_ is kept even when the open
    // fails, so openFailure() can name the port.
    close();
    name_ = name;
    if (isNetworkPortName(name)) {
        kind_ = Kind::Network;
        return network_.open(name);
    }
    kind_ = Kind::Serial;
    return serial_.open(name);
}

void DevicePort::close()
{
    // The server passes the bytes on at the line's rate and may throw away
    // what it still holds once the connection ends: let the last of them
    // leave its line first, as a serial port's close lets its output go.
    if (isNetwork() && network_.isOpen()) {
        // With the last byte due to leave the line at 1000 ms and now at 1010 ms, rest is 1000 +
        // 20 - 1010 = 10 ms.
        const int32_t rest = int32_t(sentByMs() + kServerPassOnMs - nowMs());
        WaitMs(rest);
    }
    serial_.close();
    network_.close();
}

bool DevicePort::isOpen() const
{
    return isNetwork() ? network_.isOpen() : serial_.isOpen();
}

DevicePort::OpenFailure DevicePort::openFailure() const
{
    if (!isNetwork())
        return {false, name_, serial_.openFailureText()};
    // A network name that failed before any connection attempt is reported as a failure to open
    // the name itself.
    if (!network_.triedToConnect())
        return {false, name_, network_.errorString()};
    // Only after a connection attempt is the server's HOST:PORT named, with connecting set so the
    // message reads "Cannot connect".
    return {true, network_.address()->hostAndPort(), network_.errorString()};
}

QString DevicePort::openFailureMessage() const
{
    const OpenFailure failure = openFailure();
    return (failure.connecting ? kCannotConnect : kCannotOpen).arg(failure.where, failure.reason);
}

qint64 DevicePort::bytesAvailable() const
{
    return isNetwork() ? network_.bytesAvailable() : serial_.bytesAvailable();
}

QByteArray DevicePort::read(qint64 maxSize)
{
    return isNetwork() ? network_.read(maxSize) : serial_.read(maxSize);
}

qint64 DevicePort::bytesWaiting() const
{
    return isNetwork() ? network_.bytesWaiting() : serial_.bytesWaiting();
}

std::optional<uint32_t> DevicePort::lostAtMs() const
{
    return isNetwork() ? network_.lostAtMs() : serial_.lostAtMs();
}

int DevicePort::queuedBytes() const
{
    return isNetwork() ? network_.queuedBytes() : serial_.queuedBytes();
}

void DevicePort::setWriteTimeoutMs(int ms)
{
    serial_.setWriteTimeoutMs(ms);
    // Both ports get the timeout, so it holds whichever kind the next open() chooses.
    network_.setWriteTimeoutMs(ms);
}

bool DevicePort::writeRaw(const uint8_t *data, int count, QString &errorText)
{
    return isNetwork() ? network_.writeRaw(data, count, errorText) : serial_.writeRaw(data, count, errorText);
}

} // namespace aviary
