/*
 * Converts between the stored plain image and its line forms with the scramble, Crc16 and Crc32
 * routines from Codec. buildReadFrame splits the image into traits.readParts parts of kPartSize
 * bytes, scrambles each on its own and appends its Crc16, taken over plain or scrambled bytes as
 * the traits say, with optional faults applied. openPartFrame checks size and Crc16 before
 * descrambling, while openSealedFrame descrambles the whole frame first and then checks its marker
 * and Crc16. Both leave ok false and set problem at the first failed check. The little-endian
 * helpers and the inner Crc32 at kInnerChecksumOffset are shared with the rest of the simulator.
 */
#include "WireForms.h"

#include "Codec.h"

namespace aviary::devsim {
namespace {

uint8_t *bytesOf(QByteArray &a) { return reinterpret_cast<uint8_t *>(a.data()); }
const uint8_t *bytesOf(const QByteArray &a) { return reinterpret_cast<const uint8_t *>(a.constData()); }

void scramble(QByteArray &data, const QByteArray &key)
{
    ScrambleImage(bytesOf(data), int(data.size()), key.constData(), int(key.size()));
}

void descramble(QByteArray &data, const QByteArray &key)
{
    DescrambleImage(bytesOf(data), int(data.size()), key.constData(), int(key.size()));
}

QString hex(uint32_t value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QChar('0')); }

// Compares result.checksum with the Crc16 of the first `count` bytes.
bool checksumMatches(const QByteArray &bytes, int count, OpenedFrame &result)
{
    // Only the first count bytes are covered: the trailer, and for sealed frames the fill after
    // it, are excluded.
    const uint16_t computed = Crc16(bytesOf(bytes), size_t(count));
    if (computed == result.checksum)
        return true;
    result.problem = QStringLiteral("frame checksum %1, computed %2").arg(hex(result.checksum, 4), hex(computed, 4));
    return false;
}

bool sizeMatches(const QByteArray &frame, int expected, OpenedFrame &result)
{
    if (frame.size() == expected)
        return true;
    result.problem = QStringLiteral("frame of %1 bytes, expected %2").arg(frame.size()).arg(expected);
    return false;
}

} // namespace

uint16_t readLe16(const QByteArray &bytes, int offset)
{
    // The uint8_t casts stop sign extension of char; for example 0x34 0x12 gives 0x1234.
    return uint16_t(uint8_t(bytes[offset]) | uint8_t(bytes[offset + 1]) << 8);
}

uint32_t readLe32(const QByteArray &bytes, int offset)
{
    // Two 16-bit halves, low half first: 78 56 34 12 gives 0x12345678.
    return uint32_t(readLe16(bytes, offset)) | uint32_t(readLe16(bytes, offset + 2)) << 16;
}

void writeLe16(QByteArray &bytes, int offset, uint16_t value)
{
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

void writeLe32(QByteArray &bytes, int offset, uint32_t value)
{
    writeLe16(bytes, offset, uint16_t(value & 0xFFFF));
    writeLe16(bytes, offset + 2, uint16_t(value >> 16));
}

bool innerChecksumMatches(const QByteArray &plainImage)
{
    // The Crc32 covers every byte before the offset and is compared with the value stored there;
    // an image shorter than one part never matches.
    return plainImage.size() >= kPartSize
        && Crc32(bytesOf(plainImage), kInnerChecksumOffset) == readLe32(plainImage, kInnerChecksumOffset);
}

void setInnerChecksum(QByteArray &plainImage)
{
    // Must run after any change to the bytes before the offset, or innerChecksumMatches fails on
    // the result.
    writeLe32(plainImage, kInnerChecksumOffset, Crc32(bytesOf(plainImage), kInnerChecksumOffset));
}

QByteArray buildReadFrame(const DeviceTraits &traits, const QByteArray &plainImage, const QByteArray &key,
                          const ReadFaults &faults)
{
    // Faults are applied to a copy, so the stored image is never changed by a read.
    QByteArray image = plainImage;
    if (faults.badImageChecksum && traits.innerChecksum)
        writeLe32(image, kInnerChecksumOffset, ~readLe32(image, kInnerChecksumOffset));

    QByteArray frame;
    frame.reserve(traits.readParts * kPartFrameSize);
    for (int part = 0; part < traits.readParts; ++part) {
        const QByteArray plain = image.mid(part * kPartSize, kPartSize);
        QByteArray scrambled = plain;
        scramble(scrambled, key);
        uint16_t checksum = traits.plainPartChecksum ? Crc16(bytesOf(plain), kPartSize)
                                                     : Crc16(bytesOf(scrambled), kPartSize);
        // Part numbers are 1-based; XOR with 0xFFFF flips every bit, so the sent value always
        // differs from the true one.
        if (faults.badFrameChecksumPart == part + 1)
            checksum ^= 0xFFFF;
        QByteArray trailer(2, '\0');
        // Low byte first: a checksum of 0xABCD goes out as CD AB.
        writeLe16(trailer, 0, checksum);
        frame += scrambled;
        frame += trailer;
    }
    return frame;
}

OpenedFrame openPartFrame(const QByteArray &frame, const QByteArray &key)
{
    OpenedFrame result;
    if (!sizeMatches(frame, kPartFrameSize, result))
        return result;
    // The trailer sits right after the scrambled part and is checked over the scrambled bytes,
    // before any descrambling.
    result.checksum = readLe16(frame, kPartSize);
    if (!checksumMatches(frame, kPartSize, result))
        return result;
    result.plain = frame.left(kPartSize);
    descramble(result.plain, key);
    result.ok = true;
    return result;
}

OpenedFrame openSealedFrame(const QByteArray &frame, const QByteArray &key)
{
    OpenedFrame result;
    if (!sizeMatches(frame, kSealedFrameSize, result))
        return result;
    QByteArray plain = frame;
    descramble(plain, key);
    // The marker follows the image in the descrambled frame; its Crc16 covers image plus marker,
    // kPartSize + 1 bytes, and the fill after it is not checked.
    if (uint8_t(plain[kPartSize]) != 0x02) {
        result.problem = QStringLiteral("marker byte 0x%1, expected 0x02").arg(hex(uint8_t(plain[kPartSize]), 2));
        return result;
    }
    result.checksum = readLe16(plain, kPartSize + 1);
    if (!checksumMatches(plain, kPartSize + 1, result))
        return result;
    result.plain = plain.left(kPartSize);
    result.ok = true;
    return result;
}

} // namespace aviary::devsim
