/*
 * Offers the bootloader on a Unix SOCK_SEQPACKET socket at path_ while the device is plugged in.
 * reset removes any stale socket file, binds and listens; accept takes one client, makes a fresh
 * UsbBootloader whose input reports go back over that client, and announces it. readReport passes
 * each received packet to it as one output report, and on the report that makes it reset,
 * transferEnded strips the block lengths, stores the firmware in DeviceState and unplugs after a
 * delay. unplug closes both sockets, removes the socket file and drops the bootloader, so each
 * reset starts afresh.
 */
#include "UsbSocket.h"

#include "DeviceState.h"
#include "Log.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace aviary::devsim {

namespace {

// The data bytes of every block received: the lengths (low byte first) left out.
QByteArray blockData(const QByteArray &received)
{
    QByteArray data;
    // Walks length-prefixed blocks until fewer than two bytes remain; mid keeps only what is
    // present of a block running past the end. For example 03 00 'a' 'b' 'c' 01 00 'd' gives
    // "abcd".
    for (qsizetype at = 0; at + 2 <= received.size();) {
        const int length = uint8_t(received[at]) | uint8_t(received[at + 1]) << 8;
        data += received.mid(at + 2, length);
        at += 2 + length;
    }
    return data;
}

// Once "RESET" has been read, the device restarts its application and leaves the bus.
constexpr int kLeaveAfterResetMs = 200;

} // namespace

UsbSocket::UsbSocket(const QString &path, int fileSize, DeviceState &state, QObject *parent)
    : QObject(parent), path_(path), fileSize_(fileSize), state_(state)
{
}

UsbSocket::~UsbSocket() { unplug(); }

void UsbSocket::reset()
{
    unplug();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(path_);
    // sun_path must keep a terminating zero from the zero-initialised address, so a path exactly
    // its size is refused too.
    if (path.size() >= qsizetype(sizeof address.sun_path)) {
        logLine(QStringLiteral("the USB socket path %1 is too long").arg(path_));
        return;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ::unlink(path.constData());
    // SEQPACKET keeps record boundaries, so each recv returns exactly one report the client sent.
    listening_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // errno comes from whichever call failed; unplug then closes the socket and removes the path.
    if (listening_ < 0 || ::bind(listening_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listening_, 1) != 0) {
        logLine(QStringLiteral("cannot offer the USB device at %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
        unplug();
        return;
    }
    listenNotifier_ = new QSocketNotifier(listening_, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, &UsbSocket::accept);
    logLine(QStringLiteral("reset: the USB bootloader is plugged in at %1").arg(path_));
}

void UsbSocket::unplug()
{
    // The notifiers go before their descriptors are closed, so none watches a closed descriptor.
    delete clientNotifier_;
    clientNotifier_ = nullptr;
    delete listenNotifier_;
    listenNotifier_ = nullptr;
    if (client_ >= 0)
        ::close(client_);
    if (listening_ >= 0) {
        ::close(listening_);
        ::unlink(QFile::encodeName(path_).constData());
    }
    client_ = listening_ = -1;
    // Dropping the bootloader discards any transfer in progress; the next accept makes a new one.
    bootloader_.reset();
}

void UsbSocket::accept()
{
    const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    // A second connection is closed at once and the first client keeps its bootloader.
    if (client_ >= 0) {
        ::close(fd); // one program at a time, as one device handle
        return;
    }
    client_ = fd;
    clientNotifier_ = new QSocketNotifier(client_, QSocketNotifier::Read, this);
    connect(clientNotifier_, &QSocketNotifier::activated, this, &UsbSocket::readReport);
    bootloader_ = std::make_unique<UsbBootloader>([this](const QByteArray &report) { send(report); }, fileSize_);
    logLine(QStringLiteral("the program opened the USB device"));
    bootloader_->announce();
}

void UsbSocket::readReport()
{
    // One byte more than a report; recv cuts a longer packet to this size, and outputReport judges
    // what arrives.
    char report[UsbBootloader::kReportSize + 1];
    const ssize_t n = ::recv(client_, report, sizeof report, 0);
    // Nothing to read yet; the notifier fires again when a packet arrives.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // Zero means the client closed; other errors end the connection the same way, and the
    // bootloader stays until the next accept replaces it.
    if (n <= 0) {
        logLine(QStringLiteral("the program closed the USB device"));
        delete clientNotifier_;
        clientNotifier_ = nullptr;
        ::close(client_);
        client_ = -1;
        return;
    }
    if (!bootloader_)
        return;
    // Comparing before and after makes transferEnded run only for the report that causes the
    // reset, not for later ones.
    const bool wasReset = bootloader_->reset();
    bootloader_->outputReport(QByteArray(report, int(n)));
    logVerbose(QStringLiteral("USB report of %1 byte(s); %2 block(s) so far").arg(n).arg(bootloader_->blocks()));
    if (!wasReset && bootloader_->reset())
        transferEnded();
}

void UsbSocket::send(const QByteArray &report)
{
    // MSG_NOSIGNAL turns a vanished client into an EPIPE error instead of a SIGPIPE; a failed or
    // short send is only logged.
    if (client_ >= 0 && ::send(client_, report.constData(), size_t(report.size()), MSG_NOSIGNAL) != report.size())
        logLine(QStringLiteral("a USB input report was not sent: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
}

void UsbSocket::transferEnded()
{
    const QByteArray firmware = blockData(bootloader_->received());
    logLine(QStringLiteral("USB firmware transfer ended: %1 block(s), %2 data byte(s); resetting")
                .arg(bootloader_->blocks())
                .arg(firmware.size()));
    state_.storeFirmware(firmware);
    // The timer belongs to this object, so it does not fire once the socket object is gone.
    QTimer::singleShot(kLeaveAfterResetMs, this, &UsbSocket::unplug);
}

} // namespace aviary::devsim
