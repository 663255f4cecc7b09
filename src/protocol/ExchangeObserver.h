#pragma once
// What a byte machine tells the world. The configurator window, aviary-cli
// and the tests each implement this; every call comes on the thread that
// feeds the machine (the UI thread in the program).
#include <QByteArray>
#include <QString>

namespace aviary {

enum class MessageKind {
    Information, // a plain message box with OK
    Error,       // an error box with a single Abort button
};

// Why a firmware update ended.
enum class FirmwareEnd {
    Completed,   // the whole file went out and the device took the last block
    Refused,     // "CRCERROR" or "UNKNOWNCOMMAND" from the bootloader
    Damaged,     // the file's block structure runs past its end
    Closed,      // the window was closed during the transfer
    DeviceReset, // the device reset before the end of the file
    LineLost,    // the line went away or the device stopped answering mid-transfer
    Cancelled,   // a new update replaced it, or the owner stopped it
};

class ExchangeObserver
{
public:
    virtual ~ExchangeObserver() = default;

    // A line for the log pane.
    virtual void logLine(const QString &line) = 0;
    // A modal message; the machine's state is consistent while it is open,
    // so a nested event loop may feed further bytes.
    virtual void showMessage(const QString &text, MessageKind kind) = 0;

    // Text after "VerID:" (status bar panel 3); may be empty.
    virtual void versionReceived(const QString &version) { Q_UNUSED(version) }
    // The image frame announced by "CFGDATASEND" is coming in: received of
    // total bytes so far (0 at the announcement, total with the last byte).
    virtual void imageProgress(int received, int total)
    {
        Q_UNUSED(received)
        Q_UNUSED(total)
    }
    // A frame that passed every check, as the plain image, for the window to show.
    virtual void imageReceived(const QByteArray &plainImage) { Q_UNUSED(plainImage) }
    // A frame that failed a check; "Invalid Data" has been shown.
    virtual void imageRejected() {}
    // "CfgOK" / "WRITEERROR" from the device.
    virtual void writeAcknowledged() {}
    virtual void writeFailed() {}
    // A write on this thread ended without the device's confirmation: what
    // the device may hold now (WriteEnd).
    virtual void writeEnded(const QString &line) { logLine(line); }
    // A "CfgOK" that answers nothing: it came before the write it would
    // confirm had left the line (earlyAnswerLine).
    virtual void answerIgnored(const QString &line) { logLine(line); }
    // The six bytes after "MACSEND" (Finch) and after "SystemTime" (clock reply).
    virtual void macReceived(const QByteArray &mac) { Q_UNUSED(mac) }
    virtual void clockReceived(const QByteArray &record) { Q_UNUSED(record) }

    // The progress window of a configuration write.
    virtual void openProgress(int maximum) { Q_UNUSED(maximum) }
    virtual void closeProgress() {}
    // The configurator's response timer; on expiry the owner calls
    // ConfigExchange::responseTimeout().
    virtual void startResponseTimer(int ms) { Q_UNUSED(ms) }
    virtual void stopResponseTimer() {}
    // The clock reply timer (Timer2); on expiry the owner calls
    // ConfigExchange::clockTimeout().
    virtual void startClockTimer(int ms) { Q_UNUSED(ms) }
    virtual void stopClockTimer() {}
    // The image announcement or a byte of its frame arrived: a running
    // response timer starts its time again, so that from the announcement on
    // it measures the device's silence rather than the time since the
    // request (a frame pair takes most of a second at 115200 baud). A timer
    // that is not running stays stopped.
    virtual void restartResponseTimer() {}
    // The main window's timer that closes the port once the exchange is over.
    virtual void startPortCloseTimer() {}
    // Close the serial port now (response timeout).
    virtual void closePort() {}

    // Firmware: data bytes sent so far (the firmware tab's progress bar).
    virtual void firmwareProgress(int sent) { Q_UNUSED(sent) }
    // The update has ended and is disarmed: stop the BootThread, restore the
    // configuration tab. Refusal messages have already been shown.
    virtual void firmwareEnded(FirmwareEnd reason) { Q_UNUSED(reason) }
};

} // namespace aviary
