#pragma once
// The device clock on a model's "Main window" page (Heron3, Osprey): the
// buttons "Set Panel Timer" (Button1) and "Read Panel Timer" (Button2), the
// value label after "Panel Time:" and the reply timer Timer2. The byte
// machine sends the commands and captures the reply; this is the window's
// side of it, the same for every model with a clock.
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace aviary {

class ConfigExchange;
class ConfiguratorHost;
class FormControls;

class PanelClock : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReplyTimeoutMs = 1000;

    // Timer2 runs from the start; its first expiry, a second after the
    // window opens, finds no clock read of its own and leaves the port alone.
    PanelClock(ConfiguratorHost &host, ConfigExchange &exchange, QWidget *form);

    // Whether another exchange of the window (a read, a write, a firmware
    // update) runs: the reply timer never closes the port under it.
    void setOtherExchangeRunning(std::function<bool()> running) { otherExchangeRunning_ = std::move(running); }

    // The buttons, the caption and the value label (named valueLabelName,
    // blank until the first reply) in one row on parent.
    QWidget *createControls(QWidget *parent, FormControls &labels, const QString &valueLabelName);

    // setClockNow: the device clock set from the computer's local time.
    void setClockNow();
    // The same for a given time; a year outside 2000..2099 is refused with a
    // message. The clock is then read back: the log and the status bar say
    // whether the device took the time, or that it did not answer.
    void setClock(const QDateTime &time);
    // readClock: "\rGetTimer", then Timer2 waits for the reply.
    void readClock();
    // onReplyTimeout: no reply; the label keeps its text. The port is closed
    // when the clock read opened it and nothing else uses it meanwhile.
    void onReplyTimeout();

    // What the byte machine reports.
    void showReply(const QByteArray &record);
    void startTimer(int ms);
    void stopTimer();

    QTimer *timer() const { return replyTimer_; }
    QLabel *valueLabel() const { return value_; }

private:
    ConfiguratorHost &host_;
    ConfigExchange &exchange_;
    QWidget *form_;
    QTimer *replyTimer_;
    QLabel *value_ = nullptr;
    bool readOpenedPort_ = false; // the port was closed until Read Panel Timer opened it
    std::function<bool()> otherExchangeRunning_;
    QElapsedTimer settingSince_; // valid while a set waits for its read back
    QDateTime setTo_;

    void report(const QString &text);
};

} // namespace aviary
