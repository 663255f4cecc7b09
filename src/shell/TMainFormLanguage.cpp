// Translation of the main window and of the configurators from the language
// files in "Language" beside the program. Whatever goes wrong there (a
// missing or damaged file, a folder that cannot be written) keeps the
// built-in texts and is reported as a line in the log pane. Qt's own texts
// (dialog buttons, file dialogs) follow the main window's language.
#include "QtTranslation.h"
#include "TForm2.h"
#include "TMainForm.h"
#include "WidgetWindow.h"

namespace aviary {

void TMainForm::TranslateMainWindow(const QString &fileName)
{
    const TranslationResult result = translateWidget(this, fileName);
    LanguageNames = result.languages;
    CurrentLanguage = result.languageName;
    // Qt's own dialogs and buttons in the same language (none: Qt's English).
    QtTranslation::use(QtTranslation::languageNamed(CurrentLanguage));
    for (const QString &problem : result.problems)
        addLogLine(problem);
    translateSettingsDialog(fileName);
}

void TMainForm::translateSettingsDialog(const QString &fileName)
{
    // A window of its own, translated with the main window's file; the main
    // window's translator files stay the main window's.
    if (!settingsDialog_)
        return;
    TranslationSetup setup;
    setup.writeTranslatorFiles = false;
    for (const QString &problem : translateWidget(settingsDialog_, fileName, setup).problems)
        addLogLine(problem);
}

void TMainForm::TranslateWindow(QWidget *window, const QString &fileName)
{
    for (const QString &problem : translateWidget(window, fileName).problems)
        addLogLine(problem);
}

} // namespace aviary
