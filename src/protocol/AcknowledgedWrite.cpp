/*
 * Sends a configuration image in parts and waits after each one for the device's "CfgOK" before
 * sending the next. run builds the image at the profile's size. It scrambles each part with the
 * key, appends the part's CRC, announces the part and sends it. It then polls the ConfigExchange
 * for an acknowledgement, a failure flag, the answer timeout and the stop callback, in that order.
 * message and failureLogLine turn the outcome or Result into the box text and the log line.
 */
#include "AcknowledgedWrite.h"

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

AcknowledgedWrite::Result AcknowledgedWrite::run(ConfigExchange &exchange, Transport &transport, const QByteArray &key,
                                                 const QByteArray &plainImage, const Waiting &waiting)
{
    const ExchangeProfile &profile = exchange.profile();
    // The result is NotWritten with zero parts, and nothing is sent, when the profile has no such
    // write, no parts, or a key of the wrong length.
    if (!profile.acknowledgedWrite || profile.frame.parts <= 0 || key.size() != ImageKeys::kKeyLength)
        return {Outcome::NotWritten};
    const AcknowledgedWriteFormat &format = *profile.acknowledgedWrite;
    constexpr int partSize = FrameFormat::kPartSize;
    const int parts = profile.frame.parts;

    QByteArray image(profile.frame.imageSize(), '\0');
    // A shorter plain image leaves the rest zero-filled, and a longer one is cut to the image
    // size.
    std::memcpy(image.data(), plainImage.constData(), std::min<qsizetype>(plainImage.size(), image.size()));

    for (int part = 1; part <= parts; ++part) {
        // The device checks each part by the checksum of the bytes as sent.
        QByteArray frame = image.mid((part - 1) * partSize, partSize);
        ScrambleImage(reinterpret_cast<uint8_t *>(frame.data()), partSize, key.constData(), int(key.size()));
        const uint16_t crc = Crc16(reinterpret_cast<const uint8_t *>(frame.constData()), partSize);
        frame.resize(partSize + FrameFormat::kChecksumSize);
        ImageFrame::writeLe16(frame.data() + partSize, crc);

        // This count is read before any of the part's sends, so a failure during them shows below
        // as a changed count.
        const unsigned failures = transport.sendFailures();
        if (part == 1)
            send(transport, format.leaveTerminal);
        // Clearing before each announcement stops a failure flag or a "CfgOK" from the previous
        // part from answering this one.
        exchange.clearWriteFlags();
        // The part number travels as one byte counted up from firstPartByte; for example, part 3
        // sends firstPartByte + 2.
        send(transport, format.announcement + char(format.firstPartByte + part - 1));
        transport.WaitMs(format.waitBeforeFrameMs);
        send(transport, frame);

        // The answer time counts from the part's last byte on the line, not in a queue.
        const uint32_t sentBy = transport.sentByMs();
        const bool handedOver = transport.sendFailures() == failures;
        // sentBy may still lie ahead of the transport clock while bytes are queued, and that lead
        // (never negative) is added to the waiting clock. For example, sentBy 1500 with the
        // transport at 1200 gives sentAt = waiting.nowMs() + 300.
        const qint64 sentAt = waiting.nowMs() + std::max(0, int32_t(sentBy - transport.nowMs()));
        const auto failed = [&](Outcome outcome) {
            return Result{outcome, parts, part,
                          outcome != Outcome::Refused && handedOver && reachedLine(transport, sentBy)};
        };
        for (;;) {
            const ConfigExchange::Acknowledgement answer = exchange.acknowledgementSince(sentBy);
            // Each early answer is logged only once, because acknowledgementSince reports only
            // those not told before.
            if (answer.early > 0 && waiting.log)
                for (int i = 0; i < answer.early; ++i)
                    waiting.log(earlyAnswerLine(part));
            // An answer already heard wins over a failure flag, a timeout or a stop seen in the
            // same pass.
            if (answer.received)
                break;
            if (exchange.writeFailed())
                return failed(Outcome::Refused);
            if (waiting.nowMs() - sentAt >= format.answerTimeoutMs)
                return failed(Outcome::NotResponding);
            if (waiting.stopped && waiting.stopped())
                return failed(Outcome::Stopped);
            waiting.poll(format.pollMs);
        }
    }
    return {Outcome::Sent, parts};
}

QString AcknowledgedWrite::message(Outcome outcome)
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

QString AcknowledgedWrite::failureLogLine(const Result &result)
{
    if (result.failedPart <= 0)
        return {};
    WriteEnd end;
    end.parts = result.parts;
    end.answeredPerPart = true;
    // Every part before the failed one was acknowledged. For example, failedPart 3 whose bytes
    // reached the line gives confirmed 2 and sent 3.
    end.confirmed = result.failedPart - 1;
    end.sent = end.confirmed + (result.failedPartSent ? 1 : 0);
    end.refused = result.outcome == Outcome::Refused;
    return end.line();
}

} // namespace aviary
