// aviary-lngtool: between the text sources of the language files and the
// binary files the programs read.
//   aviary-lngtool build SOURCE.tsv OUT.lng   binary file from a text source
//   aviary-lngtool text FILE.lng              text form of a binary file
//   aviary-lngtool sync SOURCE.tsv DUMP.lng   bring a source up to a window's
//       dump (X_Default.lng, written whenever the window is translated): the
//       "English" column takes the window's own texts, keys the source lacks
//       are appended with "?key?" in the other languages, keys the window no
//       longer has are listed. Value keys (".Text)") get empty texts, which
//       leave the control's value as it is.
//   aviary-lngtool check FILE...              what is left untranslated in text
//       sources or binary files: a "?key?" still waiting for its text, a text
//       in one language where another has none, a "%1" that a translation
//       lacks or adds. One line each; exit status 1 when there is any.
#include "LanguageFile.h"
#include "LanguageSource.h"

#include "AtomicFile.h"
#include "ProgramEnvironment.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cstdio>

using namespace aviary;

namespace {

// Prints the message on standard error after the tool's name and returns 1, so a caller can return
// its result as the exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "aviary-lngtool: %s\n", qPrintable(message));
    return 1;
}

// Reads a text source into table; on failure error holds a message that begins with the path. With
// leadingComments given, the run of '#' lines at the top of the file is collected there, so sync
// can write it back above the reformatted table.
bool readSource(const QString &path, LanguageTable *table, QString *error, QString *leadingComments = nullptr)
{
    QByteArray bytes;
    if (!readWholeFile(path, &bytes, error))
        return false;
    const QString text = QString::fromUtf8(bytes);
    if (leadingComments) {
        // The run stops at the first line that does not start with '#'. Each collected line gets
        // back the '\n' that split removed.
        for (const QString &line : text.split(u'\n')) {
            if (!line.startsWith(u'#'))
                break;
            *leadingComments += line + u'\n';
        }
    }
    if (!LanguageSource::parse(text, table, error)) {
        *error = path + u':' + error->mid(5); // "line N: ..." -> "path:N: ..."
        return false;
    }
    return true;
}

int build(const QString &source, const QString &out)
{
    LanguageTable table;
    QString error;
    // Because the operands short-circuit, a source that does not parse writes no output file;
    // either failure gives exit status 1.
    if (!readSource(source, &table, &error) || !LanguageFile::write(out, table, &error))
        return fail(error);
    return 0;
}

int text(const QString &file)
{
    LanguageTable table;
    QString error;
    if (!LanguageFile::read(file, &table, &error))
        return fail(error);
    // The text form goes to standard output as UTF-8, the encoding readSource reads.
    if (!writeStandardOutput(LanguageSource::format(table).toUtf8(), &error))
        return fail(error);
    return 0;
}

// Every %1 .. %9 a text holds.
QList<QChar> placeholders(const QString &text)
{
    // Only the digit after each '%' is kept, once each: "%2 and %1 %1" gives {'1','2'}. Sorting
    // makes check ignore order and repeats, so "%2 %1" matches "%1 %2".
    QList<QChar> found;
    // The loop stops one character short of the end, so a trailing '%' is ignored.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i] == u'%' && text[i + 1].isDigit() && !found.contains(text[i + 1]))
            found.append(text[i + 1]);
    std::sort(found.begin(), found.end());
    return found;
}

// Checks the files in turn and counts each problem it prints on standard output. A file that
// cannot be read stops the check at once with status 1, after the lines already printed.
int check(const QStringList &files)
{
    int problems = 0;
    const auto report = [&problems](const QString &file, const QString &key, const QString &what) {
        std::printf("%s: %s: %s\n", qPrintable(file), qPrintable(key), qPrintable(what));
        ++problems;
    };
    for (const QString &file : files) {
        LanguageTable table;
        QString error;
        // A file ending ".tsv" is read as a text source; any other file is read as a binary one.
        const bool read = file.endsWith(QStringLiteral(".tsv")) ? readSource(file, &table, &error)
                                                                 : LanguageFile::read(file, &table, &error);
        if (!read)
            return fail(error);
        for (const LanguageEntry &entry : std::as_const(table.entries)) {
            // The first column is the reference for every other text; value() gives an empty text
            // for an entry without texts. The first column is compared with itself, so it can only
            // be reported as waiting.
            const QString &first = entry.texts.value(0);
            for (qsizetype i = 0; i < entry.texts.size(); ++i) {
                const QString &text = entry.texts[i];
                // value() gives an empty language name when an entry has more texts than the table
                // has languages.
                const QString &language = table.languages.value(i);
                // A text of the form "?...?" with at least two characters counts as waiting; a
                // lone "?" does not. Only the first problem that matches is reported for each
                // text.
                if (text.startsWith(u'?') && text.endsWith(u'?') && text.size() > 1)
                    report(file, entry.key, language + QStringLiteral(" still waits for its text"));
                else if (text.isEmpty() != first.isEmpty())
                    report(file, entry.key, language + (text.isEmpty() ? QStringLiteral(" has no text")
                                                                       : QStringLiteral(" has a text for a value")));
                else if (placeholders(text) != placeholders(first))
                    report(file, entry.key, language + QStringLiteral(" does not hold the same %1, %2 ... as ") +
                                                table.languages.value(0));
            }
        }
    }
    // Status 1 for any problem found, the same status fail gives for a read error.
    return problems == 0 ? 0 : 1;
}

