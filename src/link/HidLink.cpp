/*
 * Runs the HID link on two threads. The UI thread opens, closes, writes and polls the device list.
 * A reader thread blocks on input reports and posts each one back to the UI thread as a queued
 * call. The threads share only readerDevice_ and stop_, guarded by mutex_ and signalled through
 * changed_. setDevice() updates both the UI's device_ and the reader's copy, so every open and
 * close reaches the reader.
 */
#include "HidLink.h"

#include "ProgramText.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <vector>

namespace aviary {

namespace {

// How long one read waits; also the longest a stop waits for the reader.
constexpr int kReadTimeoutMs = 100;
// A payload count must fit its byte.
constexpr int kMaxReportLength = 2 + 255;

const ProgramText kUsbDeviceFound("UsbDeviceFound", "USB Device found");
const ProgramText kNoUsbDevice("NoUsbDeviceConnected", "no USB device %1:%2 is connected");
const ProgramText kReportNotTaken("UsbReportNotTaken", "the system did not take the output report");
const ProgramText kUsbDeviceRemoved("UsbDeviceRemoved", "USB Device removed");
const ProgramText kUsbDeviceRefused("UsbDeviceRefused", "USB Device found at %1, but this user may not open it: install %2 "
                                                        "(see README, \"Using a real device\")");

bool isOurs(const HidDeviceInfo &d)
{
    return d.vendorId == HidLink::kVendorId && d.productId == HidLink::kProductId;
}

std::vector<std::string> ourPaths(const std::vector<HidDeviceInfo> &all)
{
    std::vector<std::string> paths;
    for (const HidDeviceInfo &d : all)
        if (isOurs(d))
            paths.push_back(d.path);
    return paths;
}

} // namespace

HidLink::HidLink(HidBackend &backend, QObject *parent)
    : QObject(parent)
    , backend_(backend)
{
}

HidLink::~HidLink()
{
    {
        std::lock_guard lock(mutex_);
        // Setting stop_ under the mutex before notifying keeps the reader from missing the wake-up
        // between its check and its wait.
        stop_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable())
        reader_.join();
}

void HidLink::Start()
{
    OpenHidDevice();
    if (!reader_.joinable()) {
        reader_ = std::thread([this] { readerLoop(); });
        pthread_setname_np(reader_.native_handle(), "HIDrx");
    }
    if (!poll_) {
        poll_ = new QTimer(this);
        poll_->setInterval(kPollIntervalMs);
        connect(poll_, &QTimer::timeout, this, &HidLink::pollDevices);
        poll_->start();
    }
}

bool HidLink::OpenHidDevice()
{
    // Closing first drops any current device, so a call made while connected ends disconnected if
    // no device opens.
    CloseHidDevice();
    const std::vector<std::string> present = ourPaths(backend_.enumerate());
    for (const std::string &path : present) {
        HidBackend::Opened opened = backend_.open(path);
        if (opened.device) {
            refused_.erase(path);
            setDevice(std::move(opened.device), path);
            return true;
        }
        // insert().second is true only the first time a path is refused, so each refusal is logged
        // once.
        if (opened.error == HidBackend::OpenError::NoPermission && refused_.insert(path).second)
            text(kUsbDeviceRefused.arg(QString::fromStdString(path), QString::fromLatin1(kRuleFile)));
    }
    // A refusal is reported again only after the device has been unplugged.
    std::erase_if(refused_, [&](const std::string &p) {
        return std::find(present.begin(), present.end(), p) == present.end();
    });
    return false;
}

void HidLink::CloseHidDevice()
{
    setDevice(nullptr, {});
}

void HidLink::pollDevices()
{
    const std::vector<std::string> present = ourPaths(backend_.enumerate());
    if (connected() && std::find(present.begin(), present.end(), path_) == present.end()) {
        CloseHidDevice();
        text(kUsbDeviceRemoved);
    }
    if (connected())
        return;
    if (present.empty()) {
        refused_.clear();
        return;
    }
    if (OpenHidDevice())
        text(kUsbDeviceFound);
}

int HidLink::outputReportLength() const
{
    const int length = device_ ? device_->outputReportLength() : 0;
    // A length below 3 leaves no payload room after the identifier and count bytes, and one above
    // 257 would overflow the count byte. For example, a device reporting 0 uses 65, which gives 63
    // payload bytes per report.
    return length >= 3 && length <= kMaxReportLength ? length : kFallbackReportLength;
}

bool HidLink::WriteReports(const uint8_t *data, int count)
{
    if (!device_) {
        lastWriteError_ = kNoUsbDevice.text()
                              .arg(kVendorId, 4, 16, QLatin1Char('0'))
                              .arg(kProductId, 4, 16, QLatin1Char('0'));
        return false;
    }
    const std::shared_ptr<HidHandle> device = device_; // a callback may close the link
    const int length = outputReportLength();
    const int perReport = length - 2;
    std::vector<uint8_t> report(static_cast<size_t>(length));
    for (int at = 0; at < count;) {
        // With length 65, 130 bytes go out as reports of 63, 63 and 4 payload bytes.
        const int n = std::min(perReport, count - at);
        // Zeroing every time pads the last, shorter report with zeros rather than the previous
        // report's bytes.
        std::fill(report.begin(), report.end(), uint8_t(0));
        report[1] = uint8_t(n);
        std::memcpy(report.data() + 2, data + at, size_t(n));
        if (!device->write(report.data(), length)) {
            const std::string why = device->writeError();
            lastWriteError_ = why.empty() ? kReportNotTaken.text() : QString::fromStdString(why);
            return false;
        }
        at += n;
        if (WriteProgressCallback)
            WriteProgressCallback(n);
    }
    return true;
}

bool HidLink::WriteText(const QByteArray &text)
{
    return WriteReports(reinterpret_cast<const uint8_t *>(text.constData()), int(text.size()));
}

void HidLink::setDevice(std::shared_ptr<HidHandle> device, const std::string &path)
{
    // device_ is assigned only here, so the UI's view and the reader's copy agree once this
    // returns.
    device_ = device;
    path_ = path;
    {
        std::lock_guard lock(mutex_);
        // Handing the device over under the lock and then notifying wakes a reader that is waiting
        // for a device or for a new one.
        readerDevice_ = std::move(device);
    }
    changed_.notify_all();
}

void HidLink::readerLoop()
{
    uint8_t report[kInputReportSize];
    // failed is weak, so a closed device can be freed while it is still remembered as the one not
    // to read again.
    std::weak_ptr<HidHandle> failed;
    for (;;) {
        std::shared_ptr<HidHandle> device;
        {
            std::unique_lock lock(mutex_);
            // The reader sleeps while no device is set or only the failed one remains, so it never
            // spins on a dead device.
            changed_.wait(lock, [&] { return stop_ || (readerDevice_ && readerDevice_ != failed.lock()); });
            if (stop_)
                return;
            // The local shared_ptr keeps the handle alive through the read even if the UI thread
            // closes it meanwhile.
            device = readerDevice_;
        }
        int n = 0;
        try {
            n = device->read(report, kInputReportSize, kReadTimeoutMs);
        } catch (...) {
            // A failed read is not the end of the link; the next one may work.
        }
        if (n > 0) {
            // A full-size, zero-filled copy lets deliver() read byte 1 and the 63 payload bytes
            // even from a short report.
            QByteArray copy(kInputReportSize, '\0');
            std::memcpy(copy.data(), report, size_t(std::min(n, kInputReportSize)));
            QMetaObject::invokeMethod(this, [this, copy] { deliver(copy); }, Qt::QueuedConnection);
        } else if (n < 0) {
            // Not again on this device: it is closed on the UI thread.
            failed = device;
            // The failing handle is passed along so readFailed() can ignore it if the UI thread
            // has already moved on to another device.
            QMetaObject::invokeMethod(this, [this, device] { readFailed(device); }, Qt::QueuedConnection);
        }
    }
}

void HidLink::deliver(const QByteArray &report)
{
    if (DataCallback)
        DataCallback(reinterpret_cast<const uint8_t *>(report.constData()) + 2, int8_t(report[1]));
}

void HidLink::readFailed(const std::shared_ptr<HidHandle> &device)
{
    if (device != device_)
        return;
    // Unplugged, most likely; the next look at the device list opens it
    // again if it is still there.
    CloseHidDevice();
    text(kUsbDeviceRemoved);
}

void HidLink::text(const QString &line)
{
    if (TextCallback)
        TextCallback(line);
}

} // namespace aviary
