/*
 * Tests the binary language file reader and writer, and the tab-separated text source the files
 * are built from. A binary file holds little-endian 32-bit counts and length-prefixed UTF-8
 * strings: the language count and names, then the entry count, and for each entry a key followed
 * by one text per language. The export form is a count followed by key and text pairs. The tests
 * write tables, check the raw bytes, read them back, and feed hand-built damaged bytes to check
 * that each failure names the file and the fault and leaves the caller's table as it was. Strings
 * are limited to 255 UTF-8 bytes in both the binary and the text forms.
 */
#include "LanguageFile.h"
#include "LanguageSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using aviary::ExportRecord;
using aviary::LanguageEntry;
using aviary::LanguageFile;
using aviary::LanguageTable;

namespace {

// Little helpers to write files byte by byte, as a damaged file would be.
QByteArray i32(qint32 v)
{
    // Four bytes in little-endian order, the order the format uses for every count and length.
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(v, out.data());
    return out;
}
QByteArray str(const QByteArray &bytes)
{
    // A length-prefixed string with no terminator: str("English") is 4 + 7 = 11 bytes.
    return i32(qint32(bytes.size())) + bytes;
}

TEST(LanguageFile, TwoLanguagesRoundTripThroughAFile)
{
    LanguageTable table;
    table.languages = {QStringLiteral("English"), QStringLiteral("Lietuvių")};
    // The third entry pairs an empty English text with a text of multibyte characters, so both an
    // empty string and non-ASCII bytes must survive the round trip.
    table.entries = {
        {QStringLiteral("MainForm"), {QStringLiteral("Aviary"), QStringLiteral("Aviary")}},
        {QStringLiteral("TMenuItem(Setup1.Caption)"), {QStringLiteral("Settings"), QStringLiteral("Nustatymai")}},
        {QStringLiteral("TLabel(Label1.Caption)"), {QString(), QStringLiteral("Žymė ąčęėįšųūž")}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Main.lng"));
    QString error;
    ASSERT_TRUE(LanguageFile::write(path, table, &error)) << error.toStdString();

    // The bytes are the format's: counts, then UTF-8 strings without terminator.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The language count takes bytes 0 to 3, and English takes 4 + 7 bytes, ending at offset 15.
    EXPECT_EQ(bytes.left(4 + 4 + 7), i32(2) + str("English"));
    // The Lithuanian name is 4 + 9 bytes (seven ASCII bytes and one two-byte character), ending at
    // offset 28, where the entry count 3 begins.
    EXPECT_EQ(bytes.mid(15, 4 + 9), str("Lietuvi\xc5\xb3"));
    EXPECT_EQ(bytes.mid(28, 4), i32(3));

    LanguageTable back;
    ASSERT_TRUE(LanguageFile::read(path, &back, &error)) << error.toStdString();
    EXPECT_EQ(back.languages, table.languages);
    ASSERT_EQ(back.entries.size(), table.entries.size());
    for (qsizetype i = 0; i < table.entries.size(); ++i) {
        EXPECT_EQ(back.entries[i].key, table.entries[i].key);
        EXPECT_EQ(back.entries[i].texts, table.entries[i].texts);
    }
}

TEST(LanguageFile, ExportFileIsCountThenKeyTextPairs)
{
    // The export form has no language list: a count of 2, then a key and a text for each record.
    // An empty text is a zero length with no bytes after it. Serializing the parsed records must
    // give back the same bytes.
    const QByteArray bytes = i32(2) + str("K1") + str("one") + str("K2") + str("");
    QList<ExportRecord> records;
    QString error;
    ASSERT_TRUE(LanguageFile::parseExport(bytes, &records, &error)) << error.toStdString();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].key, QStringLiteral("K1"));
    EXPECT_EQ(records[0].text, QStringLiteral("one"));
    EXPECT_EQ(records[1].key, QStringLiteral("K2"));
    EXPECT_TRUE(records[1].text.isEmpty());
    EXPECT_EQ(LanguageFile::serializeExport(records), bytes);
}

// One damaged file: a name for the test, the raw bytes, and a piece of text the error must
// contain.
struct Malformed
{
    const char *name;
    QByteArray bytes;
    const char *expected; // part of the error
};

class MalformedLanguageFile : public testing::TestWithParam<Malformed>
{
};

TEST_P(MalformedLanguageFile, FailsWithAnErrorNamingTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Broken.lng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().bytes);
    file.close();

