#pragma once
// What a configuration write that did not end well leaves in the device, as
// far as the program can know it: parts the device confirmed are written; a
// part whose last byte reached the line without an answer (the answer lost,
// cut or late) may or may not be; the rest are still the old configuration.
// The window's log and aviary-cli say it in the same words.
#include <QString>

namespace aviary {

struct WriteEnd {
    int parts = 1;                // parts of the image
    bool answeredPerPart = false; // each part confirmed before the next (Osprey); else one answer for all
    int confirmed = 0;            // parts the device confirmed
    int sent = 0;                 // parts whose last byte reached the line, the confirmed ones included
    bool refused = false;         // the device refused the part after the confirmed ones

    QString line() const;
};

// The log line of a "CfgOK" heard before what it would answer had all left
// the line: part (1-based) of a write answered part by part, or 0 for the
// whole configuration.
QString earlyAnswerLine(int part);

} // namespace aviary
