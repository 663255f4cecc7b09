#include "CliFirmwareUpdate.h"

#include "BootThread.h"
#include "CliCommand.h"
#include "HidLink.h"

#include <utility>

namespace aviary::cli {

namespace {

const char kUpdateFailure[] = "Update failure";

} // namespace

CliFirmwareUpdate::CliFirmwareUpdate(Model model, Options options)
    : options_(options),
      // No image key: the bootloader exchange never scrambles anything.
      exchange_(ExchangeProfile::forModel(model), state_, port_, *this, QByteArray()), progress_(options.progress)
{
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, &CliFirmwareUpdate::timedOut);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        abort(QStringLiteral("the update did not end within its deadline (%1 s, --deadline)")
                  .arg(options_.deadlineMs / 1000.0));
    });
    connect(&port_, &DevicePort::vanished, this,
            [this] { abort(QStringLiteral("the port %1 went away").arg(port_.portName())); });
    port_.setErrorCallback([this](const QString &text) {
        // Raised inside a send of the firmware step; end the update after it.
        const QString reason = QStringLiteral("cannot send on %1: %2").arg(port_.portName(), text);
        QMetaObject::invokeMethod(this, [this, reason] { abort(reason); }, Qt::QueuedConnection);
    });
}

CliFirmwareUpdate::~CliFirmwareUpdate()
{
    if (thread_ && thread_->isRunning())
        thread_->stopAndWait();
    port_.close();
}

int CliFirmwareUpdate::run(const QString &portName, const QByteArray &file)
{
    if (!port_.open(portName)) {
        printError(cannotOpen(port_));
        return kFailure;
    }
    return transfer(file);
}

