#pragma once
// The binary language file (.lng) and the export file (.exp).
//
// Integers are 32-bit little-endian signed; a string is an int32 byte count
// followed by that many bytes (UTF-8 here), at most 255 bytes, no terminator.
//   .lng: L, L language names, E, then E entries of a key and L texts.
//   .exp: N, then N records of a key and a text.
// The readers never trust the file: counts are checked against what the rest
// of the file could hold before anything is allocated, so a damaged file ends
// in an error message naming it, never in a huge allocation or a crash.
#include <QList>
#include <QString>
#include <QStringList>

namespace aviary {

struct LanguageEntry
{
    QString key;
    QStringList texts; // one per language, in the order of the names
};

struct LanguageTable
{
    QStringList languages;
    QList<LanguageEntry> entries;
};

struct ExportRecord
{
    QString key;
    QString text;
};

class LanguageFile
{
public:
    static constexpr int kMaxStringBytes = 255;

    // On failure these return false and set *error to a message that names the file.
    static bool read(const QString &path, LanguageTable *table, QString *error);
    static bool readExport(const QString &path, QList<ExportRecord> *records, QString *error);

    // Writes atomically (a failed write leaves any existing file as it was).
    // Every entry must hold one text per language and no string may exceed
    // kMaxStringBytes in UTF-8; otherwise nothing is written.
    static bool write(const QString &path, const LanguageTable &table, QString *error);

    // Same format, from and to memory (used by the file functions and tests).
    static bool parse(const QByteArray &bytes, LanguageTable *table, QString *error);
    static bool parseExport(const QByteArray &bytes, QList<ExportRecord> *records, QString *error);
    static bool serialize(const LanguageTable &table, QByteArray *bytes, QString *error);
    static QByteArray serializeExport(const QList<ExportRecord> &records);

    // True when the text fits a string of the format.
    static bool fits(const QString &text) { return text.toUtf8().size() <= kMaxStringBytes; }
};

} // namespace aviary