// Updates the source from a dump and rewrites it only when something changed. Every changed, new
// or missing key gets one line on standard error.
int sync(const QString &source, const QString &dumpFile)
{
    LanguageTable table, dump;
    QString error, comments;
    if (!readSource(source, &table, &error, &comments) || !LanguageFile::read(dumpFile, &dump, &error))
        return fail(error);
    // The column is found by name, so "English" need not be the first column.
    const qsizetype english = table.languages.indexOf(QStringLiteral("English"));
    if (english < 0)
        return fail(source + QStringLiteral(": no \"English\" column"));

    // Row of each source key, so a dump key is found without a search; a key repeated in the
    // source maps to its last row.
    QHash<QString, qsizetype> rows;
    for (qsizetype i = 0; i < table.entries.size(); ++i)
        rows.insert(table.entries[i].key, i);
    QSet<QString> seen;
    bool changed = false;
    for (const LanguageEntry &d : std::as_const(dump.entries)) {
        const QString &key = d.key;
        // The window's text is taken from the dump's first column; it is empty when the dump entry
        // has no texts.
        const QString windowText = d.texts.value(0);
        // Keys ending ".Text)" name a control's value, such as "TEdit(Edit1.Text)", and never take
        // the window's text.
        const bool value = key.endsWith(QStringLiteral(".Text)"));
        seen.insert(key);
        if (auto it = rows.constFind(key); it != rows.cend()) {
            LanguageEntry &entry = table.entries[*it];
            // An existing key keeps its translations. Only a caption's English text is replaced,
            // and only when it differs; value keys are left as they are.
            if (!value && entry.texts[english] != windowText) {
                std::fprintf(stderr, "changed: %s\n", qPrintable(key));
                entry.texts[english] = windowText;
                changed = true;
            }
            continue;
        }
        std::fprintf(stderr, "new: %s\n", qPrintable(key));
        LanguageEntry entry{key, {}};
        for (qsizetype i = 0; i < table.languages.size(); ++i)
            entry.texts.append(value ? QString() : i == english ? windowText : u'?' + key + u'?');
        // Recording the new row makes a key repeated in the dump update the row just appended
        // instead of appending it again.
        rows.insert(key, table.entries.size());
        table.entries.append(entry);
        changed = true;
    }
    // Source keys that were not met in the dump are only listed; they stay in the source.
    for (const LanguageEntry &entry : std::as_const(table.entries))
        if (!seen.contains(entry.key))
            std::fprintf(stderr, "not in the window: %s\n", qPrintable(entry.key));
    // The leading comments read earlier go back above the formatted table; nothing is written when
    // no key changed.
    if (changed && !writeFileAtomically(source, (comments + LanguageSource::format(table)).toUtf8(), &error, nullptr,
                                             NewFileAccess::Everyone))
        return fail(error);
    return 0;
}

const char kUsage[] = "usage: aviary-lngtool build SOURCE.tsv OUT.lng\n"
                      "       aviary-lngtool text FILE.lng\n"
                      "       aviary-lngtool sync SOURCE.tsv DUMP.lng\n"
                      "       aviary-lngtool check FILE...\n";

const char kHelp[] = "\n"
                     "Converts between the text sources of Aviary's language files and the binary\n"
                     "files the programs read.\n"
                     "\n"
                     "  build   write the binary language file OUT.lng from SOURCE.tsv\n"
                     "  text    print the text form of a binary language file\n"
                     "  sync    bring SOURCE.tsv up to a window's dump (X_Default.lng): the English\n"
                     "          column takes the window's texts, new keys are added, keys the\n"
                     "          window no longer has are listed on standard error\n"
                     "  check   list what is left untranslated in text sources or binary files: a\n"
                     "          \"?key?\" waiting for its text, a language without a text where\n"
                     "          another has one, a %1 that a translation lacks or adds (exit\n"
                     "          status 1 when there is any)\n"
                     "\n"
                     "Options:\n"
                     "  -h, --help  Show this help.\n"
                     "  --version   Show the version.\n"
                     "\n"
                     "Exit status: 0 success, 1 failure, 2 usage error.\n";

} // namespace

int main(int argc, char **argv)
{
    prepareProgramEnvironment();
    // With no arguments the command is empty and matches nothing, so the usage goes to standard
    // error with status 2.
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    // Each command needs its exact argument count; "build a.tsv" alone falls through to the usage
    // message and status 2.
    if (command == u"build" && argc == 4)
        return build(arg(2), arg(3));
    if (command == u"text" && argc == 3)
        return text(arg(2));
    if (command == u"sync" && argc == 4)
        return sync(arg(2), arg(3));
    // check takes every argument after the command as a file, and needs at least one.
    if (command == u"check" && argc >= 3) {
        QStringList files;
        for (int i = 2; i < argc; ++i)
            files.append(arg(i));
        return check(files);
    }
    if ((command == u"--help" || command == u"-h") && argc == 2) {
        QString error;
        return writeStandardOutput(QByteArray(kUsage) + kHelp, &error) ? 0 : fail(error);
    }
    if (command == u"--version" && argc == 2) {
        QString error;
        return writeStandardOutput("aviary-lngtool " AVIARY_VERSION "\n", &error) ? 0 : fail(error);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
