/*
 * Checks the checksum, scrambling and hex helpers against reference vectors read from a JSON
 * fixture, and the per-model image keys read from settings files. vectors() reads the fixture anew
 * at each call, hex() turns its hex strings into bytes, and the two bytes() overloads let
 * QByteArray buffers go to the byte-pointer codec functions. The scrambler tests rely on
 * scrambling in place and on DescrambleImage undoing ScrambleImage with the same key, so the same
 * buffer is scrambled, compared and descrambled in turn.
 */
#include "Codec.h"
#include "ImageKeys.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace aviary;

namespace {

// An open failure is recorded with EXPECT because ASSERT cannot be used in a function that returns
// a value. The test then goes on with an empty object and fails on its own emptiness or size
// checks.
QJsonObject vectors()
{
    QFile f(QStringLiteral(AVIARY_SOURCE_DIR "/tests/fixtures/codec-vectors.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

// QByteArray::fromHex skips characters that are not hex digits, so a malformed fixture string
// gives shorter data rather than an error.
QByteArray hex(const QJsonValue &v) { return QByteArray::fromHex(v.toString().toLatin1()); }
const uint8_t *bytes(const QByteArray &a) { return reinterpret_cast<const uint8_t *>(a.constData()); }
// data() detaches a shared QByteArray, so scrambling through this pointer changes only this buffer
// and none of its copies.
uint8_t *bytes(QByteArray &a) { return reinterpret_cast<uint8_t *>(a.data()); }

} // namespace

// Each crc16 and crc32 entry holds hex data and its expected checksum as a hex string. The
// ASSERT_FALSE lines keep a missing or empty array from passing with no checks at all.
TEST(Checksums, MatchReferenceVectors)
{
    const QJsonObject v = vectors();
    ASSERT_FALSE(v[QStringLiteral("crc16")].toArray().isEmpty());
    for (const auto &c : v[QStringLiteral("crc16")].toArray()) {
        const QByteArray data = hex(c[QStringLiteral("data")]);
        // The failure message shows only the first 20 hex characters, that is 10 data bytes, so
        // long inputs stay readable.
        EXPECT_EQ(Crc16(bytes(data), size_t(data.size())), c[QStringLiteral("crc16")].toString().toUInt(nullptr, 16))
            << c[QStringLiteral("data")].toString().left(20).toStdString();
    }
    ASSERT_FALSE(v[QStringLiteral("crc32")].toArray().isEmpty());
    for (const auto &c : v[QStringLiteral("crc32")].toArray()) {
        const QByteArray data = hex(c[QStringLiteral("data")]);
        EXPECT_EQ(Crc32(bytes(data), size_t(data.size())), c[QStringLiteral("crc32")].toString().toUInt(nullptr, 16))
            << c[QStringLiteral("data")].toString().left(20).toStdString();
    }
}

// The values are fixed in the code, so a changed fixture cannot hide a change in the checksum
// tables. A zero length must give a CRC-32 of 0.
TEST(Checksums, DeviceTableQuirks)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    const uint8_t underscore[] = {0x5F};
    EXPECT_EQ(Crc16(abc, 3), 0x58E9);
    EXPECT_EQ(Crc16(underscore, 1), 0x0072); // a standard table would give 0xAA72
    EXPECT_EQ(Crc32(abc, 3), 0x01DB4402u);
    EXPECT_EQ(Crc32(abc, 0), 0u);
}

TEST(Scrambler, MatchesReferenceVectors)
{
    const QJsonArray cases = vectors()[QStringLiteral("scramble")].toArray();
    // Requiring exactly four cases keeps a shrunken fixture from silently testing fewer keys.
    ASSERT_EQ(cases.size(), 4);
    for (const auto &c : cases) {
        const QByteArray key = hex(c[QStringLiteral("key")]);
        QByteArray data = hex(c[QStringLiteral("plain")]);
        const QByteArray expected = hex(c[QStringLiteral("scrambled")]);
        // The scrambler returns the number of bytes it handled, which must be the whole length.
        // Descrambling the result must then give back the plain bytes.
        EXPECT_EQ(ScrambleImage(bytes(data), int(data.size()), key.constData(), int(key.size())), data.size());
        EXPECT_EQ(data.toHex(), expected.toHex());
        DescrambleImage(bytes(data), int(data.size()), key.constData(), int(key.size()));
        EXPECT_EQ(data.toHex(), hex(c[QStringLiteral("plain")]).toHex());
    }
}

// The scrambler keeps the state of the last key per thread: keys taken in
// turn, keys that differ in one byte or in length only, and two threads at
// once each still give the reference bytes.
TEST(Scrambler, KeysTakenInTurnAndOnTwoThreadsEachGiveTheirOwnBytes)
{
    const QJsonArray cases = vectors()[QStringLiteral("scramble")].toArray();
    ASSERT_EQ(cases.size(), 4);
    // Key and data are taken by value, so each call scrambles its own copy and the fixture values
    // stay as they are.
    const auto scrambled = [](QByteArray key, QByteArray data) {
        ScrambleImage(bytes(data), int(data.size()), key.constData(), int(key.size()));
        return data;
    };
    // Three rounds over four keys mean every call after the first switches the key. Any state left
    // over from the previous key would therefore show up as wrong bytes.
    const auto checkAll = [&] {
        for (int round = 0; round < 3; ++round)
            for (const auto &c : cases)
                if (scrambled(hex(c[QStringLiteral("key")]), hex(c[QStringLiteral("plain")]))
                    != hex(c[QStringLiteral("scrambled")]))
                    return false;
        return true;
    };
    EXPECT_TRUE(checkAll());
    // Both threads switch keys at the same time; the EXPECT inside the lambda reports from the
    // spawned thread.
    std::thread other([&] { EXPECT_TRUE(checkAll()); });
    EXPECT_TRUE(checkAll());
    other.join();

    const QByteArray plain(64, 'x');
    const QByteArray key("Lk7pQ2v9Xr");
    QByteArray oneByteOff = key;
    // Flips the lowest bit of the last key byte.
    oneByteOff[oneByteOff.size() - 1] = char(oneByteOff.back() ^ 1);
    // This key keeps all ten original bytes as its prefix, so state matched only on that prefix
    // would give the old bytes.
    const QByteArray longer = key + "Z";
    const QByteArray first = scrambled(key, plain);
    EXPECT_NE(scrambled(oneByteOff, plain), first);
    EXPECT_NE(scrambled(longer, plain), first);
    // After two other keys, the first key must again reproduce the first result.
    EXPECT_EQ(scrambled(key, plain), first);
}

TEST(Scrambler, ZeroKeyBlockInDeviceByteLayout)
{
    const char key[8] = {};
    uint8_t block[8] = {};
    ScrambleImage(block, 8, key, 8);
    const uint8_t expected[8] = {0x45, 0x97, 0xF9, 0x4E, 0x78, 0xDD, 0x98, 0x61};
    // Both blocks are compared as hex text, so a mismatch prints the eight bytes in stored order.
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(block), 8).toHex(), QByteArray(reinterpret_cast<const char *>(expected), 8).toHex());
}

