// Translation of the main window and of the configurators from the language
// files in "Language" beside the program. The language module plugs in here.
#include "TMainForm.h"

namespace aviary {

void TMainForm::TranslateMainWindow(const QString &fileName)
{
    // Fills LanguageNames and CurrentLanguage once translation exists.
    Q_UNUSED(fileName);
}

void TMainForm::TranslateWindow(QWidget *window, const QString &fileName)
{
    Q_UNUSED(window);
    Q_UNUSED(fileName);
}

} // namespace aviary
