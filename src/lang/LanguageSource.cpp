/*
 * Converts between the tab-separated text form of a language table and LanguageTable, escaping
 * backslashes, tabs and line breaks so each entry stays on one line. parse checks every line as it
 * reads and fills the caller's table only when the whole text is valid. format writes the header
 * and then the entries, escaped, in the table's order.
 */
#include "LanguageSource.h"

#include <QSet>

namespace aviary::LanguageSource {

namespace {
const QString kKeyHeader = QStringLiteral("Key");
} // namespace

QString escape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (QChar c : field) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        // A backslash at the very end of a field has nothing after it and is kept as it is.
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        switch (field[++i].unicode()) {
        case 't': out += u'\t'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        // An unknown escape keeps both characters, so \x reads back as \x.
        default: out += u'\\'; out += field[i];
        }
    }
    return out;
}

bool parse(const QString &text, LanguageTable *table, QString *error)
{
    LanguageTable result;
    bool haveHeader = false;
    QSet<QString> keys;
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only a # in the very first column makes a comment; a line of nothing but spaces counts
        // as blank.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const auto fail = [&](const QString &reason) {
            *error = QStringLiteral("line %1: %2").arg(n + 1).arg(reason);
            return false;
        };
        // Tabs split the fields before unescaping, so an escaped \t becomes a tab inside a value
        // rather than a separator.
        QStringList fields = line.split(u'\t');
        for (QString &field : fields)
            field = unescape(field);
        if (!haveHeader) {
            if (fields.value(0) != kKeyHeader)
                return fail(QStringLiteral("the first line must be \"Key\" and the language names, tab-separated"));
            // A header with no language names is accepted; every entry line must then be the key
            // alone.
            result.languages = fields.mid(1);
            for (const QString &name : std::as_const(result.languages))
                if (!LanguageFile::fits(name))
                    return fail(QStringLiteral("a language name is longer than %1 bytes").arg(LanguageFile::kMaxStringBytes));
            haveHeader = true;
            continue;
        }
        if (fields.size() != result.languages.size() + 1)
            return fail(QStringLiteral("%1 fields, expected %2").arg(fields.size()).arg(result.languages.size() + 1));
        // Keys are compared exactly, so two keys that differ only in letter case are both
        // accepted.
        if (keys.contains(fields[0]))
            return fail(QStringLiteral("the key %1 is given twice").arg(fields[0]));
        keys.insert(fields[0]);
        // The loop starts at the key, so an over-long key is rejected like an over-long text.
        for (const QString &field : std::as_const(fields))
            if (!LanguageFile::fits(field))
                return fail(QStringLiteral("a text is longer than %1 bytes").arg(LanguageFile::kMaxStringBytes));
        result.entries.append({fields[0], fields.mid(1)});
    }
    if (!haveHeader) {
        *error = QStringLiteral("no header line");
        return false;
    }
    *table = std::move(result);
    return true;
}

QString format(const LanguageTable &table)
{
    QStringList header{kKeyHeader};
    for (const QString &name : table.languages)
        header.append(escape(name));
    QString out = header.join(u'\t') + u'\n';
    for (const LanguageEntry &entry : table.entries) {
        QStringList fields{escape(entry.key)};
        for (const QString &text : entry.texts)
            fields.append(escape(text));
        out += fields.join(u'\t') + u'\n';
    }
    return out;
}

} // namespace aviary::LanguageSource
