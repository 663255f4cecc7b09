#pragma once
// The bootloader's block sender, shared by every serial model. A firmware
// file is a chain of blocks, each a 2-byte length and that many bytes; the
// length's byte order in the file depends on the model, on the line it is
// always high byte first. After the bootloader's "BOOT" and after each
// "ACK" one block goes out per step(); the BootThread calls step() on the
// UI thread.
#include "ExchangeObserver.h"
#include "ExchangeProfile.h"
#include "ExchangeState.h"
#include "Transport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace aviary {

class FirmwareSender
{
public:
    FirmwareSender(ExchangeState &state, Transport &transport, ExchangeObserver &observer, LengthOrder order);

    // Firmware files are a few hundred KiB; a larger one is not one, and the
    // block arithmetic counts in int.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // A bootloader reached over USB HID (Finchv2): its identification is
    // answered by the text "CON", each block (its two length bytes as in the
    // file, then its data) goes out as output reports, "RESET" after the
    // whole file completes the update, and an update without progress for
    // silenceMs ends with "Updating Timeout". nowMs is the clock of that
    // wait; a report the system did not take ends the update at once, with
    // lastError's text.
    struct UsbLine {
        std::function<bool(const QByteArray &)> writeReports;
        std::function<bool(const QByteArray &)> writeText;
        std::function<qint64()> nowMs;
        std::function<QString()> lastError;
        int silenceMs = kUsbSilenceMs; // 0: no limit of the sender's own
    };
    static constexpr int kUsbSilenceMs = 20000;
    void useUsb(UsbLine line);
    bool overUsb() const { return usb_.has_value(); }
    // The box the installer sees once an update over USB is armed and its
    // thread runs: the transfer goes on while it is open.
    static QString usbResetPrompt();

    // The whole file, or nullopt when it cannot be opened or read or is
    // larger than kMaxFileBytes, with the reason in error (the caller shows
    // the "File Error" box and arms nothing).
    static std::optional<QByteArray> readFile(const QString &path, QString *error = nullptr);

    // Arms an update with the file's bytes, ending an armed one first. A file
    // above kMaxFileBytes arms nothing.
    void load(const QByteArray &file);
    bool armed() const { return state_.FirmwareLoaded; }
    // Range of the firmware progress bar for the armed file.
    int progressMaximum() const;

    // A bootloader announces itself every 200 ms until it hears "A". The same
    // announcement arriving again this soon after the answer crossed it on
    // the line; answering it too would reach the device after its "BOOT", as
    // the first length byte of the file. Measured from when its bytes can
    // first have arrived (ExchangeState::HeardNotBeforeMs), not from when a
    // stalled program gets round to them. A line through a server on the
    // network holds the answer and the announcement longer on their way:
    // its Transport::roundTripMs() is added.
    static constexpr int kRepeatHoldoffMs = 150;

    // Bootloader tokens (from the byte handler).
    // token: the identification heard. Answers "A" when an update is armed,
    // unless it is a repeat of the one answered that arrived within
    // kRepeatHoldoffMs of the answer.
    void identified(const QByteArray &token = QByteArray());
    void bootStarted();
    void acknowledged();
    void refused(const QString &reasonLine); // "CRCERROR", "UNKNOWNCOMMAND"
    // "RESET": ends an armed update, as complete when the whole file has gone out.
    void deviceReset();

    // One firmware step: at most one block. Returns true (the step's result
    // is not used by the thread).
    bool step();

    // The line to the bootloader is gone, or it stopped answering: an armed
    // update ends as failed, reasonLine and "Update failure" in the log and
    // the "Update failure" box.
    void lineLost(const QString &reasonLine);

    // The window is closing: the update ends at once, or, when this is
    // called from inside a step (a nested event loop), at the next counted
    // byte of the block being sent.
    void windowClosed();
    bool closed() const { return closed_; }

    // The update ends: disarm, free the file, tell the observer.
    void end(FirmwareEnd reason);

private:
    void finish();
    void fail(const QString &reasonLine);
    int blockLength(int at) const;

    bool stepUsb();
    bool usbTimedOut();
    // A report the system refused: the update ends at once.
    void usbWriteFailed(const QString &what);

    ExchangeState &state_;
    Transport &transport_;
    ExchangeObserver &observer_;
    LengthOrder order_;
    std::atomic<bool> closed_{false};
    bool inStep_ = false;
    QByteArray answeredToken_; // the identification last answered, and when (transport clock)
    std::optional<uint32_t> answeredAt_;
    unsigned generation_ = 0; // changes whenever an update is armed or ended

    std::optional<UsbLine> usb_;
    enum class UsbStep { Idle, Connect, SendBlock } usbStep_ = UsbStep::Idle;
    qint64 usbProgressAt_ = 0; // the start, or the last "ACK"
};

} // namespace aviary
