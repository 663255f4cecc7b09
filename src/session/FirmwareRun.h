#pragma once
// One firmware update through the bootloader, over the session's line or
// over USB: the file is armed, a BootThread lets this thread drain the
// received bytes into the model's byte machine and offers one firmware step
// per pass. Waits for the device are bounded; the run ends with one result,
// handed on from the event loop once the thread has ended.
#include "ConfigExchange.h"
#include "ExchangeState.h"
#include "SessionLimits.h"
#include "SessionLine.h"
#include "SessionProgress.h"
#include "SessionReport.h"
#include "TransferHost.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace aviary {

class BootThread;
class HidBackend;
class HidLink;

class FirmwareRun : public QObject, public TransferHost, private ExchangeObserver
{
public:
    FirmwareRun(const ExchangeProfile &profile, SessionLine &line, SessionReport &report, SessionProgress &progress,
                const SessionLimits &limits, QObject *parent = nullptr);
    ~FirmwareRun() override;

    // Where the one result goes; set before the start.
    void setEnded(std::function<void(const SessionResult &)> ended) { ended_ = std::move(ended); }

    void startOverLine(const QByteArray &file);
    // The same with the first 1234:2222 USB device (Finchv2).
    void startOverUsb(HidBackend &backend, const QByteArray &file);

    // The line's news, while this run owns it.
    void onLost();
    void onSendFailed(const QString &text);

private:
    using Ending = SessionResult::Ending;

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

    void startTransfer(const QByteArray &file);
    void transferEnded();
    SessionResult result();
    void conclude(SessionResult result);
    void noteDeviceActivity();
    void timedOut();
    void abort(Ending ending, const QString &reason);

    SessionLimits limits_;
    SessionLine &line_;
    SessionReport &report_;
    SessionProgress &progress_;
    HidLink *usb_ = nullptr;
    QByteArray usbReceived_; // input report payloads not yet handed to the byte machine
    ExchangeState state_;
    ConfigExchange exchange_;
    QPointer<BootThread> thread_;
    QTimer answerTimer_;
    QTimer deadlineTimer_;
    std::function<void(const SessionResult &)> ended_;
    bool concluded_ = false;
    QElapsedTimer transferClock_;
    uint32_t lineSeenEmptyAt_ = 0; // the last pass that found nothing waiting on the line

    int progressMaximum_ = 0;
    qint64 fileBytes_ = 0;
    bool booted_ = false;
    int blocks_ = 0;
    qint64 transferMs_ = 0;
    std::optional<FirmwareEnd> firmwareEnd_;
    std::optional<Ending> cause_;
    QStringList failureLines_; // what the window would have logged and shown about the failure
    bool collectingFailure_ = false;
};

} // namespace aviary
