/*
 * Builds and measures bytes of the line format for the tests: fixed test keys and their ini text,
 * deterministic sample images, little-endian readers and writers, and QByteArray wrappers over the
 * aviary codec's Crc16, Crc32 and image scrambling. partFrame and sealedFrame combine these into
 * the two write-frame shapes the tests send, and ReadFrames uses the same helpers to open the
 * simulator's answers.
 */
#include "TestFrames.h"

#include "Codec.h"

namespace devsimtest {
namespace {

const uint8_t *raw(const QByteArray &a) { return reinterpret_cast<const uint8_t *>(a.constData()); }

} // namespace

QByteArray testKeysIni()
{
    return "[ImageKeys]\n"
           "Lark=TestLark01\n"
           "Plover=TestPlov02\n"
           "Heron=TestHero03\n"
           "Finch=TestFinc04\n";
}

// Heron3 and Osprey share one key, and every name not matched here, Finch and Finchv2 included,
// gets the Finch key.
QByteArray testKey(const char *model)
{
    const QByteArray m(model);
    if (m == "lark")
        return "TestLark01";
    if (m == "plover")
        return "TestPlov02";
    if (m == "heron3" || m == "osprey")
        return "TestHero03";
    return "TestFinc04";
}

QByteArray sampleImage(int size, int seed, bool innerChecksum)
{
    QByteArray image(size, '\0');
    // Each byte mixes its index, the seed and the index's 256-byte block, so neighbouring blocks
    // differ; for seed 3, byte 0 is 21 and byte 256 is 22.
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    if (innerChecksum)
        setInnerChecksum(image);
    return image;
}

void setInnerChecksum(QByteArray &image)
{
    // Stores the Crc32 of bytes 0..4091 at 4092..4095, low byte first, so the image needs at least
    // 4096 bytes.
    const uint32_t c = aviary::Crc32(raw(image), 4092);
    for (int i = 0; i < 4; ++i)
        image[4092 + i] = char((c >> (8 * i)) & 0xFF);
}

QByteArray le16(uint16_t value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value & 0xFF);
    bytes[1] = char(value >> 8);
    return bytes;
}

uint16_t le16At(const QByteArray &bytes, int offset)
{
    return uint16_t(uint8_t(bytes[offset]) | uint8_t(bytes[offset + 1]) << 8);
}

uint32_t le32At(const QByteArray &bytes, int offset)
{
    // Two little-endian halves joined: bytes 01 02 03 04 read as 0x04030201.
    return le16At(bytes, offset) | uint32_t(le16At(bytes, offset + 2)) << 16;
}

uint16_t crc16(const QByteArray &bytes) { return aviary::Crc16(raw(bytes), size_t(bytes.size())); }
uint32_t crc32(const QByteArray &bytes) { return aviary::Crc32(raw(bytes), size_t(bytes.size())); }

QByteArray scrambled(QByteArray bytes, const QByteArray &key)
{
    aviary::ScrambleImage(reinterpret_cast<uint8_t *>(bytes.data()), int(bytes.size()), key.constData(), int(key.size()));
    return bytes;
}

QByteArray descrambled(QByteArray bytes, const QByteArray &key)
{
    aviary::DescrambleImage(reinterpret_cast<uint8_t *>(bytes.data()), int(bytes.size()), key.constData(), int(key.size()));
    return bytes;
}

QByteArray partFrame(const QByteArray &plainPart, const QByteArray &key)
{
    const QByteArray s = scrambled(plainPart, key);
    return s + le16(crc16(s));
}

QByteArray sealedFrame(const QByteArray &plainImage, const QByteArray &key)
{
    // The frame is the image, the marker byte 0x02, the Crc16 of image plus marker and five zero
    // bytes, all scrambled together: 4096+1+2+5 = 4104 bytes for a Finch image.
    QByteArray frame = plainImage + char(0x02);
    frame += le16(crc16(frame));
    frame += QByteArray(5, '\0');
    return scrambled(frame, key);
}

} // namespace devsimtest
