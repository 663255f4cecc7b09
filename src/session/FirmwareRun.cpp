/*
 * Runs one firmware update. The file is loaded into the exchange's firmware sender and the
 * installer is asked to reset the device. A BootThread then calls DispatchReceived and
 * FirmwareStep on this object's thread, which feed the bytes received over the line or USB into
 * the byte machine. The exchange reports back through logLine, showMessage, firmwareProgress and
 * firmwareEnded, which record the end reason, the failure lines and the figures. Two single-shot
 * timers bound each wait and the whole update, and either one calls abort. When the thread
 * finishes, transferEnded builds the result and conclude hands it to the ended callback once,
 * through the event loop.
 */
#include "FirmwareRun.h"

#include "BootThread.h"
#include "HidLink.h"

#include <utility>

namespace aviary {

namespace {

// The closing failure line, appended by abort and by result when nothing else has said why.
const char kUpdateFailure[] = "Update failure";

} // namespace

// The line, report and progress are held by reference, so each must outlive this run; the limits
// are copied.
FirmwareRun::FirmwareRun(const ExchangeProfile &profile, SessionLine &line, SessionReport &report,
                         SessionProgress &progress, const SessionLimits &limits, QObject *parent)
    : QObject(parent), limits_(limits), line_(line), report_(report), progress_(progress),
      // No image key: the bootloader exchange never scrambles anything.
      exchange_(profile, state_, line.transport(), *this, QByteArray()), answerTimer_(this), deadlineTimer_(this)
{
    answerTimer_.setObjectName(QStringLiteral("FirmwareAnswerTimer"));
    deadlineTimer_.setObjectName(QStringLiteral("FirmwareDeadlineTimer"));
    // Single-shot: noteDeviceActivity restarts it after each sign of life, so it measures the
    // silence since the last one rather than a period.
    answerTimer_.setSingleShot(true);
    connect(&answerTimer_, &QTimer::timeout, this, &FirmwareRun::timedOut);
    deadlineTimer_.setSingleShot(true);
    // Started once in startTransfer and never restarted, so it bounds the whole update; limitText
    // turns 3600000 ms into "3600 s", followed by the setting name when there is one.
    connect(&deadlineTimer_, &QTimer::timeout, this, [this] {
        abort(Ending::Deadline, QStringLiteral("the update did not end within its deadline (%1)")
                                    .arg(limitText(limits_.firmwareDeadlineMs, limits_.firmwareDeadlineSetting)));
    });
}

FirmwareRun::~FirmwareRun()
{
    // The thread calls back into this object, so it is stopped before the members it uses are
    // destroyed.
    if (thread_ && thread_->isRunning())
        thread_->stopAndWait();
    if (!concluded_) // once concluded, the line may be another run's
        line_.close();
}

void FirmwareRun::onLost() { abort(Ending::LineLost, QStringLiteral("the port %1 went away").arg(line_.name())); }

void FirmwareRun::onSendFailed(const QString &text)
{
    // Raised inside a send of the firmware step; end the update after it.
    const QString reason = QStringLiteral("cannot send on %1: %2").arg(line_.name(), text);
    // The reason is built and captured by value before the call is queued, so the abort does not
    // depend on the text passed in.
    QMetaObject::invokeMethod(this, [this, reason] { abort(Ending::SendFailed, reason); }, Qt::QueuedConnection);
}

void FirmwareRun::startOverLine(const QByteArray &file)
{
    // A failed open ends the run before the reset prompt and before any thread, with the result's
    // default NotStarted ending; "Cannot open X: ..." becomes the line "cannot open X: ...".
    if (!line_.open()) {
        QString text = line_.openFailure();
        if (!text.isEmpty())
            text[0] = text[0].toLower();
        SessionResult result;
        result.lines << text;
        return conclude(result);
    }
    startTransfer(file);
}

void FirmwareRun::startOverUsb(HidBackend &backend, const QByteArray &file)
{
    // Parented to this run, so the link lives exactly as long as the run.
    usb_ = new HidLink(backend, this);
    usb_->TextCallback = [this](const QString &text) { logLine(text); };
    // Payloads of 0 to 63 bytes wait in usbReceived_ until the next DispatchReceived; a negative
    // or larger length is logged and the data dropped.
    usb_->DataCallback = [this](const uint8_t *data, int8_t length) {
        if (length >= 0 && length <= 63)
            usbReceived_.append(reinterpret_cast<const char *>(data), length);
        else
            logLine(QStringLiteral("Wrong USB packet"));
    };
    // The installer plugs the device in and resets it once the update runs:
    // the link opens it when it appears, within the answer time.
    usb_->Start();
    // Copied into the lambda, so the sender's time reads milliseconds since the USB link was
    // started.
    QElapsedTimer clock;
    clock.start();
    exchange_.firmware().useUsb({
        [this](const QByteArray &bytes) {
            return usb_->WriteReports(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
        },
        [this](const QByteArray &text) { return usb_->WriteText(text); },
        [clock] { return clock.elapsed(); },
        [this] { return usb_->lastWriteError(); },
        0, // the answer timer bounds every wait
    });
    startTransfer(file);
}

void FirmwareRun::startTransfer(const QByteArray &file)
{
    FirmwareSender &firmware = exchange_.firmware();
    firmware.load(file);
    usbReceived_.clear(); // reports from before the update answer nothing of it
    progressMaximum_ = firmware.progressMaximum();
    fileBytes_ = file.size();
    // The figures are set before the prompt; a refusal closes the line and ends with NotStarted
    // without starting a timer or thread.
    if (!report_.askForReset()) {
        line_.close();
        return conclude({Ending::NotStarted});
    }

    // A limit of 0 or less starts no timer, so that wait is unbounded.
    if (limits_.firmwareAnswerMs > 0)
        answerTimer_.start(limits_.firmwareAnswerMs);
    if (limits_.firmwareDeadlineMs > 0)
        deadlineTimer_.start(limits_.firmwareDeadlineMs);
    thread_ = BootThread::start(*this, this);
    connect(thread_.data(), &QThread::finished, this, &FirmwareRun::transferEnded);
}

void FirmwareRun::transferEnded()
{
    // finished is emitted from the thread just before it returns, so the wait makes sure it has
    // fully ended before the line closes.
    if (thread_)
        thread_->wait();
    answerTimer_.stop();
    deadlineTimer_.stop();
    // As the end of the BootThread does in the window.
    line_.close();
    conclude(result());
}

void FirmwareRun::conclude(SessionResult result)
{
    // Only the first conclude counts, and ended_ runs later from the event loop, never inside the
    // caller.
    if (concluded_)
        return;
    concluded_ = true;
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)] { ended_(result); }, Qt::QueuedConnection);
}

