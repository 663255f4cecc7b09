#include "NetworkPort.h"

#include "DescriptorWrite.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <linux/sockios.h>
#include <sys/socket.h>

namespace aviary {

namespace {

// A dead server shows up on an idle connection after about 10 + 3 x 5 s of
// unanswered probes, and on a busy one once sent data has gone unacknowledged
// for 20 s.
constexpr int kKeepIdleS = 10;
constexpr int kKeepIntervalS = 5;
constexpr int kKeepProbes = 3;
constexpr unsigned kUnacknowledgedMs = 20000;

} // namespace

NetworkPort::NetworkPort(QObject *parent)
    : QObject(parent)
{
    socket_.setParent(this);
    connect(&socket_, &QTcpSocket::readyRead, this, &NetworkPort::onReadyRead);
    connect(&socket_, &QTcpSocket::disconnected, this, &NetworkPort::onDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &NetworkPort::onSocketError);
}

NetworkPort::~NetworkPort()
{
    close();
}

bool NetworkPort::open(const QString &name)
{
    close();
    name_ = name;
    errorString_.clear();
    triedToConnect_ = false;
    address_ = parseNetworkAddress(name, &errorString_);
    if (!address_)
        return false;

    triedToConnect_ = true;
    opening_ = true;
    socket_.connectToHost(address_->host, address_->port);
    if (!socket_.waitForConnected(connectTimeoutMs_)) {
        errorString_ = socket_.errorString();
        close();
        return false;
    }
    tuneSocket();
    const bool telnet = address_->scheme == NetworkAddress::Scheme::Rfc2217;
    {
        QMutexLocker lock(&writeMutex_);
        fd_ = int(socket_.socketDescriptor());
        telnetLine_ = telnet;
        lostAt_.reset();
    }
    if (telnet && !negotiateSettings()) {
        errorString_ = socket_.errorString();
        close();
        return false;
    }
    opening_ = false;
    open_ = true;
    // Whatever the device said while the settings were agreed.
    if (!received_.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] {
                if (open_ && !received_.isEmpty())
                    emit readyRead();
            },
            Qt::QueuedConnection);
    }
    return true;
}

void NetworkPort::tuneSocket()
{
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = int(socket_.socketDescriptor());
    const auto set = [fd](int level, int option, auto value) {
        ::setsockopt(fd, level, option, &value, sizeof value);
    };
    set(IPPROTO_TCP, TCP_KEEPIDLE, kKeepIdleS);
    set(IPPROTO_TCP, TCP_KEEPINTVL, kKeepIntervalS);
    set(IPPROTO_TCP, TCP_KEEPCNT, kKeepProbes);
    set(IPPROTO_TCP, TCP_USER_TIMEOUT, kUnacknowledgedMs);
}

