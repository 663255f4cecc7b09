#include "SealedWrite.h"

#include "Codec.h"
#include "ExchangeTexts.h"
#include "ImageFrame.h"
#include "ImageKeys.h"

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
    const uint16_t crc = Crc16(reinterpret_cast<const uint8_t *>(frame.constData()), imageSize + 1);
    ImageFrame::writeLe16(frame.data() + imageSize + 1, crc);
    ScrambleImage(reinterpret_cast<uint8_t *>(frame.data()), kFrameSize, key.constData(), int(key.size()));
    return frame;
}

SealedWrite::Outcome SealedWrite::run(ConfigExchange &exchange, Transport &transport, const QByteArray &key,
                                      const QByteArray &plainImage, const Waiting &waiting)
{
    const QByteArray bytes = frame(key, plainImage);
    if (bytes.isEmpty())
        return Outcome::NotWritten;

    // Cleared before anything goes out: an answer that the UI thread handles
    // before this thread gets on again must not be wiped.
    exchange.clearWriteFlags();
    send(transport, QByteArrayLiteral("\n\rCFGDATA"));
    transport.WaitMs(kWaitBeforeFrameMs);
    send(transport, bytes);
    if (waiting.advance)
        waiting.advance(kProgressAfterFrame);

    const qint64 sentAt = waiting.nowMs();
    for (;;) {
        if (exchange.writeAcknowledged()) {
            if (waiting.advance)
                waiting.advance(kProgressOnAnswer);
            return Outcome::Sent;
        }
        if (exchange.writeFailed())
            return Outcome::Refused;
        if (waiting.nowMs() - sentAt >= kAnswerTimeoutMs)
            return Outcome::NotResponding;
        if (waiting.stopped && waiting.stopped())
            return Outcome::Stopped;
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

} // namespace aviary
