#pragma once
// The simulated device: hears the line, answers as the model's application
// or bootloader would, stores what it is sent, and injects the chosen faults.
#include "Bootloader.h"
#include "CommandReader.h"
#include "DeviceClock.h"
#include "DeviceTraits.h"
#include "LineWriter.h"
#include "Options.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <deque>
#include <functional>
#include <random>

class QSocketNotifier;
class QTimer;

namespace aviary::devsim {

class DeviceState;
class Pty;

class Device : public QObject
{
    Q_OBJECT
public:
    Device(const Options &options, const QByteArray &key, Pty &pty, DeviceState &state, QObject *parent = nullptr);

    // A press of the reset button: the bootloader starts.
    void reset();
    // The simulator stops: a firmware transfer still open (waiting for more
    // blocks or for its closing quiet) ends here, so its blocks are stored.
    void stop();

private:
    void lineReadable();
    // Takes in what a UART at --read-baud has received by now.
    void paceLine();
    // Reads up to max bytes from the line and hears them; the count read,
    // 0 when nothing was waiting, -1 when the line failed.
    qint64 takeIn(qint64 max);
    void hangUp();

    void answerRead();
    void setClock(const QByteArray &record);
    void answerClock();
    void takeFrame(int part, const QByteArray &frame);
    void takeSingleFrame(const QByteArray &frame);
    void takeTwoPartFrame(int part, const QByteArray &frame);
    void takeOspreyPart(int part, const QByteArray &frame);
    void frameIncomplete(int part, int received, int expected);
    void refuseWrite(const QString &reason);
    void partAnnounced(int part);
    void answerWritten(const QString &parts, bool late);

    // The answer to a write that covered parts first..last: silence, a refusal
    // or, when `store` is called, "CfgOK".
    void conclude(int first, int last, const QString &problem, const std::function<void()> &store);

    const Options &options_;
    const DeviceTraits &traits_;
    const QByteArray key_;
    Pty &pty_;
    DeviceState &state_;
    std::mt19937 random_;
    LineWriter writer_;
    CommandReader reader_;
    Bootloader *bootloader_ = nullptr; // none when the bootloader is not on the serial line
    DeviceClock clock_;
    QSocketNotifier *readable_ = nullptr;
    int hangUpWaitedMs_ = 0;
    qint64 heard_ = 0; // bytes heard from the program, for the hang-up fault

    // Reading at the line rate: when the last byte taken in had all arrived.
    QElapsedTimer lineClock_;
    QTimer *paceTimer_ = nullptr;
    qint64 lineHeardUntilNs_ = 0;
    // Bytes seen waiting on the line, oldest first, each batch with the
    // earliest time its first byte can have been on the line: the look that
    // first saw it.
    struct SeenBatch {
        qint64 bytes;
        qint64 notBeforeNs;
    };
    std::deque<SeenBatch> seen_;
    bool pacing_ = false;  // bytes are waiting on the line

    // Part 1 of a two-part write, held until part 2 arrives.
    QByteArray heldPart1_;
    uint16_t heldPart1Checksum_ = 0;
    QString part1Problem_;
    bool part1Heard_ = false;
};

} // namespace aviary::devsim
