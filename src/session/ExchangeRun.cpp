#include "ExchangeRun.h"

#include "AcknowledgedWrite.h"
#include "SealedWrite.h"

namespace aviary {

namespace {

const QString kNoAnswer = QStringLiteral("the exchange ended without an answer");

QString deviceNotResponding() { return AcknowledgedWrite::message(AcknowledgedWrite::Outcome::NotResponding); }

// A clock read back after a set stands where the time sent has gone on to,
// give or take its ticking on while the reply is on its way (as the window's
// clock panel confirms a set).
bool clockStandsAt(const QByteArray &record, const QDateTime &expected)
{
    constexpr qint64 kToleranceS = 3;
    const QDateTime read = ClockRecord::dateTime(record);
    return read.isValid() && expected.isValid() && qAbs(read.secsTo(expected)) <= kToleranceS;
}

} // namespace

ExchangeRun::ExchangeRun(const ExchangeProfile &profile, const QByteArray &key, SessionLine &line,
                         SessionReport &report, SessionProgress &progress, const SessionLimits &limits,
                         ExchangeState *sharedState, QObject *parent)
    : QObject(parent), limits_(limits), key_(key), line_(line), report_(report), progress_(progress),
      state_(sharedState ? *sharedState : ownState_), exchange_(profile, state_, line.transport(), *this, key),
      responseTimer_(this), silenceTimer_(this), clockTimer_(this), deadlineTimer_(this), portCloseTimer_(this)
{
    responseTimer_.setObjectName(QStringLiteral("ResponseTimer"));
    silenceTimer_.setObjectName(QStringLiteral("SilenceTimer"));
    clockTimer_.setObjectName(QStringLiteral("ClockTimer"));
    deadlineTimer_.setObjectName(QStringLiteral("DeadlineTimer"));
    portCloseTimer_.setObjectName(QStringLiteral("PortCloseTimer"));
    for (QTimer *timer : {&responseTimer_, &silenceTimer_, &clockTimer_, &deadlineTimer_, &portCloseTimer_})
        timer->setSingleShot(true);
    // As on a line freshly opened, no frame is under way (a host's state may
    // hold one its own byte machine began and never finished).
    state_.ReceivingImage = false;
    connect(&responseTimer_, &QTimer::timeout, this, [this] {
        endBy(Ending::NoAnswer, QStringLiteral("no answer within the device's response time (%1 ms)")
                                    .arg(responseTimer_.interval()));
        exchange_.responseTimeout();
        finish();
    });
    connect(&deadlineTimer_, &QTimer::timeout, this, &ExchangeRun::onDeadline);
    connect(&silenceTimer_, &QTimer::timeout, this, &ExchangeRun::onSilence);
    // A coarse timer may end up to 5 % early: a device would be called silent
    // before its response time is over.
    for (QTimer *timer : {&responseTimer_, &silenceTimer_, &clockTimer_, &portCloseTimer_})
        timer->setTimerType(Qt::PreciseTimer);
    connect(&clockTimer_, &QTimer::timeout, this, [this] {
        exchange_.clockTimeout();
        if (!cause_)
            cause_ = Ending::NoAnswer;
        failure_ = QStringLiteral("no clock reply within %1 ms").arg(ConfigExchange::kClockReplyTimeoutMs);
        finish();
    });
    connect(&portCloseTimer_, &QTimer::timeout, this, &ExchangeRun::finish);
}

// A run given up half way (its session closing) leaves the line closed; one
// that has concluded closed it already, and the line may be another run's now.
ExchangeRun::~ExchangeRun()
{
    if (!concluded_)
        line_.close();
}

bool ExchangeRun::openLine()
{
    if (!line_.open())
        return false;
    if (limits_.deadlineMs > 0)
        deadlineTimer_.start(limits_.deadlineMs);
    return true;
}

SessionResult ExchangeRun::notStarted(const QString &line)
{
    finish();
    progress_.end();
    line_.close();
    SessionResult result;
    result.ending = Ending::NotStarted;
    result.lines << line;
    return result;
}

// Begun in lower case, as every line of a failure is.
static QString openFailureLine(const SessionLine &line)
{
    QString text = line.openFailure();
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

void ExchangeRun::startRead()
{
    if (!openLine())
        return conclude(notStarted(openFailureLine(line_)));
    goal_ = Goal::Read;
    progress_.start(ProgressKind::Reading, exchange_.profile().frame.frameSize());
    exchange_.sendReadRequest();
    // A command must end: where the model starts no response timer, silence
    // for the response time counts as no answer.
    if (!responseTimer_.isActive() && limits_.silenceEndsRead)
        silenceTimer_.start(exchange_.profile().responseTimeoutMs);
    awaitEnd();
}

void ExchangeRun::startWrite(const QByteArray &plainImage)
{
    if (!openLine())
        return conclude(notStarted(openFailureLine(line_)));
    goal_ = Goal::Write;
    line_.transport().WaitMs(100);
    if (exchange_.profile().acknowledgedWrite)
        return conclude(writeInAcknowledgedParts(plainImage));
    if (SealedWrite::usedBy(exchange_.profile().model))
        return conclude(writeSealed(plainImage));
    if (!exchange_.writeImage(plainImage))
        return conclude(
            notStarted(QStringLiteral("the %1 is not written on this line").arg(modelId(exchange_.profile().model))));
    awaitEnd();
}

// The window runs this on its write thread while the UI thread handles the
// received bytes; here the waits between two looks at the flags handle them.
SessionResult ExchangeRun::writeSealed(const QByteArray &plainImage)
{
    progress_.start(ProgressKind::Writing, SealedWrite::kProgressMaximum);
    QElapsedTimer clock;
    clock.start();
    WriteWaiting waiting = threadWaiting(clock);
    waiting.advance = [this](int value) { progress_.advance(value); };
    const SealedWrite::Result result = SealedWrite::run(exchange_, line_.transport(), key_, plainImage, waiting);
    finish();
    progress_.end();
    line_.close();
    switch (result.outcome) {
    case SealedWrite::Outcome::NotWritten:
        return notStarted(QStringLiteral("the image key for %1 is missing").arg(modelId(exchange_.profile().model)));
    case SealedWrite::Outcome::Sent:
        report_.outcome(SealedWrite::message(result.outcome));
        return {Ending::Completed};
    case SealedWrite::Outcome::Stopped:
    case SealedWrite::Outcome::Refused:
    case SealedWrite::Outcome::NotResponding:
        break;
    }
    const QString deviceHolds = SealedWrite::failureLogLine(result);
    SessionResult failure = failed(result.outcome == SealedWrite::Outcome::Refused ? Ending::Refused : Ending::NoAnswer,
                                   writeFailureLines(deviceHolds, SealedWrite::message(result.outcome)));
    failure.deviceHolds = deviceHolds;
    return failure;
}

// As the sealed write: the window's write thread, here the waits on this one.
SessionResult ExchangeRun::writeInAcknowledgedParts(const QByteArray &plainImage)
{
    progress_.start(ProgressKind::Writing, exchange_.profile().acknowledgedWrite->progressMaximum);
    QElapsedTimer clock;
    clock.start();
    const AcknowledgedWrite::Result result =
        AcknowledgedWrite::run(exchange_, line_.transport(), key_, plainImage, threadWaiting(clock));
    finish();
    progress_.end();
    line_.close();
    if (result.outcome == AcknowledgedWrite::Outcome::NotWritten)
        return notStarted(QStringLiteral("the %1 is not written on this line").arg(modelId(exchange_.profile().model)));
    if (result.outcome == AcknowledgedWrite::Outcome::Sent) {
        report_.outcome(AcknowledgedWrite::message(result.outcome));
        return {Ending::Completed};
    }
    const QString deviceHolds = AcknowledgedWrite::failureLogLine(result);
    SessionResult failure =
        failed(result.outcome == AcknowledgedWrite::Outcome::Refused ? Ending::Refused : Ending::NoAnswer,
               writeFailureLines(deviceHolds, AcknowledgedWrite::message(result.outcome)));
    failure.deviceHolds = deviceHolds;
    return failure;
}

WriteWaiting ExchangeRun::threadWaiting(const QElapsedTimer &clock)
{
    // Once the run has ended (its deadline, the line gone) every wait is over.
    constexpr qint64 kPastEveryWait = qint64(1) << 40;
    return {[this, &clock] { return clock.elapsed() + (finished_ ? kPastEveryWait : 0); },
            [this](int ms) {
                QEventLoop wait;
                QTimer::singleShot(ms, &wait, &QEventLoop::quit);
                wait.exec();
                onReceived();
            },
            {},
            {},
            [this](const QString &line) { logLine(line); }};
}

QStringList ExchangeRun::writeFailureLines(const QString &writeEnd, const QString &message) const
{
    QStringList lines;
    if (!endedBy_.isEmpty())
        lines << endedBy_;
    if (!failure_.isEmpty() && failure_ != message) // "Write ERROR", the line gone
        lines << failure_;
    if (!writeEnd.isEmpty())
        lines << writeEnd;
    if (!message.isEmpty())
        lines << message;
    return lines;
}

void ExchangeRun::startSetClock(const QByteArray &record, ConfigExchange::ClockSetting setting)
{
    if (!openLine())
        return conclude(notStarted(openFailureLine(line_)));
    const bool readBack = setting == ConfigExchange::ClockSetting::ReadBack;
    goal_ = readBack ? Goal::ClockConfirm : Goal::ClockSet;
    // Without the read back no answer is awaited: the run is done once the record is out.
    succeeded_ = !readBack;
    clockSetTo_ = ClockRecord::dateTime(record);
    clockSetSince_.start();
    if (!exchange_.sendClockSet(record, setting))
        return conclude(notStarted(QStringLiteral("the %1 has no clock").arg(modelId(exchange_.profile().model))));
    awaitEnd();
}

void ExchangeRun::startReadClock()
{
    if (!openLine())
        return conclude(notStarted(openFailureLine(line_)));
    goal_ = Goal::ClockGet;
    if (!exchange_.sendClockRead())
        return conclude(notStarted(QStringLiteral("the %1 has no clock").arg(modelId(exchange_.profile().model))));
    awaitEnd();
}

void ExchangeRun::awaitEnd()
{
    if (!finished_ && failure_.isEmpty()) {
        onReceived(); // whatever arrived during the blocking waits
        if (!finished_) {
            waiting_ = true;
            return;
        }
    }
    concludeWaiting();
}

// finish() may come from deep inside the byte machine: the line is closed
// and the write given up only once the event loop is back here.
void ExchangeRun::concludeWaiting()
{
    waiting_ = false;
    finish();
    progress_.end();
    // A frame cut short is over with its run: a shared state would otherwise
    // take the bytes that come after it for the rest of the image.
    state_.ReceivingImage = false;
    // A write ended otherwise than by its answer or the response time (the
    // line gone, a failed send) is given up here.
    if (goal_ == Goal::Write && writeEnd_.isEmpty())
        writeEnd_ = exchange_.abandonWrite();
    line_.close();
    if (succeeded_ && failure_.isEmpty()) {
        SessionResult result{Ending::Completed};
        result.image = image_;
        result.clockText = clockText_;
        return conclude(result);
    }
    if (goal_ == Goal::Write) {
        const QString notResponding = deviceNotResponding();
        QStringList lines = writeFailureLines(writeEnd_, failure_ == notResponding ? notResponding : QString());
        if (failure_.isEmpty())
            lines << kNoAnswer;
        SessionResult result = failed(Ending::Unfinished, lines);
        result.deviceHolds = writeEnd_;
        return conclude(result);
    }
    QStringList lines;
    if (!endedBy_.isEmpty())
        lines << endedBy_;
    lines << (failure_.isEmpty() ? kNoAnswer : failure_);
    conclude(failed(Ending::Unfinished, lines));
}

void ExchangeRun::conclude(SessionResult result)
{
    if (concluded_)
        return;
    concluded_ = true;
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)] { ended_(result); }, Qt::QueuedConnection);
}

