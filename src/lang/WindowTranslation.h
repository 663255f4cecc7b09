#pragma once
// One translation of a window from a language file of the "Language"
// folder: dump the window's own texts (base + "_Default.lng"), load the
// file, translate, and write the file merged with the keys it lacks
// (base + "_Checked.lng"). Nothing here stops the program: a missing or
// damaged file keeps the window's built-in texts, and a folder that cannot
// be written only skips the two translator files.
#include "DataDir.h"
#include "TranslatableWindow.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace aviary {

struct TranslationResult
{
    QStringList languages; // the file's languages (empty when none was loaded)
    QString languageName;  // the one in use
    QStringList problems;  // readable lines, already logged
};

struct TranslationSetup
{
    QString languageDir = defaultLanguageDir();
    // The stored "Language" value; by default read from the stored settings.
    std::function<QString()> languageSetting = storedLanguage;
    // The dump and merged files are for translators working on a copy of
    // the program; an installation is left as it was installed.
    bool writeTranslatorFiles = !programDataIsInstalled();

    // "Language" beside the program (or in $AVIARY_DATA_DIR).
    static QString defaultLanguageDir();
    static QString storedLanguage();
};

TranslationResult translateWindow(TranslatableWindow &window, const QString &fileName,
                                  const TranslationSetup &setup = {});

// "Main.lng" -> "Main_Default.lng" and "Main_Checked.lng".
QString dumpFileNameFor(const QString &fileName);
QString mergedFileNameFor(const QString &fileName);

} // namespace aviary
