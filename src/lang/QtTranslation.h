#pragma once
// Qt's own texts (the buttons of message boxes, file dialogs, the edit
// boxes' context menus) in the language of the interface, from the
// translations that come with Qt (qt_xx.qm in Qt's translations folder).
// One translation is installed at a time; without its file Qt keeps its
// built-in English and nothing else changes.
#include <QLocale>
#include <QString>

namespace aviary::QtTranslation {

// The language a language file names its column after, by its own name
// ("Lietuvių", also written without the accents) or its English one
// ("Lithuanian"); QLocale::AnyLanguage when no language has that name.
QLocale::Language languageNamed(const QString &name);

// Qt's translations folder (QLibraryInfo::TranslationsPath).
QString translationsFolder();

// Installs Qt's texts in language from folder, replacing the ones
// installed before; English, an unknown language or a missing file only
// removes them. True when a translation is installed.
bool use(QLocale::Language language, const QString &folder = translationsFolder());

} // namespace aviary::QtTranslation
