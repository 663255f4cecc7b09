/*
 * Runs one read, write or clock exchange with a device from the command line. It opens the port,
 * feeds each received byte to the ConfigExchange byte machine, and answers that machine's observer
 * calls with flags, timers and messages. Reads, plain writes and clock commands then block in
 * run()'s event loop until finish() is called by a timer, a vanished port, a failed write, or the
 * machine asking to close the port once a result or failure is set. Acknowledged and sealed writes
 * drive the port themselves through WriteWaiting callbacks that spin short event loops. Finally
 * succeeded_, failure_, endedBy_ and writeEnd_ choose the exit status and the lines printed.
 */
#include "CliExchange.h"

#include "AcknowledgedWrite.h"
#include "CliCommand.h"
#include "SealedWrite.h"

#include <QElapsedTimer>
#include <limits>

namespace aviary::cli {

// exchange_ is given references to state_, port_ and this object; the header declares port_ and
// state_ before exchange_, so both are constructed before it.
CliExchange::CliExchange(Model model, const QByteArray &key, Options options)
    : options_(options), key_(key), exchange_(ExchangeProfile::forModel(model), state_, port_, *this, key),
      progress_(options.progress)
{
    // The byte machine arms responseTimer_ through startResponseTimer. When it runs out, the
    // timeout is recorded in endedBy_ rather than failure_, and the machine is told before
    // finishing.
    responseTimer_.setSingleShot(true);
    silenceTimer_.setSingleShot(true);
    connect(&responseTimer_, &QTimer::timeout, this, [this] {
        endedBy_ = QStringLiteral("no answer within the device's response time (%1 ms)")
                       .arg(responseTimer_.interval());
        exchange_.responseTimeout();
        finish();
    });
    deadlineTimer_.setSingleShot(true);
    connect(&deadlineTimer_, &QTimer::timeout, this, &CliExchange::onDeadline);
    connect(&silenceTimer_, &QTimer::timeout, this, &CliExchange::onSilence);
    clockTimer_.setSingleShot(true);
    clockTimer_.setTimerType(Qt::PreciseTimer); // a coarse timer may end up to 5 % early
    // A missing clock reply is recorded as failure_, so run prints it as the failure itself.
    connect(&clockTimer_, &QTimer::timeout, this, [this] {
        exchange_.clockTimeout();
        failure_ = QStringLiteral("no clock reply within %1 ms").arg(ConfigExchange::kClockReplyTimeoutMs);
        finish();
    });
    connect(&port_, &DevicePort::readyRead, this, &CliExchange::onReadyRead);
    connect(&port_, &DevicePort::vanished, this, [this] {
        failure_ = QStringLiteral("the port %1 went away").arg(port_.portName());
        finish();
    });
    port_.setProgressCallback([this](int bytes) { progress_.advance(bytes); });
    // Only the first send error is kept; a failure already set is not overwritten.
    port_.setErrorCallback([this](const QString &text) {
        if (failure_.isEmpty())
            failure_ = QStringLiteral("cannot send on %1: %2").arg(port_.portName(), text);
    });
}

CliExchange::~CliExchange() { port_.close(); }

bool CliExchange::openPort(const QString &portName)
{
    if (port_.open(portName)) {
        // The deadline starts only after the port has opened, and covers the rest of the command.
        deadlineTimer_.start(options_.deadlineMs);
        return true;
    }
    printError(cannotOpen(port_));
    return false;
}

int CliExchange::read(const QString &portName, QByteArray *plainImage)
{
    if (!openPort(portName))
        return kFailure;
    goal_ = Goal::Read;
    // The bar's maximum is one frame; onReadyRead moves it to the count of image bytes received so
    // far.
    progress_.start(QStringLiteral("Reading"), exchange_.profile().frame.frameSize());
    exchange_.sendReadRequest();
    // The window waits for a Lark's answer as long as the port stays open; a
    // command must end, so silence for the response time counts as no answer.
    if (!responseTimer_.isActive())
        silenceTimer_.start(exchange_.profile().responseTimeoutMs);
    const int status = run(Goal::Read);
    // *plainImage is written only on success and is left untouched otherwise.
    if (status == kSuccess)
        *plainImage = image_;
    return status;
}

int CliExchange::write(const QString &portName, const QByteArray &plainImage)
{
    if (!openPort(portName))
        return kFailure;
    goal_ = Goal::Write;
    port_.WaitMs(100);
    // An acknowledged write takes precedence over a sealed one; only models with neither send a
    // single image and wait in run().
    if (exchange_.profile().acknowledgedWrite)
        return writeInAcknowledgedParts(plainImage);
    if (SealedWrite::usedBy(exchange_.profile().model))
        return writeSealed(plainImage);
    if (!exchange_.writeImage(plainImage)) {
        printError(QStringLiteral("the %1 is not written on this line").arg(modelId(exchange_.profile().model)));
        return kFailure;
    }
    return run(Goal::Write);
}

// The window runs this on its write thread while the UI thread handles the
// received bytes; here the waits between two looks at the flags handle them.
int CliExchange::writeSealed(const QByteArray &plainImage)
{
    progress_.start(QStringLiteral("Writing"), SealedWrite::kProgressMaximum);
    QElapsedTimer clock;
    clock.start();
    WriteWaiting waiting = threadWaiting(clock);
    // Besides the shared waiting callbacks, the sealed write reports its progress through advance.
    waiting.advance = [this](int value) { progress_.advance(value); };
    const SealedWrite::Result result = SealedWrite::run(exchange_, port_, key_, plainImage, waiting);
    progress_.finish();
    // These writes do not go through run(), which otherwise closes the port.
    port_.close();
    // Stopped, Refused and NotResponding fall through to the failure lines below; NotWritten and
    // Sent return here.
    switch (result.outcome) {
    case SealedWrite::Outcome::NotWritten:
        printError(QStringLiteral("the image key for %1 is missing").arg(modelId(exchange_.profile().model)));
        return kFailure;
    case SealedWrite::Outcome::Sent:
        printNote(SealedWrite::message(result.outcome));
        return kSuccess;
    case SealedWrite::Outcome::Stopped:
    case SealedWrite::Outcome::Refused:
    case SealedWrite::Outcome::NotResponding:
        break;
    }
    printWriteFailure(SealedWrite::failureLogLine(result), SealedWrite::message(result.outcome));
    return kFailure;
}

WriteWaiting CliExchange::threadWaiting(const QElapsedTimer &clock)
{
    // Once the command has ended (its deadline, a port gone) every wait is over.
    constexpr qint64 kPastEveryWait = qint64(1) << 40;
    // Once finished_ is set, the clock reads at least 2^40 ms more, beyond any wait's limit, so
    // the write stops waiting. The caller's QElapsedTimer is captured by reference and must
    // outlive the returned callbacks.
    return {[this, &clock] { return clock.elapsed() + (finished_ ? kPastEveryWait : 0); },
            [this](int ms) {
                // A nested event loop lets timers and port signals fire during the wait; for
                // example, the deadline firing here calls finish(), and the next clock reading
                // jumps past every limit. Bytes that arrived during the wait are then fed to the
                // machine.
                QEventLoop wait;
                QTimer::singleShot(ms, &wait, &QEventLoop::quit);
                wait.exec();
                onReadyRead();
            },
            {},
            {},
            [this](const QString &line) { logLine(line); }};
}

void CliExchange::printWriteFailure(const QString &writeEnd, const QString &message)
{
    if (!endedBy_.isEmpty())
        printError(endedBy_);
    // When failure_ is the same text as the message, it is printed only once, as the message.
    if (!failure_.isEmpty() && failure_ != message) // "Write ERROR", a port gone
        printError(failure_);
    if (!writeEnd.isEmpty())
        printError(writeEnd);
    if (!message.isEmpty())
        printError(message);
}

int CliExchange::setClock(const QString &portName, const QByteArray &record)
{
    if (!openPort(portName))
        return kFailure;
    goal_ = Goal::ClockSet;
    // No answer is awaited: the command is done once the record is out.
    succeeded_ = true;
    if (!exchange_.sendClockSet(record)) {
        printError(QStringLiteral("the %1 has no clock").arg(modelId(exchange_.profile().model)));
        return kFailure;
    }
    return run(Goal::ClockSet);
}

int CliExchange::readClock(const QString &portName, QString *text)
{
    if (!openPort(portName))
        return kFailure;
    goal_ = Goal::ClockGet;
    if (!exchange_.sendClockRead()) {
        printError(QStringLiteral("the %1 has no clock").arg(modelId(exchange_.profile().model)));
        return kFailure;
    }
    const int status = run(Goal::ClockGet);
    if (status == kSuccess)
        *text = clockText_;
    return status;
}

// The window runs this on its write thread while the UI thread handles the
// received bytes; here the waits between two looks at the flags handle them.
int CliExchange::writeInAcknowledgedParts(const QByteArray &plainImage)
{
    progress_.start(QStringLiteral("Writing"), exchange_.profile().acknowledgedWrite->progressMaximum);
    QElapsedTimer clock;
    clock.start();
    const AcknowledgedWrite::Result result =
        AcknowledgedWrite::run(exchange_, port_, key_, plainImage, threadWaiting(clock));
    progress_.finish();
    port_.close();
    if (result.outcome == AcknowledgedWrite::Outcome::NotWritten) {
        printError(QStringLiteral("the %1 is not written on this line").arg(modelId(exchange_.profile().model)));
        return kFailure;
    }
    if (result.outcome == AcknowledgedWrite::Outcome::Sent) {
        printNote(AcknowledgedWrite::message(result.outcome));
        return kSuccess;
    }
    printWriteFailure(AcknowledgedWrite::failureLogLine(result), AcknowledgedWrite::message(result.outcome));
    return kFailure;
}

int CliExchange::run(Goal goal)
{
    goal_ = goal;
    // Skipped when a failure (such as a send error) or the end came during the blocking send.
    if (!finished_ && failure_.isEmpty()) {
        // readyRead is only emitted while an event loop runs, so bytes that came in during the
        // blocking send are drained here first.
        onReadyRead(); // whatever arrived during the blocking waits
        // A quit() issued before exec() does not end a later exec(), so the loop is entered only
        // if draining did not already finish the exchange.
        if (!finished_)
            loop_.exec();
    }
    progress_.finish();
    // A write ended otherwise than by its answer or the response time (a
    // port gone, a failed send) is given up here.
    if (goal == Goal::Write && writeEnd_.isEmpty())
        writeEnd_ = exchange_.abandonWrite();
    port_.close();
    // Success needs both a result and no failure.
    if (succeeded_ && failure_.isEmpty())
        return kSuccess;
    if (goal == Goal::Write) {
        const QString notResponding = AcknowledgedWrite::message(AcknowledgedWrite::Outcome::NotResponding);
        // The not-responding message is passed on only when it is the failure; any other failure_,
        // such as "Write ERROR", is printed by printWriteFailure because it differs from the empty
        // message.
        printWriteFailure(writeEnd_, failure_ == notResponding ? notResponding : QString());
        if (failure_.isEmpty())
            printError(QStringLiteral("the exchange ended without an answer"));
        return kFailure;
    }
    // For other goals, the timer rule that ended the command comes before the failure, or before
    // the generic no-answer line when there is none.
    if (!endedBy_.isEmpty())
        printError(endedBy_);
    printError(failure_.isEmpty() ? QStringLiteral("the exchange ended without an answer") : failure_);
    return kFailure;
}

void CliExchange::onReadyRead()
{
    // Stops as soon as the exchange finishes or the machine closes the port midway through the
    // data.
    while (!finished_ && port_.isOpen() && port_.bytesAvailable() > 0) {
        const QByteArray bytes = port_.read(port_.bytesAvailable());
        // Restarting only a running silence timer makes each chunk of bytes extend the silent
        // period, without ever starting the timer.
        if (silenceTimer_.isActive())
            silenceTimer_.start();
        for (char c : bytes) {
            // Bytes are fed one at a time; the rest of a chunk is dropped once a byte ends the
            // exchange.
            exchange_.ReceiveByte(uint8_t(c));
            if (finished_)
                return;
        }
        // The bar follows only a read's image reception.
        if (goal_ == Goal::Read && state_.ReceivingImage)
            progress_.setValue(state_.ImageByteCount);
    }
}

void CliExchange::onSilence()
{
    // Armed only by read(), and only when the machine had not started its response timer after the
    // request.
    endedBy_ = QStringLiteral("nothing received for the device's response time (%1 ms)").arg(silenceTimer_.interval());
    exchange_.responseTimeout();
    finish();
}

void CliExchange::onDeadline()
{
    if (finished_)
        return;
    // The deadline is shown in seconds: 30000 ms gives "30 s".
    endedBy_ = QStringLiteral("not done within the command's deadline (%1 s, --timeout)").arg(options_.deadlineMs / 1000.0);
    // As the device's response time ends it: the port closes, nothing is kept.
    exchange_.responseTimeout();
    finish();
}

void CliExchange::finish()
{
    // finish() is idempotent; later calls from other timers or signals do nothing.
    if (finished_)
        return;
    finished_ = true;
    responseTimer_.stop();
    silenceTimer_.stop();
    clockTimer_.stop();
    deadlineTimer_.stop();
    // A failure overrides success, for example a clock record whose send then failed.
    if (!failure_.isEmpty())
        succeeded_ = false;
    loop_.quit();
}

void CliExchange::logLine(const QString &line)
{
    if (!options_.verbose)
        return;
    // The bar is closed first so the line is not printed into it.
    progress_.finish();
    printNote(line);
}

void CliExchange::showMessage(const QString &text, MessageKind kind)
{
    // "Invalid Data" counts as a failure even when it does not come as the Error kind; only the
    // first failure is kept.
    if (kind == MessageKind::Error || text == QLatin1String("Invalid Data")) {
        if (failure_.isEmpty())
            failure_ = text;
        return;
    }
    // Before success, other messages reach standard error only with verbose; after success, they
    // are printed as notes unless -q is given.
    if (!succeeded_) // not what this command waits for ("CfgOK" during a read)
        return logLine(text);
    progress_.finish();
    printNote(text);
}

void CliExchange::imageReceived(const QByteArray &plainImage)
{
    // Images that arrive while the command is not a read are ignored.
    if (goal_ != Goal::Read)
        return;
    image_ = plainImage;
    succeeded_ = true;
}

void CliExchange::writeAcknowledged()
{
    if (goal_ == Goal::Write)
        succeeded_ = true;
}

void CliExchange::writeFailed()
{
    // No failure_ is set here, so run prints writeEnd_ and then "the exchange ended without an
    // answer".
    finish();
}

void CliExchange::writeEnded(const QString &line) { writeEnd_ = line; }

void CliExchange::clockReceived(const QByteArray &record)
{
    if (goal_ != Goal::ClockGet)
        return;
    clockText_ = ClockRecord::text(record);
    succeeded_ = true;
}

void CliExchange::startClockTimer(int ms) { clockTimer_.start(ms); }

void CliExchange::stopClockTimer() { clockTimer_.stop(); }

void CliExchange::openProgress(int maximum) { progress_.start(QStringLiteral("Writing"), maximum); }

void CliExchange::closeProgress()
{
    // A final value is set only when no failure has been recorded.
    if (failure_.isEmpty()) // the frame is in, or the device confirmed the write
        progress_.setValue(std::numeric_limits<int>::max());
    progress_.finish();
}

void CliExchange::startResponseTimer(int ms)
{
    // Once the machine times an answer, the silence timer stops, so only one of the two can end a
    // read.
    silenceTimer_.stop();
    responseTimer_.start(ms);
}

void CliExchange::stopResponseTimer() { responseTimer_.stop(); }

void CliExchange::restartResponseTimer()
{
    // Restarts only a running timer; received bytes never start it.
    if (responseTimer_.isActive())
        responseTimer_.start();
}

// The window closes the port at its timer's next tick; a command is done
// once its own exchange has ended.
void CliExchange::startPortCloseTimer()
{
    // When neither a result nor a failure is set, nothing happens and a timer or the deadline ends
    // the command.
    if (succeeded_ || !failure_.isEmpty())
        finish();
}

void CliExchange::closePort() { port_.close(); }

} // namespace aviary::cli
