#pragma once
// A pseudo-terminal pair for tests of the serial line: the program opens
// slavePath() as its port, the test plays the device on the master side.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace aviary::test {

class PtyPair
{
public:
    PtyPair()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            closeMaster();
            return;
        }
        if (const char *name = ::ptsname(master_))
            slave_ = QString::fromLocal8Bit(name);
        // Raw on the line discipline, so bytes pass unchanged both ways
        // even before the port configures it.
        termios tio{};
        const int fd = ::open(slave_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            if (::tcgetattr(fd, &tio) == 0) {
                ::cfmakeraw(&tio);
                ::tcsetattr(fd, TCSANOW, &tio);
            }
            ::close(fd);
        }
    }
    ~PtyPair() { closeMaster(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool ok() const { return master_ >= 0 && !slave_.isEmpty(); }
    QString slavePath() const { return slave_; }

    // The device's side.
    bool write(const QByteArray &bytes) const
    {
        return master_ >= 0 && ::write(master_, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Reads until count bytes have arrived or timeoutMs has passed.
    QByteArray read(int count, int timeoutMs = 2000) const
    {
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (master_ >= 0 && out.size() < count && timer.elapsed() < timeoutMs) {
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN))
                continue;
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0)
                out.append(buf, int(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
        }
        return out;
    }
    // Reads whatever arrives within timeoutMs.
    QByteArray readAll(int timeoutMs = 200) const { return read(1 << 30, timeoutMs); }

    // The device goes away.
    void closeMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    QString slave_;
};

} // namespace aviary::test
