#pragma once
// The time limits a host gives its session, on top of the device's own
// (response time, clock reply, a write's answer time).
// A limit of 0 (or less) is none: the window sets no overall deadline.
#include <QString>

namespace aviary {

struct SessionLimits {
    // A read, write or clock run, from opening the line: a line that keeps
    // sending bytes that are never an answer would otherwise hold it for ever.
    int deadlineMs = 30000;
    // A read the model answers without its response timer (Lark) ends after
    // the response time of silence rather than waiting while the line is open.
    bool silenceEndsRead = true;
    // Once the exchange has ended, the line closes after this long; 0 at once.
    int portCloseDelayMs = 0;
    // A firmware update: the wait for the bootloader (and for a USB device
    // to appear), then for each "ACK"; and the whole update.
    int firmwareAnswerMs = 60000;
    int firmwareDeadlineMs = 3600 * 1000;
    // Where the user sets the two deadlines, named in the line that tells
    // one ran out ("--timeout"); empty where they are not the user's.
    QString deadlineSetting;
    QString firmwareDeadlineSetting;
};

// "30 s, --timeout": a limit, and where the user sets it.
inline QString limitText(int ms, const QString &setting)
{
    const QString seconds = QStringLiteral("%1 s").arg(ms / 1000.0);
    return setting.isEmpty() ? seconds : seconds + QStringLiteral(", ") + setting;
}

} // namespace aviary
