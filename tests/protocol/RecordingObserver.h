#pragma once
// An exchange observer that writes down every call as a short line
// ("log:...", "message:...", "ended:Completed"), so a test can compare the
// sequence, and keeps the last image received. Restarts of the response
// timer, one per frame byte, are only counted.
#include "ExchangeObserver.h"

#include <QByteArray>
#include <QStringList>
#include <functional>

namespace aviary::testing {

class RecordingObserver : public ExchangeObserver
{
public:
    void logLine(const QString &line) override { record("log:" + line); }
    void showMessage(const QString &text, MessageKind kind) override;
    void versionReceived(const QString &version) override { record("version:" + version); }
    void imageReceived(const QByteArray &plainImage) override;
    void imageRejected() override { record("rejected"); }
    void writeAcknowledged() override { record("acknowledged"); }
    void writeFailed() override { record("writeFailed"); }
    void macReceived(const QByteArray &mac) override { record("mac:" + mac.toHex(' ')); }
    void clockReceived(const QByteArray &record) override { this->record("clock:" + record.toHex(' ')); }
    void openProgress(int maximum) override { record(QStringLiteral("openProgress:%1").arg(maximum)); }
    void closeProgress() override { record("closeProgress"); }
    void startResponseTimer(int ms) override { record(QStringLiteral("startTimer:%1").arg(ms)); }
    void stopResponseTimer() override { record("stopTimer"); }
    void startClockTimer(int ms) override { record(QStringLiteral("startClockTimer:%1").arg(ms)); }
    void stopClockTimer() override { record("stopClockTimer"); }
    void restartResponseTimer() override { ++timerRestarts; }
    void startPortCloseTimer() override { record("portCloseTimer"); }
    void closePort() override { record("closePort"); }
    void firmwareProgress(int sent) override { record(QStringLiteral("progress:%1").arg(sent)); }
    void firmwareEnded(FirmwareEnd reason) override;

    static QString endName(FirmwareEnd reason);

    // Only the lines that start with prefix, prefix removed.
    QStringList with(const QString &prefix) const;

    QStringList events;
    QByteArray image;
    int imagesReceived = 0;
    int timerRestarts = 0;
    // Called after a message is recorded, as a nested event loop would run.
    std::function<void(const QString &)> onMessage;

private:
    void record(const QString &line) { events.append(line); }
};

} // namespace aviary::testing
