/*
 * Reads and writes two little-endian binary formats. One is a language table: a language count and
 * names, then an entry count and entries, each a key plus one text per language. The other is an
 * export list of key and text records. Every string is a 32-bit byte length followed by UTF-8.
 * Reader checks each count and length against the bytes left before anything is reserved or
 * copied. read and readExport load the file and then add its path to any error; write serializes
 * first and then writes the file atomically.
 */
#include "LanguageFile.h"

#include "AtomicFile.h"

#include <QDir>
#include <QtEndian>

namespace aviary {

namespace {

// Real language files are a few hundred kilobytes at most; anything far
// beyond that is not one, and is refused before it is read into memory.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
// The smallest a string can be on disk. It bounds counts: 1000 language names need at least 4000
// bytes.
constexpr qint64 kMinStringBytes = 4; // an empty string is its count alone

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : bytes_(bytes) {}

    qint64 remaining() const { return bytes_.size() - pos_; }

    // Reads at the current position; on failure pos_ does not move.
    bool int32(qint32 *value, const QString &what, QString *error)
    {
        if (remaining() < 4) {
            *error = QStringLiteral("the file ends before %1").arg(what);
            return false;
        }
        *value = qFromLittleEndian<qint32>(bytes_.constData() + pos_);
        pos_ += 4;
        return true;
    }

    // A count of items that take at least itemBytes each.
    bool count(qint32 *value, qint64 itemBytes, const QString &what, QString *error)
    {
        if (!int32(value, what, error))
            return false;
        // The product is computed in qint64 and cannot overflow. Example: in a 100-byte file, 96
        // bytes remain after the count, so a language count of 30 needs 120 bytes and is refused.
        if (*value < 0 || qint64(*value) * itemBytes > remaining()) {
            *error = QStringLiteral("%1 %2 is not possible in a file of %3 bytes")
                         .arg(what)
                         .arg(*value)
                         .arg(bytes_.size());
            return false;
        }
        return true;
    }

