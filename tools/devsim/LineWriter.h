#pragma once
// Everything the device sends goes through here: noise before tokens, random
// chunking, line-rate pacing, and the hang-up marker of a fault.
#include "Options.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <random>

class QSocketNotifier;

namespace aviary::devsim {

class Pty;

class LineWriter : public QObject
{
    Q_OBJECT
public:
    LineWriter(Pty &pty, const Faults &faults, std::mt19937 &random, QObject *parent = nullptr);

    // A token as a device sends it: CR LF first, so that the program's token
    // recogniser starts a fresh run whatever it heard before.
    void sendToken(const QByteArray &token);
    void sendBytes(const QByteArray &bytes);
    // An acknowledgement ("CfgOK", "ACK"): the token, or only its first bytes
    // and nothing ever after when the fault asks for it.
    void sendAck(const QByteArray &token);
    // Hang the line up once everything queued so far is out.
    void hangUpWhenSent();
    // Drops whatever is not sent yet (the device was reset).
    void clear();

signals:
    void hangUpDue();

private:
    struct Item {
        QByteArray data;
        qsizetype sent = 0;
        bool hangUp = false;
    };

    void enqueue(Item item);
    void pump();
    void waitUntil(qint64 nanoseconds);
    QByteArray noise();
    int randomInt(int low, int high);

    Pty &pty_;
    const Faults &faults_;
    std::mt19937 &random_;
    std::deque<Item> queue_;
    QTimer timer_;
    QSocketNotifier *writable_ = nullptr;
    QElapsedTimer clock_;
    qint64 resumeAt_ = 0; // nanoseconds on clock_ before which nothing more goes out
    int chunkLeft_ = 0;
    bool muted_ = false; // an acknowledgement was cut short: nothing more goes out
};

} // namespace aviary::devsim
