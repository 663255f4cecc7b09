/*
 * Opens a pseudo-terminal pair with posix_openpt, grants and unlocks it, then opens the slave by
 * name and keeps that descriptor. It sets the slave raw at 115200 baud and the master non-blocking
 * and close-on-exec. The two unread counts ask the kernel with FIONREAD on one side each and give
 * 0 when that side is closed or the query fails. hangUp closes both sides and resets them to -1,
 * so it is also what every failed step of open and the destructor rely on.
 */
#include "Pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace aviary::devsim {
namespace {

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

Pty::~Pty() { hangUp(); }

bool Pty::open(QString &error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        error = systemError("posix_openpt");
        return false;
    }
    // Either call failing gets the same message; hangUp closes the master so the object is closed
    // again.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = systemError("unlockpt");
        hangUp();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error = systemError("ptsname");
        hangUp();
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    // Keeping this descriptor means the program closing its own slave descriptor is not the last
    // close of the line.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = systemError("open slave");
        hangUp();
        return false;
    }
    // Raw both ways: no echo, no line editing, no CR/LF translation.
    termios tio {};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    ::tcsetattr(slave_, TCSANOW, &tio);

    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

// A count of pending input on the slave: bytes written into the master that no slave reader has
// taken yet.
int Pty::unreadBySlave() const
{
    int count = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &count) != 0)
        return 0;
    return count;
}

int Pty::unreadByMaster() const
{
    int count = 0;
    if (master_ < 0 || ::ioctl(master_, FIONREAD, &count) != 0)
        return 0;
    return count;
}

void Pty::dropUnread()
{
    // TCIFLUSH drops only the slave's input queue, the device's output; bytes the program sent are
    // kept.
    if (slave_ >= 0)
        ::tcflush(slave_, TCIFLUSH);
}

void Pty::hangUp()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    // Resetting both to -1 lets a later call, such as the destructor after an explicit hangUp,
    // close nothing twice.
    slave_ = master_ = -1;
}

} // namespace aviary::devsim
