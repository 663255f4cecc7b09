/*
 * Runs one device operation at a time over a single line. Each start claims the session through
 * begin(), builds a fresh ExchangeRun or FirmwareRun and points the line's hooks at it. The run's
 * ended callback clears the run slot, schedules the run's deletion and passes the result either to
 * a chained next step or to endRun. endRun clears busy, stores and reports the result, and quits
 * the event loop that a blocking call such as read() waits in through waitFor. Write-and-verify
 * chains two exchange runs: the read back starts from inside the write's end.
 */
#include "DeviceSession.h"

#include "ExchangeRun.h"
#include "FirmwareRun.h"
#include "Layout.h"

#include <utility>

namespace aviary {

DeviceSession::DeviceSession(const ExchangeProfile &profile, const QByteArray &key, SessionLine &line,
                             SessionReport &report, SessionLimits limits, QObject *parent)
    : QObject(parent), profile_(profile), key_(key), line_(line), report_(report), limits_(limits), progress_(report)
{
    // The line's news goes to the run under way; between runs the line is closed.
    line_.setHooks({
        [this] {
            // The slots are QPointers, so a run already deleted reads as null and its news is
            // dropped.
            if (exchangeRun_)
                exchangeRun_->onReceived();
        },
        [this] {
            if (exchangeRun_)
                exchangeRun_->onLost();
            if (firmwareRun_)
                firmwareRun_->onLost();
        },
        [this](const QString &text) {
            if (exchangeRun_)
                exchangeRun_->onSendFailed(text);
            if (firmwareRun_)
                firmwareRun_->onSendFailed(text);
        },
        [this](int bytes) {
            if (exchangeRun_) // a firmware update counts blocks, not bytes
                exchangeRun_->onSent(bytes);
        },
    });
}

DeviceSession::~DeviceSession()
{
    // Cleared before the close, so closing the line and any news after it reach no hook that
    // captures this session while it is being destroyed.
    line_.setHooks({});
    line_.close();
}

// Each run starts from a fresh byte machine, as a device freshly opened, and
// is let go once it has told its end (it may still be on the stack). Without
// a next step the run's end is the session's.
ExchangeRun *DeviceSession::newExchangeRun(Next next)
{
    // A chained step passes its own next; only a plain run ends the session directly.
    if (!next)
        next = [this](const SessionResult &result) { endRun(result); };
    auto *run = new ExchangeRun(profile_, key_, line_, report_, progress_, limits_, sharedState_, this);
    exchangeRun_ = run;
    run->setEnded([this, run, next = std::move(next)](const SessionResult &result) {
        // By the time this queued end arrives, a later run may hold the slot; clearing it then
        // would cut that run off from the line's news.
        if (exchangeRun_ == run)
            exchangeRun_ = nullptr;
        run->deleteLater();
        // next may start the following run at once, for example the read back after a write, and
        // busy_ stays true across both.
        next(result);
    });
    return run;
}

FirmwareRun *DeviceSession::newFirmwareRun()
{
    auto *run = new FirmwareRun(profile_, line_, report_, progress_, limits_, this);
    firmwareRun_ = run;
    run->setEnded([this, run](const SessionResult &result) {
        if (firmwareRun_ == run)
            firmwareRun_ = nullptr;
        run->deleteLater();
        endRun(result);
    });
    return run;
}

bool DeviceSession::begin()
{
    // The one guard against two runs opening the line together; every start calls this first.
    if (busy_)
        return false;
    busy_ = true;
    return true;
}

void DeviceSession::endRun(const SessionResult &result)
{
    progress_.end();
    busy_ = false;
    lastResult_ = result;
    // Taken and cleared before the report, so a host that starts another blocking call from
    // ended() waits in its own loop and is not quit here.
    QEventLoop *const waiting = std::exchange(waiting_, nullptr);
    report_.ended(result);
    if (waiting)
        waiting->quit();
}

SessionResult DeviceSession::waitFor(bool started)
{
    // A refused start returns at once with only the reason line; lastResult_ keeps the previous
    // run's result.
    if (!started) {
        SessionResult refused;
        refused.lines << QStringLiteral("another exchange is under way on %1").arg(line_.name());
        return refused;
    }
    QEventLoop loop;
    waiting_ = &loop;
    // A run's end reaches endRun through a queued call, so busy_ still holds here after a
    // successful start; exec returns once endRun quits the loop.
    if (busy_)
        loop.exec();
    return lastResult_;
}

bool DeviceSession::startRead()
{
    if (!begin())
        return false;
    newExchangeRun()->startRead();
    return true;
}

bool DeviceSession::startWrite(const QByteArray &plainImage)
{
    if (!begin())
        return false;
    newExchangeRun()->startWrite(plainImage);
    return true;
}

bool DeviceSession::startWriteAndVerify(const QByteArray &plainImage, const Layout &layout)
{
    if (!begin())
        return false;
    // The layout is held by reference across both runs, so the caller must keep it alive until the
    // end.
    const Next readBack = [this, plainImage, &layout](const SessionResult &written) {
        if (!written.ok())
            return endRun(written);
        // Read back what the device stores, on the line opened anew.
        newExchangeRun([this, plainImage, &layout](SessionResult result) {
            if (!result.ok()) {
                result.lines << QStringLiteral("the written configuration could not be read back");
                return endRun(result);
            }
            // For example, an image that came back with two fields unlike the written ones yields
            // two differences, and the run ends as VerifyFailed.
            result.differences = imageDifferences(layout, plainImage, result.image);
            if (result.differences.isEmpty()) {
                report_.outcome(QStringLiteral("Verified"));
                return endRun(result);
            }
            result.ending = SessionResult::Ending::VerifyFailed;
            result.lines << QStringLiteral("verify failed: the device holds %1 field(s) other than written "
                                           "(written, then stored):")
                                .arg(result.differences.size());
            endRun(result);
        })->startRead();
    };
    // The write's end goes to readBack rather than to endRun, so the session stays busy until the
    // read back is over.
    newExchangeRun(readBack)->startWrite(plainImage);
    return true;
}

bool DeviceSession::startCompare(const QByteArray &shownImage, const Layout &layout)
{
    if (!begin())
        return false;
    ExchangeRun *run = newExchangeRun([this, shownImage, &layout](SessionResult result) {
        // A failed read keeps no differences, so an empty list only means a match when the result
        // is ok.
        if (result.ok())
            result.differences = imageDifferences(layout, shownImage, result.image);
        endRun(result);
    });
    // The list of differences is this call's answer, so the read's own outcome text goes to the
    // log.
    run->setOutcomesLogged();
    run->startRead();
    return true;
}

bool DeviceSession::startSetClock(const QByteArray &record, ConfigExchange::ClockSetting setting)
{
    if (!begin())
        return false;
    newExchangeRun()->startSetClock(record, setting);
    return true;
}

bool DeviceSession::startReadClock()
{
    if (!begin())
        return false;
    newExchangeRun()->startReadClock();
    return true;
}

bool DeviceSession::startFirmwareUpdate(const QByteArray &file)
{
    if (!begin())
        return false;
    newFirmwareRun()->startOverLine(file);
    return true;
}

bool DeviceSession::startFirmwareUpdateOverUsb(HidBackend &backend, const QByteArray &file)
{
    if (!begin())
        return false;
    // Over USB the firmware run is given the backend instead of using the line.
    newFirmwareRun()->startOverUsb(backend, file);
    return true;
}

// Each blocking form is its start followed by waitFor, so a refused start returns the refusal
// without waiting.
SessionResult DeviceSession::read() { return waitFor(startRead()); }

SessionResult DeviceSession::write(const QByteArray &plainImage) { return waitFor(startWrite(plainImage)); }

SessionResult DeviceSession::writeAndVerify(const QByteArray &plainImage, const Layout &layout)
{
    return waitFor(startWriteAndVerify(plainImage, layout));
}

SessionResult DeviceSession::compare(const QByteArray &shownImage, const Layout &layout)
{
    return waitFor(startCompare(shownImage, layout));
}

SessionResult DeviceSession::setClock(const QByteArray &record, ConfigExchange::ClockSetting setting)
{
    return waitFor(startSetClock(record, setting));
}

SessionResult DeviceSession::readClock() { return waitFor(startReadClock()); }

SessionResult DeviceSession::updateFirmware(const QByteArray &file) { return waitFor(startFirmwareUpdate(file)); }

SessionResult DeviceSession::updateFirmwareOverUsb(HidBackend &backend, const QByteArray &file)
{
    return waitFor(startFirmwareUpdateOverUsb(backend, file));
}

} // namespace aviary
