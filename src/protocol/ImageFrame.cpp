/*
 * Converts between a plain image and its wire frame. unpack walks the frame part by part: it
 * checks each part's 16-bit checksum, before or after descrambling as format.checksumOverPlain
 * says, then copies the plain part into the image and, right after part 0, checks the image's
 * 32-bit checksum. pack does the reverse: it sizes the image, stores its checksum, then copies,
 * scrambles and checksums each part. Both need a key of exactly ImageKeys::kKeyLength bytes and a
 * positive part count. A part takes kPartSize plus kChecksumSize bytes in the frame but only
 * kPartSize in the image.
 */
#include "ImageFrame.h"

#include "Codec.h"
#include "ImageKeys.h"

#include <cstring>

namespace aviary {
namespace {

uint8_t *bytes(QByteArray &a, int offset) { return reinterpret_cast<uint8_t *>(a.data()) + offset; }

uint16_t frameChecksum(const QByteArray &a, int offset)
{
    return Crc16(reinterpret_cast<const uint8_t *>(a.constData()) + offset, FrameFormat::kPartSize);
}

uint32_t readLe32(const char *b)
{
    // Each byte is cast to uint8_t first so that a negative char is not sign-extended, and the top
    // byte goes through uint32_t so the shift by 24 stays unsigned.
    return uint8_t(b[0]) | uint8_t(b[1]) << 8 | uint8_t(b[2]) << 16 | uint32_t(uint8_t(b[3])) << 24;
}

bool keyUsable(const QByteArray &key) { return key.size() == ImageKeys::kKeyLength; }

} // namespace

uint16_t ImageFrame::readLe16(const char *b) { return uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8); }

void ImageFrame::writeLe16(char *b, uint16_t value)
{
    b[0] = char(value & 0xFF);
    b[1] = char(value >> 8);
}

void ImageFrame::storeImageChecksum(QByteArray &image)
{
    constexpr int at = FrameFormat::kImageChecksumOffset;
    const uint32_t crc = Crc32(bytes(image, 0), at);
    for (int i = 0; i < 4; ++i)
        image[at + i] = char((crc >> (8 * i)) & 0xFF);
}

bool ImageFrame::imageChecksumMatches(const QByteArray &image)
{
    constexpr int at = FrameFormat::kImageChecksumOffset;
    // An image too short to hold the checksum counts as a mismatch rather than being read past its
    // end.
    if (image.size() < at + 4)
        return false;
    return Crc32(reinterpret_cast<const uint8_t *>(image.constData()), at) == readLe32(image.constData() + at);
}

ImageFrame::Result ImageFrame::unpack(const FrameFormat &format, const QByteArray &key, const QByteArray &frame)
{
    Result result;
    if (format.parts <= 0 || frame.size() != format.frameSize()) {
        result.failure = Failure::WrongSize;
        return result;
    }
    if (!keyUsable(key)) {
        result.failure = Failure::MissingKey;
        return result;
    }
    constexpr int stride = FrameFormat::kPartSize + FrameFormat::kChecksumSize;
    // Descrambling works in place, so it runs on a copy and the caller's frame stays as received.
    QByteArray work = frame;
    QByteArray image(format.imageSize(), '\0');
    for (int part = 0; part < format.parts; ++part) {
        // Set before each check, so a failure reports the part it stopped at, counted from 0.
        result.part = part;
        const int at = part * stride;
        const uint16_t sent = readLe16(work.constData() + at + FrameFormat::kPartSize);
        // When the checksum covers the scrambled bytes it is checked before descrambling, so a
        // damaged part fails without being descrambled.
        if (!format.checksumOverPlain && frameChecksum(work, at) != sent) {
            result.failure = Failure::FrameChecksum;
            return result;
        }
        DescrambleImage(bytes(work, at), FrameFormat::kPartSize, key.constData(), int(key.size()));
        if (format.checksumOverPlain && frameChecksum(work, at) != sent) {
            result.failure = Failure::FrameChecksum;
            return result;
        }
        std::memcpy(bytes(image, part * FrameFormat::kPartSize), work.constData() + at, FrameFormat::kPartSize);
        // The image checksum and the bytes it covers lie in the first part, so a bad image fails
        // here before the remaining parts are handled.
        if (part == 0 && format.imageChecksum && !imageChecksumMatches(image)) {
            result.failure = Failure::ImageChecksum;
            return result;
        }
    }
    result.image = image;
    return result;
}

QByteArray ImageFrame::pack(const FrameFormat &format, const QByteArray &key, QByteArray plainImage)
{
    if (format.parts <= 0 || !keyUsable(key))
        return {};
    // resize pads a short image with zeros and cuts a long one, so every part is filled from the
    // image.
    plainImage.resize(format.imageSize(), '\0');
    if (format.imageChecksum)
        storeImageChecksum(plainImage);
    constexpr int stride = FrameFormat::kPartSize + FrameFormat::kChecksumSize;
    QByteArray frame(format.frameSize(), '\0');
    for (int part = 0; part < format.parts; ++part) {
        const int at = part * stride;
        std::memcpy(bytes(frame, at), plainImage.constData() + part * FrameFormat::kPartSize, FrameFormat::kPartSize);
        // Taken before ScrambleImage changes the bytes in place; it is used only when
        // checksumOverPlain is set, otherwise the checksum is computed again over the scrambled
        // part.
        const uint16_t plainCrc = frameChecksum(frame, at);
        ScrambleImage(bytes(frame, at), FrameFormat::kPartSize, key.constData(), int(key.size()));
        const uint16_t crc = format.checksumOverPlain ? plainCrc : frameChecksum(frame, at);
        writeLe16(frame.data() + at + FrameFormat::kPartSize, crc);
    }
    return frame;
}

} // namespace aviary
