/*
 * Checks ConfigFile, which turns a model's raw configuration image into the bytes of its file and
 * back. encode scrambles the image with the model's key and adds checksums; decode undoes this,
 * reports a Check value and returns an image only on success. kForms gives the image and file size
 * of each model that has a file form. The tests trace where each checksum sits, which damage each
 * check catches, and which file lengths an open accepts. One test also covers writeFileAtomically
 * and readWholeFile.
 */
#include "AtomicFile.h"
#include "Codec.h"
#include "ConfigFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <random>

using namespace aviary;
using Check = ConfigFile::Check;

namespace {

// Test keys, one per key group; never the devices' keys.
QByteArray keyFor(Model m)
{
    // Finch and Finchv2 share a key, as do Heron3 and Osprey. This lets the failure cases feed one
    // model's file to the other with the right key.
    switch (m) {
    case Model::Lark: return "LarkTest01";
    case Model::Finch:
    case Model::Finchv2: return "FinchTst02";
    case Model::Plover: return "PloverTs03";
    case Model::Heron3:
    case Model::Osprey: return "HeronTest4";
    case Model::Puffin: return {};
    }
    return {};
}

QByteArray randomImage(int size, unsigned seed)
{
    // A fixed seed gives the same image on every run, so failures repeat. Only the low byte of
    // each draw is kept.
    std::mt19937 gen(seed);
    QByteArray image(size, '\0');
    for (char &c : image)
        c = char(gen() & 0xFF);
    return image;
}

// Reads a little-endian 32-bit word at a byte offset, the form in which these files store their
// checksums.
uint32_t le32(const QByteArray &b, int at) { return qFromLittleEndian<uint32_t>(b.constData() + at); }
uint32_t crc(const QByteArray &b, int count) { return Crc32(reinterpret_cast<const uint8_t *>(b.constData()), size_t(count)); }

struct FormCase {
    Model model;
    int imageSize;
    int fileSize;
};

// An Osprey file is its image plus a 4-byte clear checksum: 12288 + 4 = 12292. Lark and Finch pad
// a 4096-byte image out to 8192 bytes.
const FormCase kForms[] = {
    {Model::Lark, 4096, 8192},    {Model::Finch, 4096, 8192},  {Model::Finchv2, 4096, 8192},
    {Model::Plover, 8192, 8192},  {Model::Heron3, 8192, 8192}, {Model::Osprey, 12288, 12292},
};

} // namespace

TEST(ConfigFile, RoundTripForEveryModel)
{
    for (const FormCase &c : kForms) {
        SCOPED_TRACE(modelId(c.model).toStdString());
        // The seed mixes size and model, so each model gets different bytes.
        QByteArray image = randomImage(c.imageSize, unsigned(c.imageSize) + unsigned(c.model));
        // Starts at a failing value, so the test sees that encode sets it.
        Check check = Check::NoKey;
        const QByteArray file = ConfigFile::encode(c.model, image, keyFor(c.model), &check);
        ASSERT_EQ(check, Check::Ok);
        EXPECT_EQ(file.size(), c.fileSize);

        const auto decoded = ConfigFile::decode(c.model, file, keyFor(c.model));
        ASSERT_TRUE(decoded.ok()) << ConfigFile::describe(decoded.check).toStdString();
        // For forms with an inner checksum, encode overwrites bytes 4092..4095 with a CRC-32 of
        // bytes 0..4091. The expected image gets the same change before the comparison.
        if (ConfigFile::formFor(c.model)->innerChecksum)
            ConfigFile::setInnerChecksum(image); // encode stored it
        EXPECT_EQ(decoded.image, image);
        // Scrambled: the image does not stand in clear in the file.
        EXPECT_NE(file.left(c.imageSize), image);
    }
}

TEST(ConfigFile, LayoutOfTheChecksums)
{
    const QByteArray lark = randomImage(4096, 1);
    const QByteArray larkFile = ConfigFile::encode(Model::Lark, lark, keyFor(Model::Lark));
    // For Lark, the 4096 scrambled bytes are followed by 4096 zero bytes.
    EXPECT_EQ(larkFile.mid(4096), QByteArray(4096, '\0')) << "padding";
    auto plain = ConfigFile::decode(Model::Lark, larkFile, keyFor(Model::Lark)).image;
    EXPECT_EQ(le32(plain, 4092), crc(lark, 4092));
    EXPECT_EQ(plain.left(4092), lark.left(4092));

    // Finch: the clear word after the image covers all 4096 plain bytes, inner checksum included.
    const QByteArray finchFile = ConfigFile::encode(Model::Finch, lark, keyFor(Model::Finch));
    plain = ConfigFile::decode(Model::Finch, finchFile, keyFor(Model::Finch)).image;
    EXPECT_EQ(le32(finchFile, 4096), crc(plain, 4096));
    EXPECT_EQ(finchFile.mid(4100), QByteArray(4092, '\0'));

    // Heron3 / Plover: 8192 bytes scrambled, checksum still over 0..4091 only.
    const QByteArray big = randomImage(8192, 2);
    QByteArray heronFile = ConfigFile::encode(Model::Heron3, big, keyFor(Model::Heron3));
    plain = ConfigFile::decode(Model::Heron3, heronFile, keyFor(Model::Heron3)).image;
    EXPECT_EQ(le32(plain, 4092), crc(big, 4092));
    // Bytes from 4096 on come back unchanged; only the first 4096-byte block carries the inner
    // checksum.
    EXPECT_EQ(plain.mid(4096), big.mid(4096));

    // Osprey: no inner checksum; the image stays as given.
    const QByteArray osprey = randomImage(12288, 3);
    const QByteArray ospreyFile = ConfigFile::encode(Model::Osprey, osprey, keyFor(Model::Osprey));
    ASSERT_EQ(ospreyFile.size(), 12292);
    // The Osprey trailing word covers all 12288 image bytes, and decode returns the image with no
    // bytes changed.
    EXPECT_EQ(le32(ospreyFile, 12288), crc(osprey, 12288));
    EXPECT_EQ(ConfigFile::decode(Model::Osprey, ospreyFile, keyFor(Model::Osprey)).image, osprey);
}