    bool string(QString *value, const QString &what, QString *error)
    {
        qint32 n = 0;
        if (!int32(&n, QStringLiteral("the length of %1").arg(what), error))
            return false;
        if (n < 0 || n > LanguageFile::kMaxStringBytes) {
            *error = QStringLiteral("%1 has a length of %2 bytes (0 to %3 allowed)")
                         .arg(what)
                         .arg(n)
                         .arg(LanguageFile::kMaxStringBytes);
            return false;
        }
        // A length that passes the limit but exceeds the bytes left fails before anything is
        // copied.
        if (n > remaining()) {
            *error = QStringLiteral("the file ends inside %1").arg(what);
            return false;
        }
        *value = QString::fromUtf8(bytes_.constData() + pos_, n);
        pos_ += n;
        return true;
    }

private:
    const QByteArray &bytes_;
    qint64 pos_ = 0;
};

void putInt32(QByteArray *out, qint32 value)
{
    char le[4];
    qToLittleEndian<qint32>(value, le);
    out->append(le, 4);
}

void putString(QByteArray *out, const QByteArray &utf8)
{
    putInt32(out, qint32(utf8.size()));
    out->append(utf8);
}

bool loadFile(const QString &path, QByteArray *bytes, QString *error)
{
    // The limit passed is one byte above kMaxFileBytes, so a result longer than kMaxFileBytes
    // marks a file that is too long.
    if (!readWholeFile(path, bytes, error, kMaxFileBytes + 1))
        return false;
    if (bytes->size() > kMaxFileBytes) {
        // The buffer is cleared so the caller never works on an over-long file's bytes.
        bytes->clear();
        *error = QStringLiteral("Cannot read \"%1\": the file is too long for a language file")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

QString fileError(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

// Loads a whole file and parses it; the error names the file.
template<typename T>
bool readWith(const QString &path, T *out, QString *error, bool (*parse)(const QByteArray &, T *, QString *))
{
    QByteArray bytes;
    if (!loadFile(path, &bytes, error))
        return false;
    QString reason;
    // loadFile's errors already name the file; only the parse reason is wrapped with the path
    // here.
    if (!parse(bytes, out, &reason)) {
        *error = fileError(path, reason);
        return false;
    }
    return true;
}

} // namespace

bool LanguageFile::parse(const QByteArray &bytes, LanguageTable *table, QString *error)
{
    Reader in(bytes);
    LanguageTable result;
    qint32 languageCount = 0;
    if (!in.count(&languageCount, kMinStringBytes, QStringLiteral("the language count"), error))
        return false;
    for (qint32 i = 0; i < languageCount; ++i) {
        QString name;
        if (!in.string(&name, QStringLiteral("language name %1").arg(i + 1), error))
            return false;
        result.languages.append(name);
    }
    qint32 entryCount = 0;
    // Each entry holds at least a key and languageCount texts of 4 bytes each: with 3 languages
    // that is 16 bytes per entry.
    const qint64 entryBytes = kMinStringBytes * (qint64(languageCount) + 1);
    if (!in.count(&entryCount, entryBytes, QStringLiteral("the entry count"), error))
        return false;
    // Reserved only after the count has passed the size check above.
    result.entries.reserve(entryCount);
    for (qint32 e = 0; e < entryCount; ++e) {
        LanguageEntry entry;
        if (!in.string(&entry.key, QStringLiteral("the key of entry %1").arg(e + 1), error))
            return false;
        entry.texts.reserve(languageCount);
        for (qint32 i = 0; i < languageCount; ++i) {
            QString text;
            if (!in.string(&text, QStringLiteral("text %1 of entry %2").arg(i + 1).arg(e + 1), error))
                return false;
            entry.texts.append(text);
        }
        result.entries.append(std::move(entry));
    }
    *table = std::move(result);
    return true;
}

bool LanguageFile::parseExport(const QByteArray &bytes, QList<ExportRecord> *records, QString *error)
{
    Reader in(bytes);
    QList<ExportRecord> result;
    qint32 count = 0;
    // Each record is two strings, so it takes at least 8 bytes.
    if (!in.count(&count, 2 * kMinStringBytes, QStringLiteral("the record count"), error))
        return false;
    result.reserve(count);
    for (qint32 r = 0; r < count; ++r) {
        ExportRecord record;
        if (!in.string(&record.key, QStringLiteral("the key of record %1").arg(r + 1), error)
            || !in.string(&record.text, QStringLiteral("the text of record %1").arg(r + 1), error))
            return false;
        result.append(std::move(record));
    }
    *records = std::move(result);
    return true;
}

bool LanguageFile::serialize(const LanguageTable &table, QByteArray *bytes, QString *error)
{
    QByteArray out;
    // put refuses texts over kMaxStringBytes, the same limit Reader::string enforces, so whatever
    // serialize writes can be parsed back.
    const auto put = [&](const QString &text, const QString &what) {
        const QByteArray utf8 = text.toUtf8();
        if (utf8.size() > kMaxStringBytes) {
            *error = QStringLiteral("%1 is %2 bytes long (at most %3)").arg(what).arg(utf8.size()).arg(kMaxStringBytes);
            return false;
        }
        putString(&out, utf8);
        return true;
    };
    // Counts come before their items, as parse reads them. A failing put discards out and leaves
    // *bytes untouched.
    putInt32(&out, qint32(table.languages.size()));
    for (qsizetype i = 0; i < table.languages.size(); ++i)
        if (!put(table.languages[i], QStringLiteral("language name %1").arg(i + 1)))
            return false;
    putInt32(&out, qint32(table.entries.size()));
    for (qsizetype e = 0; e < table.entries.size(); ++e) {
        const LanguageEntry &entry = table.entries[e];
        // parse reads exactly languageCount texts per entry, so an entry with any other number is
        // refused here.
        if (entry.texts.size() != table.languages.size()) {
            *error = QStringLiteral("entry %1 has %2 texts for %3 languages")
                         .arg(e + 1)
                         .arg(entry.texts.size())
                         .arg(table.languages.size());
            return false;
        }
        if (!put(entry.key, QStringLiteral("the key of entry %1").arg(e + 1)))
            return false;
        for (qsizetype i = 0; i < entry.texts.size(); ++i)
            if (!put(entry.texts[i], QStringLiteral("text %1 of entry %2").arg(i + 1).arg(e + 1)))
                return false;
    }
    *bytes = std::move(out);
    return true;
}

// Writes the record count, then each key and text, in the layout parseExport reads.
QByteArray LanguageFile::serializeExport(const QList<ExportRecord> &records)
{
    QByteArray out;
    putInt32(&out, qint32(records.size()));
    for (const ExportRecord &record : records) {
        putString(&out, record.key.toUtf8());
        putString(&out, record.text.toUtf8());
    }
    return out;
}

bool LanguageFile::read(const QString &path, LanguageTable *table, QString *error)
{
    // readWith loads the whole file and passes it to parse; parseExport below is used the same
    // way.
    return readWith(path, table, error, &LanguageFile::parse);
}

bool LanguageFile::readExport(const QString &path, QList<ExportRecord> *records, QString *error)
{
    return readWith(path, records, error, &LanguageFile::parseExport);
}

// A serialize failure is reported as "Cannot write" with the path; the atomic write reports its
// own errors.
bool LanguageFile::write(const QString &path, const LanguageTable &table, QString *error)
{
    QByteArray bytes;
    QString reason;
    if (!serialize(table, &bytes, &reason)) {
        *error = QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    }
    // Language files are shared with translators and installed for everybody.
    return writeFileAtomically(path, bytes, error, nullptr, NewFileAccess::Everyone);
}

} // namespace aviary
