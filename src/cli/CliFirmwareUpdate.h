#pragma once
// A firmware update through the bootloader on a serial port, run as the
// window runs it: the file is armed, a BootThread lets the UI thread drain
// the received bytes into the model's byte machine and offers one firmware
// step per pass. The window's message boxes become lines on standard error,
// the outcome the exit status; waits for the device are bounded.
#include "ConfigExchange.h"
#include "ExchangeState.h"
#include "ProgressBar.h"
#include "DevicePort.h"
#include "TransferHost.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <optional>

namespace aviary {
class BootThread;
class HidBackend;
class HidLink;
}

namespace aviary::cli {

class CliFirmwareUpdate : public QObject, public TransferHost, private ExchangeObserver
{
public:
    struct Options {
        bool progress = true;  // the bar on standard error
        bool verbose = false;  // the log pane's lines on standard error
        int timeoutMs = 60000; // for the bootloader, and then for each "ACK"
        // The whole update: a device that starts over again and again, or
        // keeps acknowledging, is not waited for beyond it.
        int deadlineMs = 3600 * 1000;
    };

    CliFirmwareUpdate(Model model, Options options);
    ~CliFirmwareUpdate() override;

    // Arms file, opens the port and runs the update to its end. Returns an
    // exit status and prints its own messages.
    int run(const QString &portName, const QByteArray &file);
    // The same over USB HID, with the first 1234:2222 device (Finchv2).
    int runOverUsb(HidBackend &backend, const QByteArray &file);

private:
    // TransferHost
    QObject *uiContext() override { return this; }
    void DispatchReceived() override;
    void FirmwareStep() override;
    void ConfigSendStep() override {}
    void showTransferMessage(const QString &text) override;
    void advanceTransferProgress(int) override {}

    // ExchangeObserver
    void logLine(const QString &line) override;
    void showMessage(const QString &text, MessageKind kind) override;
    void firmwareProgress(int sent) override;
    void firmwareEnded(FirmwareEnd reason) override;

    int transfer(const QByteArray &file);
    void noteDeviceActivity();
    void timedOut();
    void abort(const QString &reason);
    int report();

    Options options_;
    DevicePort port_;
    HidLink *usb_ = nullptr;
    QByteArray usbReceived_; // input report payloads not yet handed to the byte machine
    ExchangeState state_;
    ConfigExchange exchange_;
    ProgressBar progress_;
    QPointer<BootThread> thread_;
    QTimer timeout_;
    QTimer deadline_;
    QEventLoop loop_;
    QElapsedTimer transferClock_;
    uint32_t lineSeenEmptyAt_ = 0; // the last pass that found nothing waiting on the line

    int progressMaximum_ = 0;
    qint64 fileBytes_ = 0;
    bool booted_ = false;
    int blocks_ = 0;
    qint64 transferMs_ = 0;
    std::optional<FirmwareEnd> ending_;
    QStringList failureLines_; // what the window would have logged and shown about the failure
    bool collectingFailure_ = false;
};

} // namespace aviary::cli