TEST(Scrambler, RoundTripAndWrongKey)
{
    std::vector<uint8_t> image(4096);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + 3);
    // Covers bytes 0..4091, the range that the config files check.
    const uint32_t sum = Crc32(image.data(), 4092);
    auto data = image;
    ScrambleImage(data.data(), 4096, "Lk7pQ2v9Xr", 10);
    EXPECT_NE(data, image);
    // Copied before the correct descramble, so it still holds the scrambled bytes for the
    // wrong-key attempt.
    auto wrong = data;
    DescrambleImage(data.data(), 4096, "Lk7pQ2v9Xr", 10);
    EXPECT_EQ(data, image);
    DescrambleImage(wrong.data(), 4096, "Pv3mW8zT1c", 10);
    EXPECT_NE(Crc32(wrong.data(), 4092), sum);
}

TEST(Hex, Conversions)
{
    struct Case { const char *text; uint8_t byte; };
    // Lower case is not a digit: an invalid first digit counts as all bits set.
    const Case cases[] = {{"A5", 0xA5}, {"a5", 0xF5}, {"00", 0x00}, {"FF", 0xFF}, {"5z", 0xFF}, {"zz", 0xFF}, {"g0", 0xF0}};
    for (const auto &c : cases) {
        // Starts at 0x11, so a conversion that wrote nothing would show.
        uint8_t out = 0x11;
        HexToBytes(&out, c.text, 1);
        EXPECT_EQ(out, c.byte) << c.text;
    }
    const uint8_t src[] = {0x00, 0xFF, 0x3C};
    char text[7];
    // Filling the buffer with 'x' means EXPECT_STREQ passes only if BytesToHex writes the
    // terminating zero after its six digits.
    std::memset(text, 'x', sizeof text);
    BytesToHex(src, text, 3);
    EXPECT_STREQ(text, "00FF3C");
    EXPECT_EQ(HexDigit(10), 'A');
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('f'), -1);
    EXPECT_EQ(HexDigitValue('G'), -1);
}

TEST(ImageKeys, ReadFromSettingsFileAndRejectMalformed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keys.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[ImageKeys]\nLark=ABCDEFGHIJ\nPlover=short\nHeron=0123456789\n");
    f.close();
    const ImageKeys keys = ImageKeys::fromFile(path);
    // The five-character Plover value is refused and leaves no key. Finch and Puffin have no
    // entry, and Osprey must resolve to whatever Heron3 holds.
    EXPECT_EQ(keys.keyFor(Model::Lark), QByteArray("ABCDEFGHIJ"));
    EXPECT_TRUE(keys.keyFor(Model::Plover).isEmpty());
    EXPECT_EQ(keys.keyFor(Model::Osprey), keys.keyFor(Model::Heron3));
    EXPECT_TRUE(keys.keyFor(Model::Finch).isEmpty());
    EXPECT_TRUE(keys.keyFor(Model::Puffin).isEmpty());
}

TEST(ImageKeys, StagedFileHoldsEveryGroup)
{
    // Reads the imagekeys.ini staged into the build folder. Looping over kAllModels means a newly
    // added model is checked too.
    const ImageKeys keys = ImageKeys::fromFile(QStringLiteral(AVIARY_BIN_DIR "/imagekeys.ini"));
    for (Model m : kAllModels)
        EXPECT_EQ(keys.has(m), m != Model::Puffin) << modelId(m).toStdString();
}
