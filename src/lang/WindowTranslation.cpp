/*
 * Runs one window's translation against a language file. It names the two translator files after
 * the file's base name and checks that the translator folder can be written. It then dumps the
 * window's texts, loads and applies the language file, and writes the merged file only when both
 * the dump and the load succeeded. Folder problems come first in the returned problems, followed
 * by the translator's own.
 */
#include "WindowTranslation.h"

#include "DataDir.h"
#include "Settings.h"
#include "LanguageTranslator.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_DECLARE_LOGGING_CATEGORY(lcLanguage)

namespace aviary {

namespace {

QString baseName(const QString &fileName)
{
    // Everything before the first dot: "Main.lng" gives "Main", and so does "Main.en.lng".
    return fileName.section(u'.', 0, 0);
}

// Makes sure the translator files can be written: the folder is created when
// missing. Returns a readable reason when they cannot.
QString unwritableReason(const QString &dir)
{
    QFileInfo info(dir);
    if (!info.exists() && !QDir().mkpath(dir))
        return QStringLiteral("the folder \"%1\" cannot be created").arg(QDir::toNativeSeparators(dir));
    // The cached information predates mkpath, so it is refreshed before the checks look at the
    // folder just made.
    info.refresh();
    if (!info.isDir() || !info.isWritable())
        return QStringLiteral("the folder \"%1\" cannot be written").arg(QDir::toNativeSeparators(dir));
    return {};
}

} // namespace

QString TranslationSetup::defaultLanguageDir()
{
    return QDir(programDataDir()).filePath(QStringLiteral("Language"));
}

QString TranslationSetup::defaultTranslatorDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("Language"));
}

QString TranslationSetup::storedLanguage()
{
    return ReadSetting(setting::Language);
}

QString dumpFileNameFor(const QString &fileName)
{
    return baseName(fileName) + QStringLiteral("_Default.lng");
}

QString mergedFileNameFor(const QString &fileName)
{
    return baseName(fileName) + QStringLiteral("_Checked.lng");
}

TranslationResult translateWindow(TranslatableWindow &window, const QString &fileName, const TranslationSetup &setup)
{
    const QString dump = dumpFileNameFor(fileName);
    const QString merged = mergedFileNameFor(fileName);
    LanguageTranslator language(setup.languageDir, setup.languageSetting, setup.translatorDir);

    // When the files are not wanted, the reason is a non-empty text, so no dump is attempted.
    // Nothing is reported, because the warning below fires only when the files are wanted.
    const QString reason = setup.writeTranslatorFiles ? unwritableReason(setup.translatorDir) : QStringLiteral("not wanted");
    QStringList skipped;
    if (setup.writeTranslatorFiles && !reason.isEmpty()) {
        skipped.append(QStringLiteral("%1 and %2 are not written: %3").arg(dump, merged, reason));
        qCWarning(lcLanguage).noquote() << skipped.last();
    }
    const bool dumped = reason.isEmpty() && language.dumpDefaults(window, dump);
    const bool loaded = language.loadLanguageFile(fileName);
    language.forget(window);
    language.translate(window);
    // The merge needs both the dump just written and the loaded file; without either of them, no
    // merged file is written.
    if (dumped && loaded)
        language.mergeLanguageFile(fileName, merged, dump);

    return {language.languages(), language.languageName(), skipped + language.problems()};
}

} // namespace aviary
