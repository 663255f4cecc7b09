#pragma once
// A configuration write in announced parts, each acknowledged by the device
// before the next goes out (Osprey). It blocks while it waits, so it runs on
// a write thread in the program, or in a command that has nothing else to
// do; the byte handler keeps running meanwhile (on the UI thread, or inside
// `poll`) and sets the flags of ConfigExchange that this sequence polls.
#include "ConfigExchange.h"
#include "WriteWaiting.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace aviary {

class AcknowledgedWrite
{
public:
    enum class Outcome {
        Sent,          // every part acknowledged
        Refused,       // "WRITEERROR" after a part
        NotResponding, // no "CfgOK" within the answer time of a part
        Stopped,       // the wait was given up (window closing, program ending)
        NotWritten,    // the model has no such write, or its key is missing; nothing sent
    };

    struct Result {
        Outcome outcome = Outcome::NotWritten;
        int parts = 0;      // of the image
        int failedPart = 0; // 1-based part the device did not confirm; 0 when none
        // Its last byte reached the line, so the device may have kept it
        // although its answer never came (lost, cut, or too late).
        bool failedPartSent = false;
    };

    // The transport advances the progress bar by every byte it sends; the
    // sequence adds nothing of its own. log tells of answers that answer nothing.
    using Waiting = WriteWaiting;

    // Sends the plain image as the exchange's profile describes it. Every part
    // is scrambled in place in a copy; acknowledged parts stay in the device
    // when a later one fails. A part is acknowledged by the first "CfgOK"
    // heard once its last byte has left the line; the answer time counts
    // from then.
    static Result run(ConfigExchange &exchange, Transport &transport, const QByteArray &key,
                      const QByteArray &plainImage, const Waiting &waiting);

    // The message box the sending step shows for an outcome ("Configuration
    // was sent", "Write Error", "Device Not Responding"); empty for Stopped
    // and NotWritten.
    static QString message(Outcome outcome);
    // The log line that says which parts the device holds, may hold, or does
    // not hold (WriteEnd); empty when nothing failed.
    static QString failureLogLine(const Result &result);
};

} // namespace aviary
