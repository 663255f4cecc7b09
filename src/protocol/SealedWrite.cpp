/*
 * Builds and sends the single-frame configuration write and waits for its answer. frame pads or
 * cuts the image to one part and stores its image checksum. It appends the marker byte and a
 * 16-bit checksum of those bytes, low byte first, then scrambles the whole frame, trailing zeros
 * included. run clears the write flags, sends the command text, waits, then sends the frame. It
 * polls ConfigExchange until an acknowledgement after the frame, a refusal, the timeout or a stop
 * request. message and failureLogLine turn the outcome into the box text and the log line.
 */
#include "SealedWrite.h"

#include "Codec.h"
#include "ExchangeTexts.h"
#include "ImageFrame.h"
#include "ImageKeys.h"
#include "WriteEnd.h"

#include <algorithm>
#include <cstring>

namespace aviary {

namespace {

void send(Transport &transport, const QByteArray &bytes)
{
    transport.SendBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

} // namespace

QByteArray SealedWrite::frame(const QByteArray &key, QByteArray plainImage)
{
    if (key.size() != ImageKeys::kKeyLength)
        return {};
    constexpr int imageSize = FrameFormat::kPartSize;
    plainImage.resize(imageSize, '\0');
    ImageFrame::storeImageChecksum(plainImage);

    QByteArray frame(kFrameSize, '\0');
    std::memcpy(frame.data(), plainImage.constData(), imageSize);
    frame[imageSize] = char(kMarker);
    // The checksum covers the image plus the marker (imageSize + 1 bytes) and is written before
    // scrambling, so it is checked against the descrambled bytes.
    const uint16_t crc = Crc16(reinterpret_cast<const uint8_t *>(frame.constData()), imageSize + 1);
    ImageFrame::writeLe16(frame.data() + imageSize + 1, crc);
    ScrambleImage(reinterpret_cast<uint8_t *>(frame.data()), kFrameSize, key.constData(), int(key.size()));
    return frame;
}

SealedWrite::Result SealedWrite::run(ConfigExchange &exchange, Transport &transport, const QByteArray &key,
                                     const QByteArray &plainImage, const Waiting &waiting)
{
    const QByteArray bytes = frame(key, plainImage);
    if (bytes.isEmpty())
        return {Outcome::NotWritten};

    // Cleared before anything goes out: an answer that the UI thread handles
    // before this thread gets on again must not be wiped.
    exchange.clearWriteFlags();
    // The send-failure count is taken before both sends; if it has changed after them, handedOver
    // is false and the result never reports the frame as sent.
    const unsigned failures = transport.sendFailures();
    send(transport, QByteArrayLiteral("\n\rCFGDATA"));
    transport.WaitMs(kWaitBeforeFrameMs);
    send(transport, bytes);
    if (waiting.advance)
        waiting.advance(kProgressAfterFrame);

    // The answer time counts from the frame's last byte on the line, not in a queue.
    const uint32_t sentBy = transport.sentByMs();
    const bool handedOver = transport.sendFailures() == failures;
    // Moves the transport's "sent by" time onto the waiting clock. If the last byte is due 30 ms
    // from now, the timeout counts from waiting.nowMs() + 30. The unsigned difference read as
    // int32_t is negative for a time already past, and max turns that into 0.
    const qint64 sentAt = waiting.nowMs() + std::max(0, int32_t(sentBy - transport.nowMs()));
    const auto ended = [&](Outcome outcome) { return Result{outcome, handedOver && reachedLine(transport, sentBy)}; };
    for (;;) {
        // Only answers after sentBy count; earlier ones come back in early and each gets its own
        // log line.
        const ConfigExchange::Acknowledgement answer = exchange.acknowledgementSince(sentBy);
        if (answer.early > 0 && waiting.log)
            for (int i = 0; i < answer.early; ++i)
                waiting.log(earlyAnswerLine(0));
        if (answer.received) {
            if (waiting.advance)
                waiting.advance(kProgressOnAnswer);
            return ended(Outcome::Sent);
        }
        // Checked after the acknowledgement, so a "CfgOK" seen in the same pass wins over the
        // failure flag.
        if (exchange.writeFailed())
            return ended(Outcome::Refused);
        if (waiting.nowMs() - sentAt >= kAnswerTimeoutMs)
            return ended(Outcome::NotResponding);
        if (waiting.stopped && waiting.stopped())
            return ended(Outcome::Stopped);
        // poll must let the byte handler run, or no answer can ever set the flags checked above.
        waiting.poll(kPollMs);
    }
}

QString SealedWrite::message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Sent: return ExchangeTexts::kConfigurationWasSent;
    case Outcome::Refused: return ExchangeTexts::kWriteError;
    case Outcome::NotResponding: return ExchangeTexts::kDeviceNotResponding;
    case Outcome::Stopped:
    case Outcome::NotWritten: return {};
    }
    return {};
}

QString SealedWrite::failureLogLine(const Result &result)
{
    if (result.outcome != Outcome::NotResponding)
        return {};
    WriteEnd end;
    // A one-part write: sent 1 gives the "new or old configuration" line, sent 0 the line saying
    // nothing was written.
    end.sent = result.frameSent ? 1 : 0;
    return end.line();
}

} // namespace aviary
