/*
 * Appends one component per program text after the wrapped window's components, so dumping or
 * translating the window also covers every ProgramText.
 */
#include "WindowWithTexts.h"

#include "ProgramText.h"

namespace aviary {

QList<TranslatableComponent> WindowWithTexts::components() const
{
    return window_.components() + textComponents();
}

QList<TranslatableComponent> WindowWithTexts::textComponents()
{
    QList<TranslatableComponent> result;
    for (const ProgramText *text : ProgramText::all()) {
        const QString name = text->name();
        // The dump gives translators the English text, whatever is in use.
        TranslatableComponent::Property caption{
            QStringLiteral("Caption"), text->english(),
            [name](const QString &translated) { ProgramText::translate(name, translated); }, ProgramText::key(name)};
        // Class "Text", named by the text, with the caption as its only property; the key set
        // above replaces the key built from class and name.
        result.append({QStringLiteral("Text"), name, {caption}, {}, {}});
    }
    return result;
}

} // namespace aviary
