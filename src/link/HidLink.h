#pragma once
// The USB HID link to a device 1234:2222: opened at start-up when present,
// read by a thread of its own whose input reports reach the UI thread, and
// written as a series of output reports. Arrival and removal are followed by
// looking at the device list once a second; only a 1234:2222 device counts,
// so plugging or unplugging a mouse changes nothing.
//
// Every member is used on the UI thread; the reader thread only reads.
#include "HidBackend.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class QTimer;

namespace aviary {

class HidLink : public QObject
{
    Q_OBJECT

public:
    static constexpr uint16_t kVendorId = 0x1234;
    static constexpr uint16_t kProductId = 0x2222;
    // Input report: byte 0 identifier, byte 1 payload length (signed), then up to 63 bytes.
    static constexpr int kInputReportSize = 65;
    // Output report length when the device does not tell its own.
    static constexpr int kFallbackReportLength = 65;
    static constexpr int kPollIntervalMs = 1000;
    // The rule file that gives the logged-in user access to the device.
    static constexpr const char *kRuleFile = "70-aviary-usb.rules";

    explicit HidLink(HidBackend &backend, QObject *parent = nullptr);
    ~HidLink() override;

    // Each text becomes a line of the log pane.
    std::function<void(const QString &)> TextCallback;
    // One input report: its payload (63 bytes from report byte 2) and its length byte.
    std::function<void(const uint8_t *, int8_t)> DataCallback;
    // The payload count of each output report written.
    std::function<void(int)> WriteProgressCallback;

    // Opens the device if present (silently), starts the reader thread and
    // the arrival and removal watch. Call once, after binding the callbacks.
    void Start();
    // Opens the first 1234:2222 device that can be opened. A device present
    // but closed to this user is reported once, naming the rule file.
    bool OpenHidDevice();
    void CloseHidDevice();
    bool connected() const { return device_ != nullptr; }

    // Writes count bytes as output reports of L - 2 payload bytes each (L the
    // output report length): byte 0 identifier 0, byte 1 the payload count,
    // the rest zero. Nothing is sent while disconnected; a failed report ends
    // the write. Returns whether every report was written.
    bool WriteReports(const uint8_t *data, int count);
    bool WriteText(const QByteArray &text);
    // Why the last write that returned false failed, in the system's words.
    QString lastWriteError() const { return lastWriteError_; }
    // The output report length in use.
    int outputReportLength() const;

    // One look at the device list: "USB Device removed" when the open
    // device has gone, "USB Device found" when one was opened. The timer
    // calls it once a second; tests call it directly.
    void pollDevices();

private:
    void readerLoop();
    void setDevice(std::shared_ptr<HidHandle> device, const std::string &path);
    void deliver(const QByteArray &report);
    void readFailed(const std::shared_ptr<HidHandle> &device);
    void text(const QString &line);

    HidBackend &backend_;
    std::shared_ptr<HidHandle> device_; // UI thread's view
    std::string path_;
    std::set<std::string> refused_; // present but closed to this user, already reported
    QString lastWriteError_;
    QTimer *poll_ = nullptr;

    // Shared with the reader thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<HidHandle> readerDevice_;
    bool stop_ = false;
    std::thread reader_;
};

} // namespace aviary
