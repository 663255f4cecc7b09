#pragma once
// What the USB link needs from the system's HID layer: the list of present
// devices and an open device to read input reports from and write output
// reports to. The program uses hidapi (HidBackend::system()); tests use a fake.
//
// Reports travel in one form whatever the platform: byte 0 the report
// identifier (0 for a device without numbered reports), then the report's
// data. A read returns that form, a write takes it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace aviary {

struct HidDeviceInfo
{
    std::string path; // what open() takes, e.g. "/dev/hidraw3"
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// An open device.
class HidHandle
{
public:
    virtual ~HidHandle() = default;
    // Waits up to timeoutMs for one input report and copies at most size
    // bytes of it into buffer. Returns the byte count, 0 when none came in
    // time, -1 when the device failed (e.g. it was unplugged).
    // Called on the reader thread only, while write() may run on another.
    virtual int read(uint8_t *buffer, int size, int timeoutMs) = 0;
    // Writes one output report; true when the system took all of it.
    virtual bool write(const uint8_t *report, int size) = 0;
    // The system's words for the last failed write; empty when it has none.
    virtual std::string writeError() const { return {}; }
    // Length of an output report including the identifier byte; 0 when the
    // device does not say.
    virtual int outputReportLength() const = 0;
};

class HidBackend
{
public:
    enum class OpenError { None, NoPermission, Failed };
    struct Opened
    {
        std::shared_ptr<HidHandle> device; // null on failure
        OpenError error = OpenError::None;
    };

    virtual ~HidBackend() = default;
    // Every HID device present, in the system's order.
    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    virtual Opened open(const std::string &path) = 0;

    // hidapi on the hidraw driver.
    static HidBackend &system();
};

} // namespace aviary
