#pragma once
// A TCP listener on 127.0.0.1 for tests of network ports: it plays a serial
// server with plain blocking sockets, so a test can script it on a thread of
// its own while the program's side blocks in open().
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace aviary::test {

class LoopbackListener
{
public:
    // backlog 0 with one connection waiting leaves a further one hanging in
    // its handshake, as a server that does not answer.
    explicit LoopbackListener(int backlog = 4)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd_, backlog) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            closeFd(fd_);
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener()
    {
        closeConnection();
        closeFd(fd_);
    }
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    bool ok() const { return fd_ >= 0; }
    quint16 port() const { return port_; }
    QString url(const char *scheme) const { return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port_); }

    // Takes the next connection; false when none came within ms.
    bool accept(int ms = 2000)
    {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        closeConnection();
        connection_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return connection_ >= 0;
    }
    bool send(const QByteArray &bytes) const
    {
        return connection_ >= 0
               && ::send(connection_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Reads until count bytes have come or ms have passed without any.
    QByteArray receive(qsizetype count, int ms = 2000) const
    {
        QByteArray got;
        while (connection_ >= 0 && got.size() < count) {
            pollfd p{connection_, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::recv(connection_, buffer, size_t(std::min<qsizetype>(count - got.size(), sizeof buffer)), 0);
            if (n <= 0)
                break;
            got.append(buffer, int(n));
        }
        return got;
    }
    // The program closed its end: the next read finds the end of the stream within ms.
    bool peerClosed(int ms = 2000) const
    {
        pollfd p{connection_, POLLIN, 0};
        char byte;
        return connection_ >= 0 && ::poll(&p, 1, ms) > 0 && ::recv(connection_, &byte, 1, MSG_PEEK) == 0;
    }
    void closeConnection() { closeFd(connection_); }

private:
    static void closeFd(int &fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int fd_ = -1;
    int connection_ = -1;
    quint16 port_ = 0;
};

} // namespace aviary::test