SessionResult FirmwareRun::result()
{
    SessionResult result;
    result.blocks = blocks_;
    result.fileBytes = fileBytes_;
    result.transferMs = transferMs_;
    // Success needs a Completed end and no failure lines; the progress is then filled before it
    // ends.
    if (firmwareEnd_ == FirmwareEnd::Completed && failureLines_.isEmpty()) {
        progress_.fill();
        progress_.end();
        result.ending = Ending::Completed;
        return result;
    }
    progress_.end();
    if (failureLines_.isEmpty()) {
        if (firmwareEnd_ == FirmwareEnd::DeviceReset)
            failureLines_ << QStringLiteral("the device reset before the whole file was sent");
        else
            failureLines_ << QStringLiteral("the update ended before the whole file was sent");
        failureLines_ << QString::fromLatin1(kUpdateFailure);
    }
    // A cause set by abort wins; otherwise Refused or Damaged gives Refused, LineLost gives
    // LineLost and any other end gives Unfinished.
    if (!cause_) {
        const bool refused = firmwareEnd_ == FirmwareEnd::Refused || firmwareEnd_ == FirmwareEnd::Damaged;
        cause_ = refused                                 ? Ending::Refused
                 : firmwareEnd_ == FirmwareEnd::LineLost ? Ending::LineLost
                                                         : Ending::Unfinished;
    }
    result.ending = *cause_;
    result.lines = failureLines_;
    return result;
}

// ---- the BootThread's two calls, on this thread ---------------------------