int CliFirmwareUpdate::runOverUsb(HidBackend &backend, const QByteArray &file)
{
    usb_ = new HidLink(backend, this);
    usb_->TextCallback = [this](const QString &text) { logLine(text); };
    usb_->DataCallback = [this](const uint8_t *data, int8_t length) {
        if (length >= 0 && length <= 63)
            usbReceived_.append(reinterpret_cast<const char *>(data), length);
        else
            logLine(QStringLiteral("Wrong USB packet"));
    };
    // The installer plugs the device in and resets it once the command
    // runs: the link opens it when it appears, within the time-out.
    usb_->Start();
    QElapsedTimer clock;
    clock.start();
    exchange_.firmware().useUsb({
        [this](const QByteArray &bytes) {
            return usb_->WriteReports(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
        },
        [this](const QByteArray &text) { return usb_->WriteText(text); },
        [clock] { return clock.elapsed(); },
        [this] { return usb_->lastWriteError(); },
        0, // the time-out below bounds every wait
    });
    return transfer(file);
}

int CliFirmwareUpdate::transfer(const QByteArray &file)
{
    FirmwareSender &firmware = exchange_.firmware();
    firmware.load(file);
    usbReceived_.clear(); // reports from before the update answer nothing of it
    progressMaximum_ = firmware.progressMaximum();
    fileBytes_ = file.size();
    if (!printOut("Please connect and reset your hardware\n")) {
        port_.close();
        return kFailure;
    }

    timeout_.start(options_.timeoutMs);
    deadline_.start(options_.deadlineMs);
    thread_ = BootThread::start(*this, this);
    connect(thread_.data(), &QThread::finished, &loop_, &QEventLoop::quit);
    loop_.exec();
    if (thread_)
        thread_->wait();
    timeout_.stop();
    deadline_.stop();
    // As the end of the BootThread does in the window.
    port_.close();
    return report();
}

int CliFirmwareUpdate::report()
{
    if (ending_ == FirmwareEnd::Completed && failureLines_.isEmpty()) {
        progress_.setValue(progressMaximum_);
        progress_.finish();
        if (options_.verbose)
            printNote(QStringLiteral("%1 blocks, %2 bytes in %3 s from \"BOOT\" to the end")
                           .arg(blocks_)
                           .arg(fileBytes_)
                           .arg(transferMs_ / 1000.0, 0, 'f', 3));
        return printOut("Firmware file has been sent\n") ? kSuccess : kFailure;
    }
    progress_.finish();
    if (failureLines_.isEmpty()) {
        if (ending_ == FirmwareEnd::DeviceReset)
            failureLines_ << QStringLiteral("the device reset before the whole file was sent");
        else
            failureLines_ << QStringLiteral("the update ended before the whole file was sent");
        failureLines_ << QString::fromLatin1(kUpdateFailure);
    }
    for (const QString &line : failureLines_)
        printError(line);
    return kFailure;
}

// ---- the BootThread's two calls, on this (the UI) thread ------------------

void CliFirmwareUpdate::DispatchReceived()
{
    const QByteArray fromUsb = std::exchange(usbReceived_, QByteArray());
    for (char c : fromUsb)
        exchange_.ReceiveByte(uint8_t(c));
    while (port_.isOpen() && port_.bytesAvailable() > 0) {
        const QByteArray bytes = port_.read(port_.bytesAvailable());
        // They came after the line was last seen empty, however late they are handled.
        state_.HeardNotBeforeMs = lineSeenEmptyAt_;
        for (char c : bytes)
            exchange_.ReceiveByte(uint8_t(c));
        state_.HeardNotBeforeMs.reset();
    }
    if (port_.isOpen() && port_.bytesWaiting() == 0)
        lineSeenEmptyAt_ = port_.nowMs();
    if (!booted_ && state_.FirmwareLoaded && state_.FirmwareRunning) {
        booted_ = true;
        transferClock_.start();
        progress_.start(QStringLiteral("Updating"), progressMaximum_);
        noteDeviceActivity();
    }
}

void CliFirmwareUpdate::FirmwareStep() { exchange_.firmware().step(); }

void CliFirmwareUpdate::showTransferMessage(const QString &text) { printError(text); }

// ---- what the byte machine reports ----------------------------------------

void CliFirmwareUpdate::logLine(const QString &line)
{
    if (collectingFailure_)
        failureLines_ << line;
    if (!options_.verbose)
        return;
    progress_.finish();
    printNote(line);
}

void CliFirmwareUpdate::showMessage(const QString &text, MessageKind kind)
{
    // The refusal's lines have been logged already and end in the box's text.
    if (kind == MessageKind::Error && !failureLines_.contains(text))
        failureLines_ << text;
    else if (kind == MessageKind::Information)
        logLine(text);
}

void CliFirmwareUpdate::firmwareProgress(int sent)
{
    ++blocks_;
    progress_.setValue(sent);
    noteDeviceActivity();
}

void CliFirmwareUpdate::firmwareEnded(FirmwareEnd reason)
{
    if (!ending_)
        ending_ = reason;
    if (booted_)
        transferMs_ = transferClock_.elapsed();
    timeout_.stop();
    // A refusal and a damaged file explain themselves in the lines that follow.
    collectingFailure_ = reason != FirmwareEnd::Completed;
    if (thread_)
        thread_->requestInterruption();
}

// ---- limits ------------------------------------------------------------------

void CliFirmwareUpdate::noteDeviceActivity()
{
    if (state_.FirmwareLoaded)
        timeout_.start(options_.timeoutMs);
}

void CliFirmwareUpdate::timedOut()
{
    const double seconds = options_.timeoutMs / 1000.0;
    if (usb_ && !usb_->connected())
        abort(QStringLiteral("no USB device %1:%2 appeared within %3 s")
                  .arg(HidLink::kVendorId, 4, 16, QLatin1Char('0'))
                  .arg(HidLink::kProductId, 4, 16, QLatin1Char('0'))
                  .arg(seconds));
    else
        abort(booted_ ? QStringLiteral("the device stopped answering: no \"ACK\" within %1 s").arg(seconds)
                      : QStringLiteral("no bootloader answered within %1 s (was the device reset?)").arg(seconds));
}

void CliFirmwareUpdate::abort(const QString &reason)
{
    if (ending_)
        return; // already over; its own lines say why
    failureLines_ << reason << QString::fromLatin1(kUpdateFailure);
    if (exchange_.firmware().armed()) {
        exchange_.firmware().end(FirmwareEnd::Cancelled);
    } else {
        ending_ = FirmwareEnd::Cancelled;
        if (thread_)
            thread_->requestInterruption();
    }
    // The lines after the end are the closing line only; the reason is set.
    collectingFailure_ = false;
}

} // namespace aviary::cli
