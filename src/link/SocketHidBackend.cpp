/*
 * Implements the HID backend over Unix-domain sequenced-packet sockets kept in one folder.
 * enumerate() lists the socket files whose names parse as vendor and product identifiers. open()
 * connects to one of them and wraps the connection in a SocketHidHandle. The handle moves one
 * whole report per packet in each direction and closes its descriptor when it is destroyed.
 */
#include "SocketHidBackend.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace aviary {

namespace {

// The link's report form both ways: identifier byte and 64 data bytes.
constexpr int kReportLength = 65;

class SocketHidHandle : public HidHandle
{
public:
    explicit SocketHidHandle(int fd) : fd_(fd) {}
    ~SocketHidHandle() override { ::close(fd_); }

    // Waits up to timeoutMs for a packet; a timeout or an interrupted poll returns 0 (no data),
    // and a poll error returns -1. One recv takes one whole packet, so bytes beyond 65, or beyond
    // size when copying out, are dropped.
    int read(uint8_t *buffer, int size, int timeoutMs) override
    {
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeoutMs);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            return 0;
        if (ready < 0)
            return -1;
        uint8_t report[kReportLength];
        const ssize_t n = ::recv(fd_, report, sizeof report, 0);
        if (n <= 0)
            return n < 0 && errno == EINTR ? 0 : -1; // 0: the device went away
        const int copy = std::min(int(n), size);
        std::memcpy(buffer, report, size_t(copy));
        return copy;
    }

    bool write(const uint8_t *report, int size) override
    {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, so the failure shows up as -1
        // with errno set instead.
        const ssize_t n = ::send(fd_, report, size_t(size), MSG_NOSIGNAL);
        if (n == size)
            return true;
        // A short send also counts as failure, because a report must travel as one complete
        // packet.
        writeError_ = n < 0 ? std::strerror(errno) : "only part of the report was written";
        return false;
    }
    std::string writeError() const override { return writeError_; }
    int outputReportLength() const override { return kReportLength; }

private:
    int fd_;
    std::string writeError_;
};

bool endsWith(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::string SocketHidBackend::socketName(uint16_t vendorId, uint16_t productId)
{
    char name[32];
    // For example, vendor 0x1234 and product 0xabcd give "1234-abcd.hid": lowercase hex,
    // zero-padded to four digits.
    std::snprintf(name, sizeof name, "%04x-%04x%s", vendorId, productId, kSuffix);
    return name;
}

std::vector<HidDeviceInfo> SocketHidBackend::enumerate()
{
    std::vector<HidDeviceInfo> found;
    DIR *dir = ::opendir(folder_.c_str());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        unsigned vendor = 0;
        unsigned product = 0;
        // A name must end in the suffix and begin with two hex fields of up to four digits joined
        // by a hyphen; "." and ".." fail here.
        if (!endsWith(name, kSuffix) || std::sscanf(name.c_str(), "%4x-%4x", &vendor, &product) != 2)
            continue;
        const std::string path = folder_ + "/" + name;
        struct stat st {};
        // Only socket files count, so a regular file with a matching name is skipped.
        if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            found.push_back({path, uint16_t(vendor), uint16_t(product)});
    }
    ::closedir(dir);
    return found;
}

HidBackend::Opened SocketHidBackend::open(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, which the zeroed address supplies; a path that
    // would fill it entirely is refused.
    if (path.size() >= sizeof address.sun_path)
        return {nullptr, OpenError::Failed};
    std::memcpy(address.sun_path, path.c_str(), path.size());
    // SOCK_CLOEXEC keeps the descriptor from passing into child processes.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {nullptr, OpenError::Failed};
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // errno is read before close() can change it. EACCES means the socket exists but the user
        // may not connect to it.
        const bool denied = errno == EACCES;
        ::close(fd);
        return {nullptr, denied ? OpenError::NoPermission : OpenError::Failed};
    }
    return {std::make_shared<SocketHidHandle>(fd), OpenError::None};
}

} // namespace aviary