void FirmwareRun::DispatchReceived()
{
    // Taken and cleared first, so USB bytes appended after this point wait for the next pass.
    const QByteArray fromUsb = std::exchange(usbReceived_, QByteArray());
    for (char c : fromUsb)
        exchange_.ReceiveByte(uint8_t(c));
    // Drains the line batch by batch; the timestamp is cleared after each batch so that no other
    // input carries it.
    while (line_.isOpen()) {
        const QByteArray bytes = line_.readAvailable();
        if (bytes.isEmpty())
            break;
        // They came after the line was last seen empty, however late they are handled.
        state_.HeardNotBeforeMs = lineSeenEmptyAt_;
        for (char c : bytes)
            exchange_.ReceiveByte(uint8_t(c));
        state_.HeardNotBeforeMs.reset();
    }
    // The time is noted only when the system holds nothing either, so it is the earliest moment
    // later bytes can have arrived.
    if (line_.isOpen() && line_.drained())
        lineSeenEmptyAt_ = line_.transport().nowMs();
    // Once the byte machine reports the firmware loaded and running, the transfer clock, the
    // progress and the answer timer start, once only.
    if (!booted_ && state_.FirmwareLoaded && state_.FirmwareRunning) {
        booted_ = true;
        transferClock_.start();
        progress_.start(ProgressKind::Updating, progressMaximum_);
        noteDeviceActivity();
    }
}

void FirmwareRun::FirmwareStep() { exchange_.firmware().step(); }

void FirmwareRun::showTransferMessage(const QString &text) { report_.problem(text); }

// ---- what the byte machine reports ----------------------------------------

void FirmwareRun::logLine(const QString &line)
{
    // Between a non-completed end and an abort, logged lines also become failure lines.
    if (collectingFailure_)
        failureLines_ << line;
    report_.logLine(line);
}

// Error texts become failure lines, each only once; information is logged; any other kind is
// dropped.
void FirmwareRun::showMessage(const QString &text, MessageKind kind)
{
    // The refusal's lines have been logged already and end in the box's text.
    if (kind == MessageKind::Error && !failureLines_.contains(text))
        failureLines_ << text;
    else if (kind == MessageKind::Information)
        logLine(text);
}

void FirmwareRun::firmwareProgress(int sent)
{
    // One block per report; SessionProgress clamps the sent value to its maximum.
    ++blocks_;
    progress_.setValue(sent);
    noteDeviceActivity();
}

void FirmwareRun::firmwareEnded(FirmwareEnd reason)
{
    // The first end reason is kept, so a later report cannot replace it.
    if (!firmwareEnd_)
        firmwareEnd_ = reason;
    if (booted_)
        transferMs_ = transferClock_.elapsed();
    answerTimer_.stop();
    // A refusal and a damaged file explain themselves in the lines that follow.
    collectingFailure_ = reason != FirmwareEnd::Completed;
    if (thread_)
        thread_->requestInterruption();
}

// ---- limits ------------------------------------------------------------------

void FirmwareRun::noteDeviceActivity()
{
    // Restarted only once the firmware is loaded; until then the start in startTransfer keeps
    // bounding the wait for the bootloader.
    if (state_.FirmwareLoaded && limits_.firmwareAnswerMs > 0)
        answerTimer_.start(limits_.firmwareAnswerMs);
}

void FirmwareRun::timedOut()
{
    // E.g. 60000 ms reads as 60 s.
    const double seconds = limits_.firmwareAnswerMs / 1000.0;
    if (usb_ && !usb_->connected())
        abort(Ending::NoAnswer, QStringLiteral("no USB device %1:%2 appeared within %3 s")
                                    .arg(HidLink::kVendorId, 4, 16, QLatin1Char('0'))
                                    .arg(HidLink::kProductId, 4, 16, QLatin1Char('0'))
                                    .arg(seconds));
    else
        abort(Ending::NoAnswer,
              booted_ ? QStringLiteral("the device stopped answering: no \"ACK\" within %1 s").arg(seconds)
                      : QStringLiteral("no bootloader answered within %1 s (was the device reset?)").arg(seconds));
}

void FirmwareRun::abort(Ending ending, const QString &reason)
{
    if (firmwareEnd_)
        return; // already over; its own lines say why
    cause_ = ending;
    failureLines_ << reason << QString::fromLatin1(kUpdateFailure);
    // An armed sender is ended through the exchange, which reports back through firmwareEnded;
    // otherwise the end is recorded here and the thread is asked to stop.
    if (exchange_.firmware().armed()) {
        exchange_.firmware().end(FirmwareEnd::Cancelled);
    } else {
        firmwareEnd_ = FirmwareEnd::Cancelled;
        if (thread_)
            thread_->requestInterruption();
    }
    // The lines after the end are the closing line only; the reason is set.
    collectingFailure_ = false;
}

} // namespace aviary
