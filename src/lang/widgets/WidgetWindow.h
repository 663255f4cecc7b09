#pragma once
// A QWidget tree seen by the translator. The window's components are its
// named descendants in creation order (children() order, depth first);
// separate windows inside it (dialogs, MDI children) are not part of it and
// are translated on their own. Objects without a name, or with Qt's internal
// "qt_" names, are looked through but never named in a key.
#include "TranslatableWindow.h"
#include "WindowTranslation.h"

#include <QPointer>
#include <QWidget>

namespace aviary {

// A tab page whose caption the program decorates (a file name appended)
// holds its own caption in this property: the translator reads and sets
// that, and the owner shows it with the decoration.
inline constexpr char kTabCaptionProperty[] = "tabCaption";
// A combo box whose items are values (port names, language names, a list
// that mirrors another control's) sets this property: they are not translated.
inline constexpr char kItemsAreValuesProperty[] = "itemsAreValues";

class WidgetWindow : public TranslatableWindow
{
public:
    // An MDI child may be given as its QMdiSubWindow: the window is its widget.
    explicit WidgetWindow(QWidget *window);

    QString name() const override;
    QString caption() const override;
    void setCaption(const QString &caption) override;
    QList<TranslatableComponent> components() const override;

private:
    QPointer<QWidget> window_;
};

// Translates a window from a file of the "Language" folder (dump, load,
// translate, merge). For the main window the caller keeps the result's
// languages and language name.
TranslationResult translateWidget(QWidget *window, const QString &fileName, const TranslationSetup &setup = {});

} // namespace aviary
