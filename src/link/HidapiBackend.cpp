// HidBackend on hidapi's hidraw driver.
#include "HidBackend.h"
#include "SocketHidBackend.h"

#include <QString>
#include <hidapi/hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace aviary {

namespace {

// hidapi 0.13 has no way to fetch the report descriptor, so the output
// report length is not known here; the link falls back to 65 bytes.
constexpr int kUnknownReportLength = 0;
// The link's input report form: identifier byte and 64 data bytes.
constexpr int kReportSize = 65;

// Two handles on one device: hidapi allows a read on one thread next to a
// write on another only loosely (both record their last error in the same
// handle), so the reader thread and the writer never share one.
class HidapiHandle : public HidHandle
{
public:
    HidapiHandle(hid_device *reader, hid_device *writer)
        : reader_(reader)
        , writer_(writer)
    {
    }
    ~HidapiHandle() override
    {
        hid_close(reader_);
        hid_close(writer_);
    }

    int read(uint8_t *buffer, int size, int timeoutMs) override
    {
        uint8_t report[kReportSize];
        const int n = hid_read_timeout(reader_, report, sizeof report, timeoutMs);
        if (n <= 0)
            return n < 0 ? -1 : 0;
        // hidraw leaves out the identifier byte of a device without numbered
        // reports: a full report is then one byte short, and its identifier is 0.
        int at = 0;
        if (n < kReportSize && size > 0)
            buffer[at++] = 0;
        const int copy = std::min(n, size - at);
        std::memcpy(buffer + at, report, size_t(copy));
        return at + copy;
    }

    bool write(const uint8_t *report, int size) override
    {
        const int written = hid_write(writer_, report, size_t(size));
        if (written == size)
            return true;
        const wchar_t *text = written < 0 ? hid_error(writer_) : nullptr;
        writeError_ = text ? QString::fromWCharArray(text).toStdString() : std::string("only part of the report was written");
        return false;
    }
    std::string writeError() const override { return writeError_; }

    int outputReportLength() const override { return kUnknownReportLength; }

private:
    hid_device *reader_;
    hid_device *writer_;
    std::string writeError_;
};

class HidapiBackend : public HidBackend
{
public:
    HidapiBackend() { ok_ = hid_init() == 0; }
    ~HidapiBackend() override
    {
        if (ok_)
            hid_exit();
    }

    std::vector<HidDeviceInfo> enumerate() override
    {
        std::vector<HidDeviceInfo> found;
        if (!ok_)
            return found;
        hid_device_info *list = hid_enumerate(0, 0);
        for (const hid_device_info *d = list; d; d = d->next)
            found.push_back({d->path ? d->path : "", d->vendor_id, d->product_id});
        hid_free_enumeration(list);
        return found;
    }

    Opened open(const std::string &path) override
    {
        if (!ok_)
            return {nullptr, OpenError::Failed};
        hid_device *reader = hid_open_path(path.c_str());
        hid_device *writer = reader ? hid_open_path(path.c_str()) : nullptr;
        if (reader && writer)
            return {std::make_shared<HidapiHandle>(reader, writer), OpenError::None};
        if (reader)
            hid_close(reader);
        // hidapi does not keep errno; ask the node itself.
        const bool denied = ::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
        return {nullptr, denied ? OpenError::NoPermission : OpenError::Failed};
    }

private:
    bool ok_ = false;
};

} // namespace

HidBackend &HidBackend::system()
{
    // Devices played over sockets by a test's simulator, when asked for.
    if (const char *folder = std::getenv(SocketHidBackend::kEnvironment); folder && *folder) {
        static SocketHidBackend sockets(folder);
        return sockets;
    }
    static HidapiBackend backend;
    return backend;
}

} // namespace aviary