SessionResult ExchangeRun::failed(Ending fallback, QStringList lines)
{
    SessionResult result;
    result.ending = cause_.value_or(fallback);
    result.lines = std::move(lines);
    result.messages = messages_;
    return result;
}

void ExchangeRun::endBy(Ending ending, const QString &why)
{
    if (!cause_)
        cause_ = ending;
    endedBy_ = why;
}

void ExchangeRun::fail(Ending ending, const QString &text)
{
    if (!failure_.isEmpty())
        return;
    failure_ = text;
    if (!cause_)
        cause_ = ending;
}

void ExchangeRun::onReceived()
{
    while (!finished_ && line_.isOpen()) {
        const QByteArray bytes = line_.readAvailable();
        if (bytes.isEmpty())
            return;
        if (silenceTimer_.isActive())
            silenceTimer_.start();
        for (char c : bytes) {
            exchange_.ReceiveByte(uint8_t(c));
            strayConfirmation_ = false;
            if (finished_)
                return;
        }
        if (goal_ == Goal::Read && state_.ReceivingImage)
            progress_.setValue(state_.ImageByteCount);
    }
}

void ExchangeRun::onLost()
{
    if (!cause_)
        cause_ = Ending::LineLost;
    failure_ = QStringLiteral("the port %1 went away").arg(line_.name());
    finish();
}

