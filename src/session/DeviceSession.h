#pragma once
// A session with one device model over one line: read, write (with a read
// back to verify), the device clock and firmware updates, one run at a
// time. Each run owns its timers, counts its progress in the one
// SessionProgress, tells the host what happens through SessionReport and
// ends with one SessionResult, returned and reported last. A run waits in
// an event loop of its own, so the host's events go on meanwhile.
#include "ExchangeProfile.h"
#include "SessionLimits.h"
#include "SessionLine.h"
#include "SessionProgress.h"
#include "SessionReport.h"

#include <QObject>
#include <QPointer>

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

    SessionResult read();
    SessionResult write(const QByteArray &plainImage);
    // Writes, then once the device has confirmed reads the configuration
    // back and holds it against what was written: "Verified", or the fields
    // that differ (VerifyFailed).
    SessionResult writeAndVerify(const QByteArray &plainImage, const Layout &layout);
    SessionResult setClock(const QByteArray &record);
    SessionResult readClock();
    // The line is not opened for an update over USB.
    SessionResult updateFirmware(const QByteArray &file);
    SessionResult updateFirmwareOverUsb(HidBackend &backend, const QByteArray &file);

private:
    template <typename Run, typename Go>
    SessionResult runWith(Run *run, Go go);
    ExchangeRun *newExchangeRun();
    FirmwareRun *newFirmwareRun();

    const ExchangeProfile &profile_;
    QByteArray key_;
    SessionLine &line_;
    SessionReport &report_;
    SessionLimits limits_;
    SessionProgress progress_;
    QPointer<ExchangeRun> exchangeRun_;
    QPointer<FirmwareRun> firmwareRun_;
};

} // namespace aviary
