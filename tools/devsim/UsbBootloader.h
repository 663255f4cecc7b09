#pragma once
// The Finchv2's bootloader on the device side of a USB HID link, for tests
// that run the program's USB firmware update in-process behind a fake HID
// device (a pseudo-terminal cannot carry HID reports). It announces itself,
// starts on "CON", acknowledges each block once all its bytes are in and
// answers "RESET" after the last. Written from the report format, not from
// the program's sender.
#include <QByteArray>
#include <functional>

namespace aviary::devsim {

class UsbBootloader
{
public:
    static constexpr int kReportSize = 65; // identifier, payload count, 63 bytes
    static constexpr int kMaxPayload = 63;

    // sendInput hands one input report to the host; fileSize is how much
    // firmware the device takes before it resets.
    UsbBootloader(std::function<void(const QByteArray &)> sendInput, int fileSize);

    // The identification, as after a reset.
    void announce();
    // One output report as the host wrote it.
    void outputReport(const QByteArray &report);

    bool started() const { return started_; }
    int blocks() const { return blocks_; }
    QByteArray received() const { return received_; } // the bytes after "CON", lengths included
    bool reset() const { return reset_; }
    // A report whose count byte is beyond its payload room.
    int badReports() const { return badReports_; }

private:
    void say(const QByteArray &text);

    std::function<void(const QByteArray &)> sendInput_;
    int fileSize_;
    bool started_ = false;
    bool reset_ = false;
    int blocks_ = 0;
    int badReports_ = 0;
    QByteArray received_;
    QByteArray pending_; // bytes of the block being received
};

} // namespace aviary::devsim
