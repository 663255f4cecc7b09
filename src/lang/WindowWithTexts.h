#pragma once
// A window together with the program's own texts (ProgramText): its
// translation sets every text to the language in use, and its dump lists
// them, in English, after the window's own texts. Aviary's main window is
// translated this way, so Main.lng holds the texts of the whole program.
#include "TranslatableWindow.h"

namespace aviary {

class WindowWithTexts : public TranslatableWindow
{
public:
    explicit WindowWithTexts(TranslatableWindow &window) : window_(window) {}

    QString name() const override { return window_.name(); }
    QString caption() const override { return window_.caption(); }
    void setCaption(const QString &caption) override { window_.setCaption(caption); }
    QList<TranslatableComponent> components() const override;

    // The program's texts as components: class "Text", each with the key
    // "Text(Name)" and its English text.
    static QList<TranslatableComponent> textComponents();

private:
    TranslatableWindow &window_;
};

} // namespace aviary