void ExchangeRun::onSendFailed(const QString &text)
{
    fail(Ending::SendFailed, QStringLiteral("cannot send on %1: %2").arg(line_.name(), text));
}

void ExchangeRun::onSent(int bytes) { progress_.advance(bytes); }

void ExchangeRun::onSilence()
{
    endBy(Ending::NoAnswer,
          QStringLiteral("nothing received for the device's response time (%1 ms)").arg(silenceTimer_.interval()));
    exchange_.responseTimeout();
    finish();
}

void ExchangeRun::onDeadline()
{
    if (finished_)
        return;
    endBy(Ending::Deadline, QStringLiteral("not done within the command's deadline (%1)")
                                .arg(limitText(limits_.deadlineMs, limits_.deadlineSetting)));
    // As the device's response time ends it: the line closes, nothing is kept.
    exchange_.responseTimeout();
    finish();
}

void ExchangeRun::finish()
{
    responseTimer_.stop();
    silenceTimer_.stop();
    clockTimer_.stop();
    deadlineTimer_.stop();
    portCloseTimer_.stop();
    if (finished_)
        return;
    finished_ = true;
    if (!failure_.isEmpty())
        succeeded_ = false;
    if (waiting_)
        QMetaObject::invokeMethod(this, &ExchangeRun::concludeWaiting, Qt::QueuedConnection);
}

