#pragma once
// A session with one device model over one line: read, write (with a read
// back to verify), the device clock and firmware updates, one run at a
// time. Each run owns its timers, counts its progress in the one
// SessionProgress, tells the host what happens through SessionReport and
// ends with one SessionResult, reported last.
//
// A start returns once the run is under way and the host's event loop goes
// on; ended() tells the end, always later than the start returned. A start
// while a run is under way is refused: the line is never opened twice. The
// calls that return the result (read(), write() ...) start the run and wait
// for its end in an event loop of their own.
#include "ConfigExchange.h"
#include "ExchangeState.h"
#include "ExchangeProfile.h"
#include "SessionLimits.h"
#include "SessionLine.h"
#include "SessionProgress.h"
#include "SessionReport.h"

#include <QObject>
#include <QEventLoop>
#include <QPointer>

#include <functional>

namespace aviary {

class ExchangeRun;
class FirmwareRun;
class HidBackend;
class Layout;

class DeviceSession : public QObject
{
public:
    // key: the model's image key; empty where nothing is scrambled (the
    // clock, firmware). The profile, line and report must outlive the session.
    DeviceSession(const ExchangeProfile &profile, const QByteArray &key, SessionLine &line, SessionReport &report,
                  SessionLimits limits = {}, QObject *parent = nullptr);
    ~DeviceSession() override;

    // False: a run is under way, nothing was done.
    bool startRead();
    bool startWrite(const QByteArray &plainImage);
    bool startWriteAndVerify(const QByteArray &plainImage, const Layout &layout);
    // Compare with Device: a read whose answer is the fields the device holds
    // otherwise than shownImage (SessionResult::differences). The layout must
    // last until the end.
    bool startCompare(const QByteArray &shownImage, const Layout &layout);
    // ReadBack: the clock is read back and must stand at the time sent.
    bool startSetClock(const QByteArray &record,
                       ConfigExchange::ClockSetting setting = ConfigExchange::ClockSetting::SetOnly);
    bool startReadClock();
    bool startFirmwareUpdate(const QByteArray &file);
    bool startFirmwareUpdateOverUsb(HidBackend &backend, const QByteArray &file);
    // From a start until ended() has been told.
    bool busy() const { return busy_; }
    // The runs' byte machines keep their state in the host's (the window's,
    // which its receive pipeline reads) rather than each in its own.
    void shareExchangeState(ExchangeState &state) { sharedState_ = &state; }

    SessionResult read();
    SessionResult write(const QByteArray &plainImage);
    // Writes, then once the device has confirmed reads the configuration
    // back and holds it against what was written: "Verified", or the fields
    // that differ (VerifyFailed). The layout must last until the end.
    SessionResult writeAndVerify(const QByteArray &plainImage, const Layout &layout);
    SessionResult compare(const QByteArray &shownImage, const Layout &layout);
    SessionResult setClock(const QByteArray &record,
                           ConfigExchange::ClockSetting setting = ConfigExchange::ClockSetting::SetOnly);
    SessionResult readClock();
    // The line is not opened for an update over USB.
    SessionResult updateFirmware(const QByteArray &file);
    SessionResult updateFirmwareOverUsb(HidBackend &backend, const QByteArray &file);

private:
    using Next = std::function<void(const SessionResult &)>;
    ExchangeRun *newExchangeRun(Next next = {});
    FirmwareRun *newFirmwareRun();
    bool begin();
    void endRun(const SessionResult &result);
    SessionResult waitFor(bool started);

    const ExchangeProfile &profile_;
    QByteArray key_;
    SessionLine &line_;
    SessionReport &report_;
    SessionLimits limits_;
    SessionProgress progress_;
    ExchangeState *sharedState_ = nullptr;
    QPointer<ExchangeRun> exchangeRun_;
    QPointer<FirmwareRun> firmwareRun_;
    bool busy_ = false;
    QEventLoop *waiting_ = nullptr; // a call that returns the result waits here
    SessionResult lastResult_;
};

} // namespace aviary
