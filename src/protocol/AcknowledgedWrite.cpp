#include "AcknowledgedWrite.h"

#include "Codec.h"
#include "ExchangeTexts.h"
#include "ImageFrame.h"
#include "ImageKeys.h"

#include <algorithm>
#include <cstring>

namespace aviary {

namespace {

const ProgramText kNothingWritten("WriteNothingWritten", "nothing was written");
const ProgramText kPartOneStays("WritePartOneStays", "part 1 stays written in the device");
const ProgramText kPartsStay("WritePartsStay", "parts 1 to %1 stay written in the device");
const ProgramText kPartNotWritten("WritePartNotWritten", "Part %1 of the configuration was not written; %2");

void send(Transport &transport, const QByteArray &bytes, const AcknowledgedWrite::Waiting &waiting)
{
    transport.SendBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
    if (waiting.advance)
        waiting.advance(int(bytes.size()));
}

} // namespace

AcknowledgedWrite::Result AcknowledgedWrite::run(ConfigExchange &exchange, Transport &transport, const QByteArray &key,
                                                 const QByteArray &plainImage, const Waiting &waiting)
{
    const ExchangeProfile &profile = exchange.profile();
    if (!profile.acknowledgedWrite || profile.frame.parts <= 0 || key.size() != ImageKeys::kKeyLength)
        return {Outcome::NotWritten, 0};
    const AcknowledgedWriteFormat &format = *profile.acknowledgedWrite;
    constexpr int partSize = FrameFormat::kPartSize;

    QByteArray image(profile.frame.imageSize(), '\0');
    std::memcpy(image.data(), plainImage.constData(), std::min<qsizetype>(plainImage.size(), image.size()));

    for (int part = 1; part <= profile.frame.parts; ++part) {
        // The device checks each part by the checksum of the bytes as sent.
        QByteArray frame = image.mid((part - 1) * partSize, partSize);
        ScrambleImage(reinterpret_cast<uint8_t *>(frame.data()), partSize, key.constData(), int(key.size()));
        const uint16_t crc = Crc16(reinterpret_cast<const uint8_t *>(frame.constData()), partSize);
        frame.resize(partSize + FrameFormat::kChecksumSize);
        ImageFrame::writeLe16(frame.data() + partSize, crc);

        if (part == 1)
            send(transport, format.leaveTerminal, waiting);
        exchange.clearWriteFlags();
        send(transport, format.announcement + char(format.firstPartByte + part - 1), waiting);
        transport.WaitMs(format.waitBeforeFrameMs);
        send(transport, frame, waiting);

        const qint64 sentAt = waiting.nowMs();
        for (;;) {
            if (exchange.writeAcknowledged())
                break;
            if (exchange.writeFailed())
                return {Outcome::Refused, part};
            if (waiting.nowMs() - sentAt >= format.answerTimeoutMs)
                return {Outcome::NotResponding, part};
            if (waiting.stopped && waiting.stopped())
                return {Outcome::Stopped, part};
            waiting.poll(format.pollMs);
        }
    }
    return {Outcome::Sent, 0};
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
    const QString kept = result.failedPart == 1 ? kNothingWritten.text()
                         : result.failedPart == 2 ? kPartOneStays.text()
                                                  : kPartsStay.arg(result.failedPart - 1);
    return kPartNotWritten.arg(result.failedPart).arg(kept);
}

} // namespace aviary
