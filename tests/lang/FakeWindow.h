/*
 * Plays the part of a translatable window, using plain Control records instead of widgets.
 * components() builds one component per record, and its property setter and item assigner write
 * straight back into that record by index. After a translation, the test reads the results through
 * text() and control(). The setters keep a pointer to this window, so the window must outlive the
 * components it hands out.
 */
#pragma once
// A window for the translator without widgets: components with texts that
// the test can read back after a translation.
#include "TranslatableWindow.h"

#include <QMap>

namespace aviary::test {

class FakeWindow : public TranslatableWindow
{
public:
    struct Control
    {
        QString className;
        QString name;
        QString property; // "Caption" or "Text"; empty for grids and trees
        QString text;
        QStringList items;
    };

    FakeWindow(QString name, QString caption, QList<Control> controls)
        : name_(std::move(name)), caption_(std::move(caption)), controls_(std::move(controls))
    {
    }

    QString name() const override { return name_; }
    QString caption() const override { return caption_; }
    void setCaption(const QString &caption) override { caption_ = caption; }

    QList<TranslatableComponent> components() const override
    {
        QList<TranslatableComponent> out;
        // components() is const, but the setters it returns must change controls_, hence the cast.
        auto *self = const_cast<FakeWindow *>(this);
        for (qsizetype i = 0; i < controls_.size(); ++i) {
            const Control &c = controls_[i];
            TranslatableComponent component{c.className, c.name, {}, c.items, {}};
            if (!c.property.isEmpty())
                component.properties.append(
                    {c.property, c.text, [self, i](const QString &t) { self->controls_[i].text = t; }});
            component.assignItem = [self, i](int item, const QString &t) { self->controls_[i].items[item] = t; };
            out.append(component);
        }
        return out;
    }

    const Control &control(const QString &name) const
    {
        for (const Control &c : controls_)
            if (c.name == name)
                return c;
        // An unknown name yields this empty record, so text() returns an empty string.
        static const Control none;
        return none;
    }
    QString text(const QString &name) const { return control(name).text; }

private:
    QString name_;
    QString caption_;
    QList<Control> controls_;
};

} // namespace aviary::test
