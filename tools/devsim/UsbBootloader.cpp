/*
 * Ignores every report until one whose payload is exactly "CON", answers "BOOT", then appends each
 * later payload to received_ and pending_. It peels complete length-prefixed blocks off pending_,
 * answering "ACK" for each until received_ reaches fileSize_, when it answers "RESET" and drops
 * every later report. Each answer travels in one 65-byte input report built by say.
 */
#include "UsbBootloader.h"

namespace aviary::devsim {

UsbBootloader::UsbBootloader(std::function<void(const QByteArray &)> sendInput, int fileSize)
    : sendInput_(std::move(sendInput)), fileSize_(fileSize)
{
}

void UsbBootloader::say(const QByteArray &text)
{
    // CR LF first, so the host's token recogniser starts a fresh run.
    const QByteArray payload = "\r\n" + text + "\r\n";
    QByteArray report(kReportSize, '\0');
    // Byte 0, the identifier, stays 0; byte 1 is the payload length, for example 7 for CR LF "ACK"
    // CR LF.
    report[1] = char(payload.size());
    report.replace(2, payload.size(), payload);
    sendInput_(report);
}

void UsbBootloader::announce() { say("Finchv2_boot_1v0"); }

void UsbBootloader::outputReport(const QByteArray &report)
{
    // A report under two bytes gets -1; a 65-byte report may carry up to 63 payload bytes, and 64
    // is refused.
    const int count = report.size() >= 2 ? uint8_t(report[1]) : -1;
    if (count < 0 || count > kMaxPayload || count > report.size() - 2) {
        ++badReports_;
        return;
    }
    const QByteArray payload = report.mid(2, count);
    if (!started_) {
        if (payload == "CON") {
            started_ = true;
            say("BOOT");
        }
        return;
    }
    if (reset_)
        return;
    received_ += payload;
    pending_ += payload;
    // A block: its length low byte first, then that many bytes.
    while (pending_.size() >= 2) {
        // For example 0x00 0x01 gives a length of 256, so the block is complete once 258 bytes are
        // pending.
        const int length = uint8_t(pending_[0]) | uint8_t(pending_[1]) << 8;
        if (pending_.size() < length + 2)
            break;
        pending_.remove(0, length + 2);
        ++blocks_;
        // received_ includes the length bytes, so the reset comes when prefixes plus data reach
        // fileSize_.
        if (received_.size() >= fileSize_) {
            reset_ = true;
            say("RESET");
            return;
        }
        say("ACK");
    }
}

} // namespace aviary::devsim
