/*
 * Keeps one process-wide catalogue of the program's declared texts and their current translations,
 * guarded by a read-write lock. Each ProgramText registers itself when constructed: the first
 * declaration of a name is kept, and a later one with another English text is only recorded as a
 * conflict. Readers look a name up in the translated map and fall back to the English text.
 */
#include "ProgramText.h"

#include <QHash>
#include <QReadWriteLock>

namespace aviary {

namespace {

// Filled while the program's globals are constructed, before main(); the
// translations change on the UI thread while other threads may read.
struct Catalogue
{
    QReadWriteLock lock;
    QList<const ProgramText *> texts;          // the first declaration of each name
    QHash<QString, const ProgramText *> named;
    QHash<QString, QString> translated;        // name -> text in the language in use
    QStringList conflicts;
};

Catalogue &catalogue()
{
    // A function-local static is built on first use, so globals constructed in any order before
    // main() find the catalogue ready.
    static Catalogue c;
    return c;
}

} // namespace

ProgramText::ProgramText(const char *name, const char *english) : name_(name), english_(english)
{
    Catalogue &c = catalogue();
    QWriteLocker lock(&c.lock);
    const QString key = this->name();
    // A repeated name is not registered again, yet its own text() still looks the name up, so both
    // declarations show the same translation.
    if (const ProgramText *first = c.named.value(key)) {
        if (first->english() != this->english())
            c.conflicts.append(key);
        return;
    }
    c.named.insert(key, this);
    c.texts.append(this);
}

QString ProgramText::text() const
{
    Catalogue &c = catalogue();
    QReadLocker lock(&c.lock);
    const auto it = c.translated.constFind(name());
    return it == c.translated.cend() ? english() : *it;
}

QString ProgramText::key(const QString &name)
{
    return QStringLiteral("Text(") + name + u')';
}

QList<const ProgramText *> ProgramText::all()
{
    Catalogue &c = catalogue();
    QReadLocker lock(&c.lock);
    return c.texts;
}

QString ProgramText::textOf(const QString &name)
{
    Catalogue &c = catalogue();
    QReadLocker lock(&c.lock);
    const ProgramText *text = c.named.value(name);
    if (!text)
        return {};
    const auto it = c.translated.constFind(name);
    return it == c.translated.cend() ? text->english() : *it;
}

QString ProgramText::inLanguage(const QString &english)
{
    Catalogue &c = catalogue();
    QReadLocker lock(&c.lock);
    if (c.translated.isEmpty())
        return english;
    // When two names share an English text, the first one declared decides the translation.
    for (const ProgramText *text : std::as_const(c.texts))
        if (text->english() == english)
            return c.translated.value(text->name(), english);
    return english;
}

void ProgramText::translate(const QString &name, const QString &text)
{
    Catalogue &c = catalogue();
    QWriteLocker lock(&c.lock);
    if (text.isEmpty())
        c.translated.remove(name);
    else
        c.translated.insert(name, text);
}

void ProgramText::useEnglish()
{
    Catalogue &c = catalogue();
    QWriteLocker lock(&c.lock);
    c.translated.clear();
}

QStringList ProgramText::conflicts()
{
    Catalogue &c = catalogue();
    QReadLocker lock(&c.lock);
    return c.conflicts;
}

} // namespace aviary