void ExchangeRun::logLine(const QString &line) { report_.logLine(line); }

void ExchangeRun::showMessage(const QString &text, MessageKind kind)
{
    if (kind == MessageKind::Error || text == QLatin1String("Invalid Data")) {
        messages_ << text;
        fail(text == deviceNotResponding() ? Ending::NoAnswer : Ending::Refused, text);
        return;
    }
    if (!succeeded_ || outcomesLogged_) // not what this run waits for ("CfgOK" during a read)
        return logLine(text);
    report_.outcome(text);
}

void ExchangeRun::imageReceived(const QByteArray &plainImage)
{
    if (goal_ != Goal::Read)
        return;
    image_ = plainImage;
    succeeded_ = true;
}

void ExchangeRun::writeAcknowledged()
{
    if (goal_ == Goal::Write)
        succeeded_ = true;
    else
        strayConfirmation_ = true;
}

void ExchangeRun::writeFailed() { finish(); }

void ExchangeRun::writeEnded(const QString &line) { writeEnd_ = line; }

void ExchangeRun::clockReceived(const QByteArray &record)
{
    if (goal_ != Goal::ClockGet && goal_ != Goal::ClockConfirm)
        return;
    clockText_ = ClockRecord::text(record);
    // Where the device's clock should stand now, give or take the way there and back.
    if (goal_ == Goal::ClockGet || clockStandsAt(record, clockSetTo_.addMSecs(clockSetSince_.elapsed())))
        succeeded_ = true;
    else
        fail(Ending::Refused, QStringLiteral("the device did not take the time: its clock reads %1").arg(clockText_));
}

void ExchangeRun::versionReceived(const QString &version) { report_.versionReceived(version); }

void ExchangeRun::macReceived(const QByteArray &mac) { report_.macReceived(mac); }

void ExchangeRun::startClockTimer(int ms) { clockTimer_.start(ms); }

void ExchangeRun::stopClockTimer() { clockTimer_.stop(); }

void ExchangeRun::openProgress(int maximum) { progress_.start(ProgressKind::Writing, maximum); }

void ExchangeRun::closeProgress()
{
    if (strayConfirmation_)
        return;
    if (failure_.isEmpty()) // the frame is in, or the device confirmed the write
        progress_.fill();
    progress_.end();
}

void ExchangeRun::startResponseTimer(int ms)
{
    silenceTimer_.stop();
    responseTimer_.start(ms);
}

void ExchangeRun::stopResponseTimer()
{
    // The byte machine stops the response timer on a write's "CfgOK"; one
    // that comes during a read or a clock run answers nothing, and the run
    // still waits for its own answer (the window sets no overall deadline).
    if (strayConfirmation_)
        return;
    responseTimer_.stop();
}

void ExchangeRun::restartResponseTimer()
{
    if (responseTimer_.isActive())
        responseTimer_.start();
}

// The exchange is over once it has its answer or has failed; the line
// closes at once, or after the host's delay.
void ExchangeRun::startPortCloseTimer()
{
    if (!succeeded_ && failure_.isEmpty())
        return;
    if (limits_.portCloseDelayMs > 0)
        portCloseTimer_.start(limits_.portCloseDelayMs);
    else
        finish();
}

void ExchangeRun::closePort() { line_.close(); }

} // namespace aviary
