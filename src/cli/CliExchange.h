#pragma once
// A configuration read or write with a device on a serial port, run by the
// same byte machine as the configurator window. The window's message boxes
// become lines on standard error; the outcome becomes the exit status.
#include "ConfigExchange.h"
#include "ExchangeState.h"
#include "ProgressBar.h"
#include "DevicePort.h"
#include "WriteWaiting.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace aviary::cli {

class CliExchange : public QObject, private ExchangeObserver
{
public:
    struct Options {
        bool progress = true; // the bar on standard error
        bool verbose = false; // the log pane's lines on standard error
        // The whole command, from opening the port, besides the device's
        // response time: a line that keeps sending bytes that are never an
        // answer would otherwise hold it for ever.
        int deadlineMs = kDefaultDeadlineMs;
    };
    static constexpr int kDefaultDeadlineMs = 30000;

    CliExchange(Model model, const QByteArray &key, Options options);
    ~CliExchange() override;

    // Each returns an exit status and prints its own messages.
    int read(const QString &portName, QByteArray *plainImage);
    int write(const QString &portName, const QByteArray &plainImage);
    // The device clock (Heron3, Osprey): send a record, or read the clock
    // as the window's label shows it ("YY/MM/DD hh:mm:ss").
    int setClock(const QString &portName, const QByteArray &record);
    int readClock(const QString &portName, QString *text);

private:
    enum class Goal { Read, Write, ClockSet, ClockGet };

    bool openPort(const QString &portName);
    int writeSealed(const QByteArray &plainImage);
    int writeInAcknowledgedParts(const QByteArray &plainImage);
    // How a write that waits on its answer waits here: clock since the write
    // began, the event loop between two looks at the flags.
    WriteWaiting threadWaiting(const QElapsedTimer &clock);
    // The lines of a write that did not end well: what ended it, the
    // device's refusal or the port gone, what the device may hold, and the
    // window's message.
    void printWriteFailure(const QString &writeEnd, const QString &message);
    int run(Goal goal);
    void onReadyRead();
    void onSilence();
    void onDeadline();
    void finish();

    // ExchangeObserver
    void logLine(const QString &line) override;
    void showMessage(const QString &text, MessageKind kind) override;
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

    Options options_;
    QByteArray key_;
    DevicePort port_;
    ExchangeState state_;
    ConfigExchange exchange_;
    ProgressBar progress_;
    QTimer responseTimer_;
    QTimer silenceTimer_;
    QTimer clockTimer_;
    QTimer deadlineTimer_;
    QEventLoop loop_;

    Goal goal_ = Goal::Read;
    bool finished_ = false;
    bool succeeded_ = false;
    QString failure_;
    QString endedBy_; // which rule ended a command that got no answer
    QString writeEnd_; // what the device may hold after a write that ended without its answer
    QByteArray image_;
    QString clockText_;
};

} // namespace aviary::cli
