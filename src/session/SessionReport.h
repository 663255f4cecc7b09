#pragma once
// What a device session tells its host while a run goes on, and the one
// result each run ends with. The host decides how to show them: aviary-cli
// as lines on standard error and a progress bar, the window as boxes, its
// log pane and its progress window. Every call comes on the session's thread.
#include "ConfigDiff.h"
#include "ExchangeObserver.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace aviary {

enum class ProgressKind { Reading, Writing, Updating };

// How a run ended: once per run.
struct SessionResult {
    enum class Ending {
        Completed,
        NotStarted, // the line did not open, or the model has no such exchange: nothing was sent
        Refused,    // the device or its answer said no ("Invalid Data", "Write Error", "CRC ERROR")
        NoAnswer,   // a time limit ran out (response, silence, clock reply, bootloader, "ACK")
        Deadline,   // the run's overall deadline ran out
        LineLost,   // the port went away
        SendFailed, // the line did not take bytes
        Unfinished, // ended otherwise before its goal (a device reset mid-update)
        VerifyFailed,
    };

    Ending ending = Ending::NotStarted;
    // Why it failed, in order: what ended it, the line's problem, what the
    // device may hold, the message the device's answer earned. Empty on success.
    QStringList lines;
    QString deviceHolds; // after a write that ended without its answer (WriteEnd)
    // The device's refusals and the byte machine's own failure messages
    // ("Invalid Data", "Device Not Responding"), in the order they came: a
    // host that shows the messages as the device's words (the window's boxes).
    QStringList messages;
    QByteArray image;    // a read's plain image
    QString clockText;   // a clock read's "YY/MM/DD hh:mm:ss"
    QVector<ConfigDifference> differences; // a verify's fields, written then stored
    // A firmware update's figures.
    int blocks = 0;
    qint64 fileBytes = 0;
    qint64 transferMs = 0; // from "BOOT" to the end

    bool ok() const { return ending == Ending::Completed; }
};

class SessionReport
{
public:
    virtual ~SessionReport() = default;

    // A line of the exchange's log.
    virtual void logLine(const QString &line) = 0;
    // An outcome worth telling as it happens ("Configuration was sent").
    virtual void outcome(const QString &text) = 0;
    // A problem told as it happens, by a transfer thread.
    virtual void problem(const QString &text) = 0;
    // What the device tells of itself on the way: its firmware version
    // ("VerID:"), a Finch's MAC address.
    virtual void versionReceived(const QString &version) { Q_UNUSED(version) }
    virtual void macReceived(const QByteArray &mac) { Q_UNUSED(mac) }
    // Before a firmware update waits for the bootloader: the installer is
    // asked to reset the device. False stops the update before it starts.
    virtual bool askForReset() { return true; }

    // One progress at a time; the session counts, the host draws.
    virtual void progressStarted(ProgressKind kind, int maximum) = 0;
    virtual void progressMoved(int value) = 0;
    virtual void progressEnded() = 0;

    // The run is over and the line closed: once per run, last.
    virtual void ended(const SessionResult &result) { Q_UNUSED(result) }
};

} // namespace aviary
