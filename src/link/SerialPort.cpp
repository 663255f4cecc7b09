/*
 * Wraps a QSerialPort so that reading goes through Qt on the owning thread, while writes go to the
 * raw file descriptor under writeMutex_. open() configures the line and publishes the descriptor;
 * on failure it builds advice from the Qt error and an access() check. A vanished device is
 * noticed either by Qt's error signal or by a write that finds the device gone. Both paths record
 * the first loss time in lostAt_ and end in closeVanished(), which closes the port and emits
 * vanished().
 */
#include "SerialPort.h"

#include "DescriptorWrite.h"
#include "PortOpenHelp.h"

#include <QMetaObject>

#include <sys/ioctl.h>
#include <unistd.h>

namespace aviary {

SerialPort::SerialPort(QObject *parent)
    : QObject(parent)
{
    port_.setParent(this);
    setLineRate(kLineRate);
    connect(&port_, &QSerialPort::readyRead, this, &SerialPort::readyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialPort::onError);
}

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open(const QString &name)
{
    // Reopening always closes first, so fd_ never refers to a previous device.
    close();
    name_ = name;
    errorString_.clear();
    openHelp_.clear();
    port_.setPortName(name);
    port_.setBaudRate(QSerialPort::Baud115200);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        errorString_ = port_.errorString();
        // access() checks the device file's rights for the user, which lets
        // classifyPortOpenFailure tell Busy apart from PermissionDenied.
        const bool mayOpen = ::access(portDevicePath(name).toLocal8Bit().constData(), R_OK | W_OK) == 0;
        openHelp_ = portOpenHelp(classifyPortOpenFailure(port_.error(), mayOpen), name);
        port_.clearError();
        return false;
    }
    // Pseudo-terminals have no modem lines; the failure is harmless there.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    QMutexLocker lock(&writeMutex_);
    // fd_ is published only after a successful open and under the lock, so writeRaw on another
    // thread sees either -1 or a usable descriptor.
    fd_ = int(port_.handle());
    lostAt_.reset();
    return true;
}

QString SerialPort::openFailureText() const
{
    return openHelp_.isEmpty() ? errorString_ : errorString_ + QStringLiteral("\n\n") + openHelp_;
}

void SerialPort::close()
{
    {
        QMutexLocker lock(&writeMutex_);
        // fd_ is invalidated before port_.close(). A concurrent writeRaw holds the same lock, so
        // it cannot write to a descriptor that is being closed.
        fd_ = -1;
    }
    if (port_.isOpen())
        port_.close();
}

bool SerialPort::isOpen() const
{
    return port_.isOpen();
}

qint64 SerialPort::bytesAvailable() const
{
    return port_.isOpen() ? port_.bytesAvailable() : 0;
}

qint64 SerialPort::bytesWaiting() const
{
    int inSystem = 0;
    {
        QMutexLocker lock(&writeMutex_);
        // FIONREAD counts bytes the system holds that Qt has not read yet; a closed port or a
        // failed ioctl counts as 0.
        if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &inSystem) != 0)
            inSystem = 0;
    }
    return bytesAvailable() + inSystem;
}

QByteArray SerialPort::read(qint64 maxSize)
{
    return port_.isOpen() ? port_.read(maxSize) : QByteArray();
}

void SerialPort::onError(QSerialPort::SerialPortError error)
{
    // A device that vanished shows up as a resource error, or as a read
    // error that would repeat for as long as the port stays open.
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && port_.isOpen())
        closeVanished();
}

void SerialPort::closeVanished()
{
    if (!port_.isOpen())
        return;
    {
        QMutexLocker lock(&writeMutex_);
        // Only the first loss time is kept; later losses do not overwrite it until open() resets
        // it.
        if (!lostAt_)
            lostAt_ = now();
    }
    close();
    emit vanished();
}

bool SerialPort::writeRaw(const uint8_t *data, int count, QString &errorText)
{
    QMutexLocker lock(&writeMutex_);
    if (fd_ < 0) {
        errorText = tr("Serial port %1 is not open").arg(name_.isEmpty() ? tr("(none)") : name_);
        return false;
    }
    const DescriptorWrite result = writeAll(fd_, reinterpret_cast<const char *>(data), size_t(count), writeTimeoutMs_, false);
    if (result.ok)
        return true;
    errorText = result.text(name_);
    if (result.gone()) {
        if (!lostAt_)
            lostAt_ = now();
        // Close on the owner's thread, outside this lock.
        QMetaObject::invokeMethod(this, &SerialPort::closeVanished, Qt::QueuedConnection);
    }
    return false;
}

std::optional<uint32_t> SerialPort::lostAtMs() const
{
    QMutexLocker lock(&writeMutex_);
    return lostAt_;
}

int SerialPort::queuedBytes() const
{
    QMutexLocker lock(&writeMutex_);
    int queued = 0;
    // TIOCOUTQ gives the bytes still waiting in the system's output queue; a closed port or a
    // failed ioctl gives 0.
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

} // namespace aviary
