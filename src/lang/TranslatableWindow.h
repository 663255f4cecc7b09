#pragma once
// What the translator sees of a window: its name and caption, and the
// components it owns, in creation order, each with the class name the
// language-file keys are built from. The widget side (WidgetWindow) fills
// this from a QWidget tree; tests can fill it by hand.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace aviary {

struct TranslatableComponent
{
    struct Property
    {
        QString name;  // "Caption" or "Text"
        QString value; // as the control shows it now
        std::function<void(const QString &)> assign;
        // The language-file key, when it is not built from the component's
        // class, name and property (a program text: "Text(Name)").
        QString key = {};
    };

    QString className; // the class the key names, e.g. "TLabel"
    QString name;      // the component's name, e.g. "Label1"
    QList<Property> properties; // in the order the class lists them

    // Column titles of a TDBGrid, or the texts of every node of a TTreeView
    // (all nodes, depth first); assignItem(i, text) replaces item i.
    QStringList items;
    std::function<void(int, const QString &)> assignItem;

    // Texts inside the component besides its properties, each under its own
    // key: the items of a list (TComboBox(ComboBox8.Item[0])), a grid
    // column's pick list and fixed row captions. Empty ones are left out of
    // the dump; a translation changes what is shown, never a value.
    QList<Property> parts = {};
};

class TranslatableWindow
{
public:
    virtual ~TranslatableWindow() = default;

    virtual QString name() const = 0;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
    // Owned components in creation order; read anew on every call.
    virtual QList<TranslatableComponent> components() const = 0;
};

} // namespace aviary
