/*
 * Sends a loaded firmware file to a bootloader block by block, either over the serial transport
 * or, once useUsb is called, as reports over a USB line. The file is a chain of blocks, each a
 * two-byte length followed by that many data bytes. load arms the shared ExchangeState with the
 * file plus a spare zero byte. identified answers the bootloader, bootStarted resets the counters
 * and marks the update running, acknowledged releases the next block, and step sends it. Every
 * ending passes through end, which frees the file, bumps generation_ and reports the reason; fail
 * adds the failure log lines and message box.
 */
#include "FirmwareSender.h"

#include "AtomicFile.h"
#include "ProgramText.h"

namespace aviary {
namespace {

const ProgramText kPleaseWait("FirmwarePleaseWait", "Please wait...");
const ProgramText kProceeding("FirmwareProceeding", "Updating firmware is proceed...");
const ProgramText kUpdateFailure("UpdateFailure", "Update failure");
const ProgramText kFileTooLarge("FirmwareFileTooLarge", "The firmware file is larger than %1");
const ProgramText kFileHaveBeenLoaded("FirmwareFileHaveBeenLoaded", "Firmware file have been loaded");
const ProgramText kFileHasBeenLoaded("FirmwareFileHasBeenLoaded", "Firmware file has been loaded");
const ProgramText kConnectAndReset("FirmwareConnectAndReset", "Please connect and reset your hardware...");
const ProgramText kConnectAndResetLog("FirmwareConnectAndResetLog", "Please connect and reset your hardware");
const ProgramText kHardwareConnected("HardwareConnected", "Hardware is connected");
const ProgramText kUpdateSuccessful("UpdateSuccessful", "Update successful");
const ProgramText kUpdateSuccessfulReset("UpdateSuccessfulReset", "Update successful. Reset module to continue...");
const ProgramText kFileHasBeenSent("FirmwareFileHasBeenSent", "Firmware file has been sent");
const ProgramText kUpdatingTimeout("UpdatingTimeout", "Updating Timeout");
const ProgramText kBlockPastEnd("FirmwareBlockPastEnd", "Update file is damaged, a block runs past the end of the file...");
const ProgramText kBlocksDoNotFit("FirmwareBlocksDoNotFit", "Update file is damaged, its blocks do not fit the file...");
const ProgramText kFileIsClosing("FirmwareFileIsClosing", "Firmware file is closing");
const ProgramText kResetBeforeWholeFile("FirmwareResetBeforeWholeFile",
                                        "The device reset after %1 of the %2 bytes of the file had been sent");
const ProgramText kUsbDidNotTake("FirmwareUsbDidNotTake", "The USB device did not take %1: %2");
const ProgramText kUsbReportNotWritten("FirmwareUsbReportNotWritten", "the report could not be written");
const ProgramText kUsbFirmwareBlock("FirmwareUsbBlock", "a firmware block");

} // namespace

QString FirmwareSender::usbResetPrompt() { return kConnectAndReset; }

FirmwareSender::FirmwareSender(ExchangeState &state, Transport &transport, ExchangeObserver &observer,
                               LengthOrder order)
    : state_(state), transport_(transport), observer_(observer), order_(order)
{
}

// Once a line is set, step, identified, acknowledged and deviceReset follow the USB path.
void FirmwareSender::useUsb(UsbLine line) { usb_ = std::move(line); }

std::optional<QByteArray> FirmwareSender::readFile(const QString &path, QString *error)
{
    // readFileWithin caps the read at kMaxFileBytes; on failure it fills error and nothing is
    // returned.
    QByteArray data;
    if (!readFileWithin(path, kMaxFileBytes, &data, error))
        return std::nullopt;
    return data;
}

void FirmwareSender::load(const QByteArray &file)
{
    // Loading while another file is armed ends that update as Cancelled first.
    if (state_.FirmwareLoaded)
        end(FirmwareEnd::Cancelled);
    // The old update has already ended by here, so an oversized file leaves nothing loaded.
    if (file.size() > kMaxFileBytes) {
        observer_.logLine(kFileTooLarge.arg(byteLimitText(kMaxFileBytes)));
        return;
    }
    // A step still inside a send compares this counter, so it will not touch the new update's
    // counters.
    ++generation_;
    state_.FirmwareData = file;
    state_.FirmwareData.append('\0'); // the spare byte sent after the last block
    // The remaining count covers the file only, not the spare byte. Cursor plus remaining
    // therefore equals the file size, the check that step applies.
    state_.FirmwareRemaining = int(file.size());
    state_.FirmwareCursor = 0;
    state_.FirmwareSent = 0;
    state_.FirmwareRunning = false;
    state_.FirmwareReady = false;
    closed_ = false;
    // With the last answer forgotten, the first identification of this file is always answered.
    answeredToken_.clear();
    answeredAt_.reset();
    state_.FirmwareLoaded = true;
    if (usb_) {
        // The owner starts the thread, empties the receive ring and only
        // then shows usbResetPrompt(): the clock runs from here.
        usbStep_ = UsbStep::Idle;
        usbProgressAt_ = usb_->nowMs();
        observer_.logLine(kFileHaveBeenLoaded);
        return;
    }
    observer_.logLine(kFileHasBeenLoaded);
    observer_.logLine(kConnectAndResetLog);
}

int FirmwareSender::progressMaximum() const
{
    // The spare byte is taken off and 10 added: a 5000-byte file is held as 5001 bytes and gives
    // 5010. With nothing loaded the bar runs to 100.
    return state_.FirmwareLoaded ? int(state_.FirmwareData.size()) - 1 + 10 : 100;
}

void FirmwareSender::identified(const QByteArray &token)
{
    // The USB bootloader gets "CON" from the next stepUsb instead of an 'A'.
    if (usb_) {
        usbStep_ = UsbStep::Connect; // "CON" goes out at the next step, if armed
        return;
    }
    if (!state_.FirmwareLoaded)
        return;
    // Uses the earliest time the bytes can have arrived, when the transport gives one, so bytes
    // that waited in a buffer are not taken as heard late.
    const uint32_t heardFrom = state_.HeardNotBeforeMs.value_or(transport_.nowMs());
    // The same non-empty token heard again before kRepeatHoldoffMs plus one round trip after the
    // last 'A' is treated as the same announcement and not answered twice. A different or empty
    // token is answered.
    if (!token.isEmpty() && token == answeredToken_ && answeredAt_
        && !AtOrAfter(heardFrom, *answeredAt_ + kRepeatHoldoffMs + transport_.roundTripMs()))
        return;
    transport_.SendByte('A');
    answeredToken_ = token;
    // The holdoff runs from the moment the 'A' is sent.
    answeredAt_ = transport_.nowMs();
}

void FirmwareSender::bootStarted()
{
    if (usb_)
        observer_.logLine(kHardwareConnected);
    observer_.logLine(kPleaseWait);
    observer_.logLine(kProceeding);
    state_.FirmwareSent = 0;
    state_.FirmwareRunning = true;
    state_.FirmwareReady = true;
    state_.FirmwareCursor = 0;
    // A bootloader that starts over gets the whole file again.
    state_.FirmwareRemaining = state_.FirmwareLoaded ? int(state_.FirmwareData.size()) - 1 : 0;
    // Only stepUsb reads this, so the USB line sends its first block at the next step.
    usbStep_ = UsbStep::SendBlock;
}

void FirmwareSender::acknowledged()
{
    // The serial step waits for this flag, which it clears after each block.
    state_.FirmwareReady = true;
    if (usb_) {
        usbStep_ = UsbStep::SendBlock;
        // Each ACK restarts the silence timeout checked by usbTimedOut.
        usbProgressAt_ = usb_->nowMs();
    }
}

void FirmwareSender::refused(const QString &reasonLine)
{
    // The state is cleared before the modal message opens, so a nested event loop finds no update
    // running.
    end(FirmwareEnd::Refused);
    fail(reasonLine);
}

void FirmwareSender::lineLost(const QString &reasonLine)
{
    // Losing the line with nothing loaded has nothing to end and shows no message.
    if (!state_.FirmwareLoaded)
        return;
    end(FirmwareEnd::LineLost);
    fail(reasonLine);
}

void FirmwareSender::fail(const QString &reasonLine)
{
    observer_.logLine(reasonLine);
    observer_.logLine(kUpdateFailure);
    observer_.showMessage(kUpdateFailure, MessageKind::Error);
}

void FirmwareSender::deviceReset()
{
    // Devices also reset outside an update; only an armed one has something to end.
    if (!state_.FirmwareLoaded)
        return;
    if (usb_) {
        // The USB bootloader's own end of a transfer, once it has the whole file.
        if (!state_.FirmwareRunning || state_.FirmwareRemaining != 0) {
            // FirmwareData still holds the spare byte at this point, so one is taken off.
            const int fileSize = int(state_.FirmwareData.size()) - 1;
            // A reset before bootStarted reports 0 bytes sent.
            const int sent = state_.FirmwareRunning ? state_.FirmwareSent : 0;
            end(FirmwareEnd::DeviceReset);
            fail(kResetBeforeWholeFile.arg(sent).arg(fileSize));
            return;
        }
        observer_.logLine(kUpdateSuccessful);
        end(FirmwareEnd::Completed);
        observer_.showMessage(kUpdateSuccessfulReset, MessageKind::Information);
        return;
    }
    // On the serial path a reset counts as completion only after every block has gone out.
    if (state_.FirmwareRunning && state_.FirmwareRemaining == 0)
        finish(); // the Puffin's way of ending a complete transfer
    else
        end(FirmwareEnd::DeviceReset);
}

void FirmwareSender::finish()
{
    observer_.logLine(kFileHasBeenSent);
    end(FirmwareEnd::Completed);
}

int FirmwareSender::blockLength(int at) const
{
    // Callers check that at least two bytes remain, so both bytes lie inside the file. Bytes 0x01
    // 0x20 give 288 high first and 8193 low first.
    const uint8_t first = uint8_t(state_.FirmwareData[at]);
    const uint8_t second = uint8_t(state_.FirmwareData[at + 1]);
    return order_ == LengthOrder::HighFirst ? (first << 8 | second) : (second << 8 | first);
}

bool FirmwareSender::usbTimedOut()
{
    // A silenceMs of zero or less turns the check off; otherwise silence longer than silenceMs
    // since the last progress ends the update as Cancelled.
    if (usb_->silenceMs <= 0 || usb_->nowMs() - usbProgressAt_ <= usb_->silenceMs)
        return false;
    end(FirmwareEnd::Cancelled);
    observer_.showMessage(kUpdatingTimeout, MessageKind::Error);
    return true;
}

bool FirmwareSender::stepUsb()
{
    // The update has ended, so any pending step is dropped.
    if (!state_.FirmwareLoaded) {
        usbStep_ = UsbStep::Idle;
        return true;
    }
    if (closed_) {
        end(FirmwareEnd::Closed);
        return true;
    }
    if (usbTimedOut())
        return true;
    if (usbStep_ == UsbStep::Connect) {
        usbStep_ = UsbStep::Idle;
        // "CON" goes out once per identification, because the step is reset to Idle first.
        if (!usb_->writeText(QByteArrayLiteral("CON")))
            usbWriteFailed(QStringLiteral("\"CON\""));
        return true;
    }
    // Only bootStarted and acknowledged request a block.
    if (usbStep_ != UsbStep::SendBlock || !state_.FirmwareRunning)
        return true;
    usbStep_ = UsbStep::Idle;
    const int fileSize = int(state_.FirmwareData.size()) - 1;
    const int cursor = state_.FirmwareCursor;
    const int remaining = state_.FirmwareRemaining;
    if (remaining == 0)
        return true; // the whole file is out: the device ends with "RESET"
    const int length = remaining >= 2 ? blockLength(cursor) : -1;
    // The length bytes go out with their data as one block of length + 2 bytes. With cursor 0,
    // remaining 300 and length 288, 290 bytes are sent and 10 remain.
    if (cursor + remaining != fileSize || length < 0 || length > remaining - 2) {
        end(FirmwareEnd::Damaged);
        fail(kBlockPastEnd);
        return true;
    }
    // The length as the file holds it, then the data.
    const QByteArray block = state_.FirmwareData.mid(cursor, length + 2);
    // Cursor and remaining move before the write; FirmwareSent grows only once the write succeeds.
    state_.FirmwareCursor += length + 2;
    state_.FirmwareRemaining -= length + 2;
    if (!usb_->writeReports(block)) {
        usbWriteFailed(kUsbFirmwareBlock);
        return true;
    }
    state_.FirmwareSent += length + 2;
    observer_.firmwareProgress(state_.FirmwareSent);
    return true;
}

void FirmwareSender::usbWriteFailed(const QString &what)
{
    // lastError may be unset; the fallback wording is then used.
    const QString reason = usb_->lastError ? usb_->lastError() : QString();
    end(FirmwareEnd::LineLost);
    fail(kUsbDidNotTake.arg(what, reason.isEmpty() ? kUsbReportNotWritten.text() : reason));
}

bool FirmwareSender::step()
{
    if (usb_)
        return stepUsb();
    // The serial path sends only between an ACK and the block it releases.
    if (!state_.FirmwareLoaded || !state_.FirmwareRunning || !state_.FirmwareReady)
        return true;
    if (closed_) {
        end(FirmwareEnd::Closed);
        return true;
    }
    const int fileSize = int(state_.FirmwareData.size()) - 1;
    const int cursor = state_.FirmwareCursor;
    const int remaining = state_.FirmwareRemaining;
    // Checks the counters on every step, so an inconsistent state ends the update before any byte
    // is read from the file.
    if (cursor < 0 || remaining < 0 || cursor + remaining != fileSize) {
        // The counters no longer describe the file: never read at a guess.
        end(FirmwareEnd::Damaged);
        fail(kBlocksDoNotFit);
        return true;
    }
    if (remaining == 0) {
        // The device acknowledged the last block. The high-first bootloaders
        // expect the spare 0 byte as the end mark; the others end on their own.
        if (order_ == LengthOrder::HighFirst)
            transport_.SendByte(0);
        // Completion is logged and ended here, before any answer to the end mark is awaited.
        finish();
        return true;
    }
    const int length = remaining >= 2 ? blockLength(cursor) : -1;
    if (length < 0 || length > remaining - 2) {
        end(FirmwareEnd::Damaged);
        fail(kBlockPastEnd);
        return true;
    }

    // end and load both bump generation_, so comparing it after the send shows whether this update
    // is still the current one.
    const unsigned generation = generation_;
    // A copy: a nested event loop during the send may end the update and free the file.
    const QByteArray block = state_.FirmwareData.mid(cursor + 2, length);
    // The two length bytes are counted before they are sent; the data bytes are counted after the
    // send.
    state_.FirmwareCursor += 2;
    state_.FirmwareRemaining -= 2;
    // While this is set, windowClosed only marks the close and leaves end to this step.
    inStep_ = true;
    transport_.SendByte(uint8_t(length >> 8));
    transport_.SendByte(uint8_t(length & 0xFF));
    if (length > 0)
        transport_.SendBytes(reinterpret_cast<const uint8_t *>(block.constData()), length);
    inStep_ = false;
    // An update ended or replaced during the send now owns the counters, so this step leaves them
    // as they are.
    if (generation != generation_ || !state_.FirmwareLoaded)
        return true;

    // The count goes up one byte at a time and closed_ is checked after each byte, so a close
    // during the send ends the update here.
    for (int i = 0; i < length; ++i) {
        ++state_.FirmwareSent;
        ++state_.FirmwareCursor;
        --state_.FirmwareRemaining;
        if (closed_) {
            end(FirmwareEnd::Closed);
            return true;
        }
    }
    state_.FirmwareReady = false; // the next block waits for "ACK"
    // The progress bar counts data bytes only, not the length bytes.
    observer_.firmwareProgress(state_.FirmwareSent);
    return true;
}

void FirmwareSender::windowClosed()
{
    closed_ = true;
    // During a send the close is picked up after the send; otherwise the update ends now.
    if (!inStep_ && state_.FirmwareLoaded)
        end(FirmwareEnd::Closed);
}

void FirmwareSender::end(FirmwareEnd reason)
{
    // Any step still inside a send sees the change and stops.
    ++generation_;
    state_.FirmwareRunning = false;
    state_.FirmwareReady = false;
    observer_.logLine(kFileIsClosing);
    // The file is freed here; the block being sent is a copy and outlives it.
    state_.FirmwareData.clear();
    state_.FirmwareLoaded = false;
    state_.FirmwareCursor = 0;
    state_.FirmwareRemaining = 0;
    observer_.firmwareEnded(reason);
}

} // namespace aviary