TEST(ConfigFile, FailedChecksAreNamed)
{
    const QByteArray larkImage = randomImage(4096, 4);
    const QByteArray larkFile = ConfigFile::encode(Model::Lark, larkImage, keyFor(Model::Lark));
    const QByteArray heronFile = ConfigFile::encode(Model::Heron3, randomImage(8192, 5), keyFor(Model::Heron3));
    const QByteArray ospreyFile = ConfigFile::encode(Model::Osprey, randomImage(12288, 6), keyFor(Model::Osprey));
    QByteArray damagedLark = larkFile;
    // Offset 100 lies in the scrambled part, so the flip shows up as an inner checksum failure.
    damagedLark[100] = char(damagedLark[100] ^ 0x01);
    QByteArray damagedOsprey = ospreyFile;
    // Offset 12290 lies in the clear trailing word at 12288..12291.
    damagedOsprey[12290] = char(damagedOsprey[12290] ^ 0x80);

    // A Heron3 file padded to 12292 bytes fails as Osprey on the trailing word, because Osprey has
    // no inner checksum. The reverse fails on Heron3's inner checksum. An 8192-byte Lark file is
    // too short for Osprey.
    struct Case {
        const char *name;
        Model model;
        QByteArray bytes;
        QByteArray key;
        Check expected;
    } cases[] = {
        {"wrong key", Model::Lark, larkFile, "OtherKey99", Check::InnerChecksum},
        {"damaged byte", Model::Lark, damagedLark, keyFor(Model::Lark), Check::InnerChecksum},
        {"lark file in a plover window", Model::Plover, larkFile, keyFor(Model::Plover), Check::InnerChecksum},
        {"heron3 file as osprey (same key)", Model::Osprey, heronFile + QByteArray(4100, '\0'), keyFor(Model::Osprey),
         Check::TrailingChecksum},
        {"osprey file as heron3 (same key)", Model::Heron3, ospreyFile, keyFor(Model::Heron3), Check::InnerChecksum},
        {"damaged clear checksum", Model::Osprey, damagedOsprey, keyFor(Model::Osprey), Check::TrailingChecksum},
        {"lark file as osprey", Model::Osprey, larkFile, keyFor(Model::Osprey), Check::TooShort},
        {"truncated", Model::Lark, larkFile.left(4095), keyFor(Model::Lark), Check::TooShort},
        {"empty", Model::Heron3, QByteArray(), keyFor(Model::Heron3), Check::TooShort},
        {"no key", Model::Lark, larkFile, QByteArray(), Check::NoKey},
        {"puffin", Model::Puffin, larkFile, "PuffinKey0", Check::NoFileForm},
    };
    for (const Case &c : cases) {
        const auto decoded = ConfigFile::decode(c.model, c.bytes, c.key);
        EXPECT_EQ(decoded.check, c.expected) << c.name;
        // On every failure the decoded image must be empty, so a caller gets no bytes at all.
        EXPECT_TRUE(decoded.image.isEmpty()) << c.name;
    }

    // A Lark file only needs its first 4096 bytes: the padding is not read.
    EXPECT_TRUE(ConfigFile::decode(Model::Lark, larkFile.left(4096), keyFor(Model::Lark)).ok());
}

