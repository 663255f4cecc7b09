#pragma once
// Writing all of a buffer to a non-blocking descriptor, the serial port's
// device file or a socket, waiting for room when the system's buffer is full.
#include <QString>

#include <cstddef>

namespace aviary {

struct DescriptorWrite {
    bool ok = true;
    bool timedOut = false; // no room came within the timeout
    int error = 0;         // the errno of the failure otherwise

    // The failure in words: "Write timed out on PORT", or the system's text.
    QString text(const QString &port) const;
    // The failure says the other end is gone (device unplugged, connection
    // dropped): the port is to be closed as one that went away.
    bool gone() const;
};

// A socket is sent to without SIGPIPE; a failure that poll() reports is
// the socket's pending error, or EIO for a device file.
DescriptorWrite writeAll(int fd, const char *data, std::size_t count, int timeoutMs, bool socket);

} // namespace aviary
