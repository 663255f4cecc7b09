#pragma once
// What the device hears while its application runs: the terminal commands of
// the configuration exchange and the clock, and the image frames that follow a
// write announcement. One byte at a time; bytes that form no command are
// reported once the line has been quiet for a moment.
#include "DeviceTraits.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

namespace aviary::devsim {

class CommandReader : public QObject
{
    Q_OBJECT
public:
    CommandReader(WriteForm writeForm, int frameTimeoutMs, QObject *parent = nullptr);

    void feed(char byte);
    void reset();

signals:
    void readRequested();
    void exitRequested();
    void clockSetRequested(const QByteArray &record);
    void clockRequested();
    // A write frame is announced; part 1..3 (1 for a single-frame write).
    void partAnnounced(int part);
    // part: 0 for a single-frame write, else 1..3 as announced.
    void frameReceived(int part, const QByteArray &frame);
    // The line went quiet inside a frame; part -1 is a clock record.
    void frameIncomplete(int part, int received, int expected);
    // A write announcement the device cannot take (unknown part byte, or no image).
    void writeRefused(const QString &reason);
    void ignored(const QByteArray &bytes);

private:
    enum class State { Terminal, PartSelector, Frame, ClockRecord };

    void matchCommand();
    void announcementHeard();
    void selectPart(uint8_t selector);
    void startFrame(int part, int size);
    void timedOut();
    void flushIgnored();

    const WriteForm writeForm_;
    State state_ = State::Terminal;
    QByteArray pending_; // terminal bytes since the last command
    QByteArray frame_;
    int framePart_ = 0;
    int frameSize_ = 0;
    QTimer frameTimer_;
    QTimer quietTimer_;
};

} // namespace aviary::devsim