TEST(ConfigFile, FinchChecksDependOnPurpose)
{
    const QByteArray file = ConfigFile::encode(Model::Finch, randomImage(4096, 7), keyFor(Model::Finch));
    QByteArray badTrailer = file;
    // Offset 4097 lies inside the clear word at 4096..4099.
    badTrailer[4097] = char(badTrailer[4097] ^ 0x10);
    // An opened file is checked by its inner checksum only.
    EXPECT_TRUE(ConfigFile::decode(Model::Finch, badTrailer, keyFor(Model::Finch), FilePurpose::Open).ok());
    EXPECT_EQ(ConfigFile::decode(Model::Finch, badTrailer, keyFor(Model::Finch), FilePurpose::Default).check,
              Check::TrailingChecksum);
    // The undamaged file also passes as Finchv2 with the shared key.
    EXPECT_TRUE(ConfigFile::decode(Model::Finchv2, file, keyFor(Model::Finchv2), FilePurpose::Default).ok());
    // A Lark file lacks the trailing word, so it is no Finch default.
    const QByteArray larkFile = ConfigFile::encode(Model::Lark, randomImage(4096, 8), keyFor(Model::Finch));
    EXPECT_EQ(ConfigFile::decode(Model::Finch, larkFile, keyFor(Model::Finch), FilePurpose::Default).check,
              Check::TrailingChecksum);
}

TEST(ConfigFile, EncodeRefusesWhatItCannotWrite)
{
    // Starts at Ok, so each refusal must overwrite it, and every refusal returns empty bytes.
    Check check = Check::Ok;
    EXPECT_TRUE(ConfigFile::encode(Model::Lark, QByteArray(8192, '\0'), keyFor(Model::Lark), &check).isEmpty());
    EXPECT_EQ(check, Check::WrongImageSize);
    EXPECT_TRUE(ConfigFile::encode(Model::Lark, QByteArray(4096, '\0'), QByteArray(), &check).isEmpty());
    EXPECT_EQ(check, Check::NoKey);
    EXPECT_TRUE(ConfigFile::encode(Model::Puffin, QByteArray(4096, '\0'), "PuffinKey0", &check).isEmpty());
    EXPECT_EQ(check, Check::NoFileForm);
}

TEST(AtomicFile, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.ncfg"));
    QString error;
    ASSERT_TRUE(writeFileAtomically(path, "first", &error)) << error.toStdString();
    ASSERT_TRUE(writeFileAtomically(path, "second", &error)) << error.toStdString();
    QByteArray read;
    ASSERT_TRUE(readWholeFile(path, &read));
    EXPECT_EQ(read, "second");

    // A folder that cannot take the temporary file: the write fails, the old file stays.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool writable = QFile(dir.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly); // root ignores modes
    if (!writable) {
        EXPECT_FALSE(writeFileAtomically(path, "third", &error));
        EXPECT_TRUE(error.contains(QStringLiteral("a.ncfg"))) << error.toStdString();
        ASSERT_TRUE(readWholeFile(path, &read));
        EXPECT_EQ(read, "second");
    }
    // Restores write permission so QTemporaryDir can remove the folder and its files at the end.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A missing parent folder is not created, so the write fails.
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("missing/b.ncfg")), "x", &error));
    EXPECT_FALSE(readWholeFile(dir.filePath(QStringLiteral("missing.ncfg")), &read, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.ncfg")));
}

TEST(ConfigFileForms, OpenableLengths)
{
    // The whole file form; the Finch family also its image alone, with or
    // without the clear checksum, as an open checks only the inner one.
    const struct {
        // Lengths one byte to either side of an accepted size are among those refused; for Lark
        // these are 8191 and 8193.
        Model model;
        std::vector<qint64> accepted;
        std::vector<qint64> refused;
    } cases[] = {
        {Model::Lark, {8192}, {0, 100, 4096, 4100, 8191, 8193, 12292}},
        {Model::Finch, {4096, 4100, 8192}, {0, 4095, 4097, 8193}},
        {Model::Plover, {8192}, {0, 4096, 8193}},
        {Model::Heron3, {8192}, {0, 8191, 12292}},
        {Model::Osprey, {12292}, {0, 8192, 12288, 12293}},
        {Model::Puffin, {}, {0, 8192}},
    };
    for (const auto &c : cases) {
        for (qint64 size : c.accepted)
            EXPECT_TRUE(ConfigFile::openableSize(c.model, size)) << modelId(c.model).toStdString() << " " << size;
        for (qint64 size : c.refused)
            EXPECT_FALSE(ConfigFile::openableSize(c.model, size)) << modelId(c.model).toStdString() << " " << size;
    }
}

TEST(ConfigFileForms, AFinchImageWithoutItsClearChecksumOpens)
{
    const QByteArray key = QByteArray("0123456789");
    QByteArray plain(4096, '\0');
    plain[7] = 0x42;
    const QByteArray file = ConfigFile::encode(Model::Finch, plain, key);
    // encode wrote the inner checksum into its own copy of the image, so the expected plain image
    // gets it too.
    ConfigFile::setInnerChecksum(plain);
    // left(4096) drops the clear word at 4096..4099 and the padding, leaving only the scrambled
    // image.
    const ConfigFile::Decoded opened = ConfigFile::decode(Model::Finch, file.left(4096), key, FilePurpose::Open);
    ASSERT_TRUE(opened.ok()) << ConfigFile::describe(opened.check).toStdString();
    EXPECT_EQ(opened.image, plain);
    EXPECT_EQ(ConfigFile::decode(Model::Finch, file.left(4096), key, FilePurpose::Default).check,
              ConfigFile::Check::TooShort) << "a default configuration is checked by the clear checksum";
}
