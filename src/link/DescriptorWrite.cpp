/*
 * Pushes a whole buffer through a non-blocking descriptor with write() or send(), polling for room
 * on EAGAIN and turning any failure into a timeout flag or an errno that text() words and gone()
 * sorts.
 */
#include "DescriptorWrite.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace aviary {

namespace {

int pendingError(int fd, bool socket)
{
    // A device file has no pending-error query, so its poll failure becomes EIO.
    if (!socket)
        return EIO;
    int error = 0;
    socklen_t length = sizeof error;
    // When getsockopt fails or finds no error recorded, EPIPE is returned.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error ? error : EPIPE;
}

} // namespace

QString DescriptorWrite::text(const QString &port) const
{
    return timedOut ? QStringLiteral("Write timed out on %1").arg(port) : QString::fromLocal8Bit(std::strerror(error));
}

bool DescriptorWrite::gone() const
{
    switch (error) {
    case EIO: case ENXIO: case ENODEV: case EBADF: // a serial device
    case EPIPE: case ECONNRESET: case ENOTCONN: case ETIMEDOUT: case ECONNABORTED: // a connection
    case EHOSTUNREACH: case ENETUNREACH: case ENETDOWN:
        return true;
    default:
        return false;
    }
}

DescriptorWrite writeAll(int fd, const char *data, std::size_t count, int timeoutMs, bool socket)
{
    std::size_t done = 0;
    while (done < count) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure comes back as EPIPE
        // instead.
        const ssize_t n = socket ? ::send(fd, data + done, count - done, MSG_NOSIGNAL)
                                 : ::write(fd, data + done, count - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            const int ready = ::poll(&pfd, 1, timeoutMs);
            if (ready > 0 && !(pfd.revents & (POLLERR | POLLNVAL)))
                continue;
            if (ready == 0)
                return {false, true, 0};
            if (ready < 0 && errno == EINTR)
                continue;
            return {false, false, pendingError(fd, socket)};
        }
        // A write that takes zero bytes while data remains becomes EIO, so the loop cannot spin.
        return {false, false, n == 0 ? EIO : errno};
    }
    return {};
}

} // namespace aviary