bool NetworkPort::negotiateSettings()
{
    telnet_.emplace();
    const QByteArray opening = telnet_->opening();
    {
        QMutexLocker lock(&writeMutex_);
        QString error;
        if (!sendWire(opening.constData(), opening.size(), error))
            return false;
    }
    // The settings must reach the server before the first request does, or
    // the request would leave at whatever rate the line had before. They go
    // out as soon as the server agrees to the COM port option; TCP keeps
    // them ahead of the data, and a server sets its line as it reads them,
    // before it passes on what follows. Its answers are not waited for:
    // a server that leaves Nagle's algorithm on holds them back until it
    // sees an acknowledgement, which costs a delayed ACK's 40 ms.
    const QDeadlineTimer deadline(kSettingsTimeoutMs);
    while (!telnet_->settingsSent() && !telnet_->comPortRefused() && !deadline.hasExpired()) {
        if (!socket_.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    return socket_.state() == QAbstractSocket::ConnectedState;
}

void NetworkPort::close()
{
    {
        QMutexLocker lock(&writeMutex_);
        if (open_ && fd_ >= 0)
            finishSending();
        fd_ = -1;
        telnetLine_ = false;
    }
    drop();
}

void NetworkPort::finishSending()
{
    // Closing a serial port lets its output leave first; a connection does
    // the same: the bytes sent reach the server before it sees the end, and
    // the end is an orderly one, not the reset that unread input would draw
    // (a server may throw away what it had not passed on yet at a reset).
    const QDeadlineTimer deadline(kCloseDrainMs);
    int unacknowledged = 0;
    while (::ioctl(fd_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 && !deadline.hasExpired())
        QThread::msleep(1);
    char unread[4096];
    while (::recv(fd_, unread, sizeof unread, MSG_DONTWAIT) > 0) {
    }
    ::shutdown(fd_, SHUT_WR);
}

void NetworkPort::drop()
{
    {
        QMutexLocker lock(&writeMutex_);
        fd_ = -1;
        telnetLine_ = false;
    }
    open_ = false;
    opening_ = false;
    socket_.abort();
    received_.clear();
    telnet_.reset();
}

QByteArray NetworkPort::read(qint64 maxSize)
{
    const QByteArray bytes = received_.left(maxSize);
    received_.remove(0, bytes.size());
    return bytes;
}

void NetworkPort::takeFromSocket()
{
    const QByteArray wire = socket_.readAll();
    if (wire.isEmpty())
        return;
    if (!telnet_) {
        received_.append(wire);
        return;
    }
    QByteArray answers;
    received_.append(telnet_->receive(wire.constData(), wire.size(), answers));
    if (!answers.isEmpty()) {
        QMutexLocker lock(&writeMutex_);
        QString error; // a connection that failed shows up as such
        if (fd_ >= 0)
            sendWire(answers.constData(), answers.size(), error);
    }
}

void NetworkPort::onReadyRead()
{
    const qsizetype before = received_.size();
    takeFromSocket();
    if (!opening_ && open_ && received_.size() > before)
        emit readyRead();
}

void NetworkPort::onDisconnected()
{
    closeVanished();
}

void NetworkPort::onSocketError(QAbstractSocket::SocketError error)
{
    // A wait that ran out is no fault of the connection.
    if (error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::TemporaryError)
        return;
    closeVanished();
}

void NetworkPort::closeVanished()
{
    if (!open_)
        return;
    // The bytes that came before the end are the line's last words.
    const qsizetype before = received_.size();
    takeFromSocket();
    if (received_.size() > before)
        emit readyRead();
    if (!open_) // the reader closed the port meanwhile
        return;
    {
        QMutexLocker lock(&writeMutex_);
        if (!lostAt_)
            lostAt_ = now();
    }
    drop();
    emit vanished();
}

bool NetworkPort::writeRaw(const uint8_t *data, int count, QString &errorText)
{
    QMutexLocker lock(&writeMutex_);
    if (fd_ < 0) {
        errorText = tr("Network port %1 is not open").arg(name_.isEmpty() ? tr("(none)") : name_);
        return false;
    }
    if (!telnetLine_)
        return sendWire(reinterpret_cast<const char *>(data), count, errorText);
    const QByteArray wire = TelnetComPort::escape(data, count);
    return sendWire(wire.constData(), wire.size(), errorText);
}

bool NetworkPort::sendWire(const char *data, qsizetype count, QString &errorText)
{
    const DescriptorWrite result = writeAll(fd_, data, size_t(count), writeTimeoutMs_, true);
    if (result.ok)
        return true;
    errorText = result.text(name_);
    if (result.gone()) {
        if (!lostAt_)
            lostAt_ = now();
        // Close on the owner's thread, outside this lock.
        QMetaObject::invokeMethod(this, &NetworkPort::closeVanished, Qt::QueuedConnection);
    }
    return false;
}

qint64 NetworkPort::bytesWaiting() const
{
    int inSystem = 0;
    {
        QMutexLocker lock(&writeMutex_);
        if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &inSystem) != 0)
            inSystem = 0;
    }
    return received_.size() + socket_.bytesAvailable() + inSystem;
}

std::optional<uint32_t> NetworkPort::lostAtMs() const
{
    QMutexLocker lock(&writeMutex_);
    return lostAt_;
}

int NetworkPort::queuedBytes() const
{
    QMutexLocker lock(&writeMutex_);
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQNSD, &queued) != 0)
        return 0;
    // Telnet doubles 0xFF on the wire: at least half of what waits there is
    // the line's. Counting more would put the line's end after the device's
    // answer, which then looks early and is thrown away.
    return telnetLine_ ? queued / 2 : queued;
}

} // namespace aviary
