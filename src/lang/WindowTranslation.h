#pragma once
// One translation of a window from a language file of the "Language"
// folder: dump the window's own texts (base + "_Default.lng"), load the
// file, translate, and write the file merged with the keys it lacks
// (base + "_Checked.lng"). The two translator files go to the user's data
// folder, so the program's folders hold only the real language files.
// Nothing here stops the program: a missing or damaged file keeps the
// window's built-in texts, and a folder that cannot be written only skips
// the two translator files.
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
    // Whether the dump and merged files are written at all.
    bool writeTranslatorFiles = true;
    // Where they go.
    QString translatorDir = defaultTranslatorDir();

    // "Language" beside the program (or in $AVIARY_DATA_DIR).
    static QString defaultLanguageDir();
    // "Language" in the user's data folder (~/.local/share/Norvane/Aviary).
    static QString defaultTranslatorDir();
    static QString storedLanguage();
};

TranslationResult translateWindow(TranslatableWindow &window, const QString &fileName,
                                  const TranslationSetup &setup = {});

// "Main.lng" -> "Main_Default.lng" and "Main_Checked.lng".
QString dumpFileNameFor(const QString &fileName);
QString mergedFileNameFor(const QString &fileName);

} // namespace aviary