    LanguageTable table;
    // Pre-filled so that the test can see a failed read leave the caller's table unchanged.
    table.languages = {QStringLiteral("kept")};
    QString error;
    EXPECT_FALSE(LanguageFile::read(path, &table, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Broken.lng"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().expected))) << error.toStdString();
    // The caller's table is left as it was.
    EXPECT_EQ(table.languages, QStringList{QStringLiteral("kept")});
}

// 256 bytes, one more than a string may hold.
const QByteArray k256(256, 'x');

// HugeLanguageCount and HugeEntryCount declare far more items than the bytes supply, and the error
// must name the count itself. TruncatedString declares 10 bytes but supplies 3.
// NegativeStringLength fails on the first language name, before any entry. CutInsideACount leaves
// only 2 of the 4 bytes of the entry count.
INSTANTIATE_TEST_SUITE_P(
    Readers, MalformedLanguageFile,
    testing::Values(
        Malformed{"Empty", QByteArray(), "ends before the language count"},
        Malformed{"NegativeLanguageCount", i32(-1) + str("English"), "language count -1"},
        Malformed{"HugeLanguageCount", i32(0x7fffffff) + str("English"), "language count 2147483647"},
        Malformed{"NegativeEntryCount", i32(1) + str("English") + i32(-5), "entry count -5"},
        Malformed{"HugeEntryCount", i32(1) + str("English") + i32(100000000) + str("k") + str("t"),
                  "entry count 100000000"},
        Malformed{"TruncatedString", i32(1) + str("English") + i32(1) + str("key") + i32(10) + "abc",
                  "ends inside text 1 of entry 1"},
        Malformed{"StringOf256Bytes", i32(1) + str("English") + i32(1) + str("key") + str(k256),
                  "length of 256 bytes"},
        Malformed{"NegativeStringLength", i32(1) + i32(-2) + "En", "length of -2 bytes"},
        Malformed{"CutInsideACount", i32(1) + str("English") + QByteArray(2, '\1'), "ends before the entry count"}),
    [](const testing::TestParamInfo<Malformed> &info) { return std::string(info.param.name); });

TEST(LanguageFile, MalformedExportFilesFailCleanly)
{
    // In order: a negative count; a count far beyond the bytes present; a record with a key and no
    // text; a text of 256 bytes.
    const QByteArray cases[] = {
        i32(-1),
        i32(0x40000000) + str("k") + str("t"),
        i32(1) + str("k"),
        i32(1) + str("k") + str(k256),
    };
    for (const QByteArray &bytes : cases) {
        QList<ExportRecord> records;
        QString error;
        // The hex dump identifies which case failed.
        EXPECT_FALSE(LanguageFile::parseExport(bytes, &records, &error)) << bytes.toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(LanguageFile, LimitCountsUtf8BytesNotCharacters)
{
    // QChar 0x0105 takes two bytes in UTF-8. 127 of them plus one ASCII byte make 255 bytes, which
    // fits; 128 of them make 256 bytes, which does not, although that is only 128 characters.
    const QString fits = QString(127, QChar(0x0105)) + u'x';  // 255 bytes
    const QString tooLong = QString(128, QChar(0x0105));      // 128 characters, 256 bytes
    EXPECT_TRUE(LanguageFile::fits(fits));
    EXPECT_FALSE(LanguageFile::fits(tooLong));

    // One language, and one entry whose single text is exactly at the limit.
    LanguageTable table{{QStringLiteral("Lietuvių")}, {{QStringLiteral("k"), {fits}}}};
    QByteArray bytes;
    QString error;
    // serialize and parse work in memory, with no file involved.
    ASSERT_TRUE(LanguageFile::serialize(table, &bytes, &error));
    LanguageTable back;
    ASSERT_TRUE(LanguageFile::parse(bytes, &back, &error)) << error.toStdString();
    EXPECT_EQ(back.entries[0].texts[0], fits);

    table.entries[0].texts[0] = tooLong;
    EXPECT_FALSE(LanguageFile::serialize(table, &bytes, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("256 bytes"))) << error.toStdString();
}

TEST(LanguageFile, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Main.lng"));
    LanguageTable good{{QStringLiteral("English")}, {{QStringLiteral("k"), {QStringLiteral("v")}}}};
    QString error;
    ASSERT_TRUE(LanguageFile::write(path, good, &error));

    LanguageTable bad{{QStringLiteral("English")}, {{QStringLiteral("k"), {}}}}; // a text short
    // An entry with no text for the one language makes the write fail. The error names the file,
    // and the earlier contents stay readable, as shown below.
    EXPECT_FALSE(LanguageFile::write(path, bad, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Main.lng")));
    LanguageTable back;
    ASSERT_TRUE(LanguageFile::read(path, &back, &error));
    EXPECT_EQ(back.entries[0].texts, QStringList{QStringLiteral("v")});
}

TEST(LanguageFile, MissingFileIsAnErrorNamingIt)
{
    LanguageTable table;
    QString error;
    // A path in a folder that does not exist; the error must name the file anyway.
    EXPECT_FALSE(LanguageFile::read(QStringLiteral("/nonexistent/Lark.lng"), &table, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Lark.lng")));
}

} // namespace

namespace {

using aviary::LanguageSource::format;
using aviary::LanguageSource::parse;

TEST(LanguageSource, TextFormRoundTripsEveryCharacter)
{
    const LanguageTable table{{QStringLiteral("English"), QStringLiteral("Lietuvių")},
                              {{QStringLiteral("K1"), {QStringLiteral("a\tb"), QStringLiteral("c\\n is not\na line")}},
                               {QStringLiteral("K2"), {QString(), QStringLiteral("ąčęėįšųūž\r")}}}};
    // format must escape the tabs, backslashes, newlines and carriage returns inside texts, so
    // that each entry stays on one line. The header plus two entries gives exactly three newline
    // characters.
    const QString text = format(table);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Key\tEnglish\tLietuvių\n")));
    EXPECT_EQ(text.count(u'\n'), 3);
    LanguageTable back;
    QString error;
    // The parser skips a comment line and a blank line placed before the header.
    ASSERT_TRUE(parse(QStringLiteral("# comment\n\n") + text, &back, &error)) << error.toStdString();
    EXPECT_EQ(back.languages, table.languages);
    ASSERT_EQ(back.entries.size(), 2);
    EXPECT_EQ(back.entries[0].texts, table.entries[0].texts);
    EXPECT_EQ(back.entries[1].texts, table.entries[1].texts);
}

TEST(LanguageSource, FaultsNameTheirLine)
{
    const std::pair<const char *, const char *> cases[] = {
        {"English\tLietuvių\n", "line 1: the first line must be"},
        {"Key\tEnglish\nK\ta\tb\n", "line 2: 3 fields, expected 2"},
        {"Key\tEnglish\nK\ta\n# c\nK\tb\n", "line 4: the key K is given twice"},
        {"", "no header line"},
    };
    for (const auto &[text, expected] : cases) {
        LanguageTable table;
        QString error;
        EXPECT_FALSE(parse(QString::fromUtf8(text), &table, &error)) << text;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(expected))) << error.toStdString();
    }
    LanguageTable table;
    QString error;
    // 256 ASCII characters are 256 bytes, one over the 255-byte limit.
    EXPECT_FALSE(parse(QStringLiteral("Key\tEnglish\nK\t") + QString(256, u'x'), &table, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("255 bytes")));
    // The header's language names go into the binary file too.
    EXPECT_FALSE(parse(QStringLiteral("# c\nKey\t") + QString(256, u'x') + QStringLiteral("\nK\ta\n"), &table, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("line 2: a language name is longer than 255 bytes"))) << error.toStdString();
}

} // namespace
