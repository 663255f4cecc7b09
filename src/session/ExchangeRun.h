#pragma once
// One configuration exchange with a device from opening the line to its end:
// a read, a write (direct, sealed or in acknowledged parts, as the model
// writes) or the device clock. It runs the model's byte machine, owns the
// exchange's timers and ends with one result. A start returns once the
// request is out; the result comes later, from the event loop, never from
// inside the start. A sealed or acknowledged write still waits inside its
// start (the sequence polls its flags between waits).
#include "ConfigExchange.h"
#include "ExchangeState.h"
#include "SessionLimits.h"
#include "SessionLine.h"
#include "SessionProgress.h"
#include "SessionReport.h"
#include "WriteWaiting.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace aviary {

class ExchangeRun : public QObject, private ExchangeObserver
{
public:
    ExchangeRun(const ExchangeProfile &profile, const QByteArray &key, SessionLine &line, SessionReport &report,
                SessionProgress &progress, const SessionLimits &limits, ExchangeState *sharedState = nullptr,
                QObject *parent = nullptr);
    ~ExchangeRun() override;

    // Where the one result goes; set before the start.
    void setEnded(std::function<void(const SessionResult &)> ended) { ended_ = std::move(ended); }

    void startRead();
    void startWrite(const QByteArray &plainImage);
    void startReadClock();
    // ReadBack: the run ends once the device's clock, read back, stands at
    // the time sent (Refused when it does not).
    void startSetClock(const QByteArray &record, ConfigExchange::ClockSetting setting);

    // A comparison's "Configuration was received" goes to the log: the list
    // of differences is its answer.
    void setOutcomesLogged() { outcomesLogged_ = true; }

    // The line's news, while this run owns it.
    void onReceived();
    void onLost();
    void onSendFailed(const QString &text);
    void onSent(int bytes);

private:
    enum class Goal { Read, Write, ClockSet, ClockConfirm, ClockGet };
    using Ending = SessionResult::Ending;

    bool openLine();
    SessionResult notStarted(const QString &line);
    SessionResult writeSealed(const QByteArray &plainImage);
    SessionResult writeInAcknowledgedParts(const QByteArray &plainImage);
    // How a write that waits on its answer waits here: clock since the write
    // began, the event loop between two looks at the flags.
    WriteWaiting threadWaiting(const QElapsedTimer &clock);
    // The lines of a write that did not end well: what ended it, the
    // device's refusal or the line gone, what the device may hold, the message.
    QStringList writeFailureLines(const QString &writeEnd, const QString &message) const;
    // Waits for the end of a run whose request is out, then concludes it.
    void awaitEnd();
    void concludeWaiting();
    // Hands the result on, from the event loop.
    void conclude(SessionResult result);
    SessionResult failed(Ending fallback, QStringList lines);
    void endBy(Ending ending, const QString &why);
    void fail(Ending ending, const QString &text);
    void onSilence();
    void onDeadline();
    void finish();

    // ExchangeObserver
    void logLine(const QString &line) override;
    void showMessage(const QString &text, MessageKind kind) override;
    void versionReceived(const QString &version) override;
    void macReceived(const QByteArray &mac) override;
    void imageReceived(const QByteArray &plainImage) override;
    void writeAcknowledged() override;
    void writeFailed() override;
    void writeEnded(const QString &line) override;
    void clockReceived(const QByteArray &record) override;
    void startClockTimer(int ms) override;
    void stopClockTimer() override;
    void openProgress(int maximum) override;
    void closeProgress() override;
    void startResponseTimer(int ms) override;
    void stopResponseTimer() override;
    void restartResponseTimer() override;
    void startPortCloseTimer() override;
    void closePort() override;

    SessionLimits limits_;
    QByteArray key_;
    SessionLine &line_;
    SessionReport &report_;
    SessionProgress &progress_;
    ExchangeState ownState_;
    ExchangeState &state_; // ownState_, or the host's
    ConfigExchange exchange_;
    QTimer responseTimer_;
    QTimer silenceTimer_;
    QTimer clockTimer_;
    QTimer deadlineTimer_;
    QTimer portCloseTimer_;
    std::function<void(const SessionResult &)> ended_;

    Goal goal_ = Goal::Read;
    bool finished_ = false;
    bool outcomesLogged_ = false;
    bool waiting_ = false;   // the request is out; finish() concludes the run
    bool concluded_ = false; // the result is on its way to the host
    bool succeeded_ = false;
    bool strayConfirmation_ = false; // the byte being handled is a "CfgOK" that answers no write of this run
    std::optional<Ending> cause_; // the first thing that ended the run otherwise than by its goal
    QString failure_;             // the first failure's text
    QStringList messages_;        // the device's and the byte machine's failure messages
    QString endedBy_;             // which limit ended a run that got no answer
    QString writeEnd_;            // what the device may hold after a write that ended without its answer
    QByteArray image_;
    QString clockText_;
    QDateTime clockSetTo_;        // the time a set sent, and since when
    QElapsedTimer clockSetSince_;
};

} // namespace aviary
