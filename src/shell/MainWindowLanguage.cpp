// Translation of the main window, its dialogs and the configurators from the
// language files in "Language" beside the program. The program's own texts
// (messages, log lines, tool tips) go with the main window, in Main.lng.
// Whatever goes wrong there (a missing or damaged file, a folder that cannot
// be written) keeps the built-in texts and is reported as a line in the log
// pane. Qt's own texts (dialog buttons, file dialogs) follow the main
// window's language.
#include "ConfiguratorRegistry.h"
#include "ProgramText.h"
#include "QtTranslation.h"
#include "AboutBox.h"
#include "ProgressWindow.h"
#include "SettingsDialog.h"
#include "MainWindow.h"
#include "WidgetWindow.h"
#include "WindowWithTexts.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace aviary {

void MainWindow::translateMainWindow(const QString &fileName)
{
    // A text the file lacks is the English one, not the last language's.
    ProgramText::useEnglish();
    restoreUsualTips();
    WidgetWindow window(this);
    WindowWithTexts withTexts(window);
    const TranslationResult result = translateWindow(withTexts, fileName);
    languageNames_ = result.languages;
    currentLanguage_ = result.languageName;
    // Qt's own dialogs and buttons in the same language (none: Qt's English).
    QtTranslation::use(QtTranslation::languageNamed(currentLanguage_));
    for (const QString &problem : result.problems)
        addLogLine(problem);
    showProgramTexts();
}

void MainWindow::translateWindowFrom(QWidget *window, const QString &fileName)
{
    for (const QString &problem : translateWidget(window, fileName).problems)
        addLogLine(problem);
}

void MainWindow::translateDialogs()
{
    // Each is translated when it is first made; until then there is nothing to translate.
    if (settingsDialog_)
        translateWindowFrom(settingsDialog_, QStringLiteral("Settings.lng"));
    if (aboutBox_)
        translateWindowFrom(aboutBox_, QStringLiteral("About.lng"));
    if (progressWindow_)
        translateWindowFrom(progressWindow_, QStringLiteral("Progress.lng"));
}

void MainWindow::translateOpenWindows()
{
    translateMainWindow(QStringLiteral("Main.lng"));
    translateDialogs();
    for (QMdiSubWindow *sub : mdiArea()->subWindowList()) {
        ConfiguratorInterface *c = configuratorOf(sub);
        if (!c)
            continue;
        const QString languageFile = QString::fromLatin1(deviceMenuItem(c->model()).languageFile);
        if (!languageFile.isEmpty())
            translateWindowFrom(sub->widget(), languageFile);
        c->languageChanged();
    }
    updateDocumentTitle();
    updateCommandAvailability();
}

} // namespace aviary
