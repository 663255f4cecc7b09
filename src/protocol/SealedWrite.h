#pragma once
// The Finch family's configuration write: "\n\rCFGDATA", then one frame of
// 4104 bytes scrambled whole (the plain image, the byte 0x02, the 16-bit
// frame checksum of those 4097 bytes, five zeros), then a wait of up to
// 4000 ms for "CfgOK" or "WRITEERROR". It blocks while it waits, so the
// program runs it on its write thread; the byte handler keeps running
// meanwhile (on the UI thread, or inside `poll`) and sets the flags of
// ConfigExchange that it polls.
#include "ConfigExchange.h"
#include "WriteWaiting.h"

#include <QByteArray>
#include <QString>

namespace aviary {

class SealedWrite
{
public:
    static constexpr int kFrameSize = 4104;
    static constexpr uint8_t kMarker = 0x02;
    static constexpr int kWaitBeforeFrameMs = 10;
    static constexpr int kAnswerTimeoutMs = 4000; // from the frame's last byte
    static constexpr int kPollMs = 10;
    // The progress window: range, the step after the frame and the step on "CfgOK".
    static constexpr int kProgressMaximum = 4144;
    static constexpr int kProgressAfterFrame = 2048;
    static constexpr int kProgressOnAnswer = 4096;

    enum class Outcome {
        Sent,          // "CfgOK"
        Refused,       // "WRITEERROR"
        NotResponding, // no answer within kAnswerTimeoutMs
        Stopped,       // the wait was given up (window closing, program ending)
        NotWritten,    // the image key is missing; nothing sent
    };

    struct Result {
        Outcome outcome = Outcome::NotWritten;
        // The frame's last byte reached the line: without an answer the
        // device may hold the new configuration or the old one.
        bool frameSent = false;
    };

    // advance moves the bar by kProgressAfterFrame, then kProgressOnAnswer;
    // log tells of answers that answer nothing.
    using Waiting = WriteWaiting;

    // The models written this way (the Finch; Finchv2 has no write).
    static bool usedBy(Model model) { return model == Model::Finch; }

    // The scrambled 4104-byte frame of a plain image (its image checksum
    // stored at 4092 first); empty when the key is not usable.
    static QByteArray frame(const QByteArray &key, QByteArray plainImage);

    // Only a "CfgOK" heard once the frame's last byte has left the line
    // answers it; the answer time counts from then.
    static Result run(ConfigExchange &exchange, Transport &transport, const QByteArray &key,
                      const QByteArray &plainImage, const Waiting &waiting);

    // The message box for an outcome ("Configuration was sent", "Write Error",
    // "Device Not Responding"); empty for Stopped and NotWritten.
    static QString message(Outcome outcome);
    // What the device may hold after a write that got no answer (WriteEnd);
    // empty for the other outcomes ("Write ERROR..." tells of a refusal).
    static QString failureLogLine(const Result &result);
};

} // namespace aviary
