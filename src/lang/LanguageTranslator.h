#pragma once
// The translator: loads one language file, replaces a window's captions and
// texts with the chosen language, and writes the files translators work
// from (the window's own texts, and the language file plus the keys it lacks).
// One object serves one translation.
#include "LanguageFile.h"
#include "TranslatableWindow.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace aviary {

class LanguageTranslator
{
public:
    // languageDir: the "Language" folder; languageSetting: the stored
    // "Language" value (readLanguageSetting); translatorDir: where the dump
    // and the merged file go (languageDir when empty).
    LanguageTranslator(QString languageDir, std::function<QString()> languageSetting, QString translatorDir = {});

    QString readLanguageSetting() const;

    // Loads a file of the language folder. A missing file loads nothing; a
    // damaged one loads nothing and is reported through problems().
    // Returns true when a file was loaded.
    bool loadLanguageFile(const QString &fileName);

    // The text of a key in the language in use: first exact match, else the
    // first match ignoring letter case, else nothing.
    std::optional<QString> lookup(const QString &key) const;

    void translate(TranslatableWindow &window);
    void forget(const TranslatableWindow &window);
    // The dump and the merged file are written to, and the dump read from,
    // the translator folder; the language file comes from the language folder.
    // The merge takes the language file and the dump as this translator last
    // loaded and wrote them, and reads from disk only what it has not.
    bool dumpDefaults(const TranslatableWindow &window, const QString &dumpFileName);
    bool mergeLanguageFile(const QString &fileName, const QString &mergedFileName, const QString &dumpFileName);

    const QStringList &translatedForms() const { return translatedForms_; }
    const QString &languageName() const { return languageName_; }
    const QStringList &languages() const { return languages_; }
    const QString &languageDir() const { return languageDir_; }
    const QString &translatorDir() const { return translatorDir_; }
    // Everything that went wrong, one readable line each (already logged).
    const QStringList &problems() const { return problems_; }

private:
    QString pathOf(const QString &fileName) const;
    QString translatorPathOf(const QString &fileName) const;
    void addText(const QString &key, const QString &text);
    void clearTexts();
    void report(const QString &problem);
    // Applies one key: a found, non-empty text replaces the current one; an
    // empty or missing one keeps it and remembers it for later lookups.
    void apply(const QString &key, const QString &current, const std::function<void(const QString &)> &assign);

    QString languageDir_;
    std::function<QString()> languageSetting_;
    QString translatorDir_;
    QStringList translatedForms_;
    QString languageName_;
    QStringList languages_;
    QList<std::pair<QString, QString>> texts_;
    QHash<QString, qsizetype> exact_;  // key -> first position in texts_
    QHash<QString, qsizetype> folded_; // case-folded key -> first position
    QStringList problems_;
    // The language file as loadLanguageFile read it, and the dump as
    // dumpDefaults wrote it, each with its path (empty when there is none).
    QString loadedPath_;
    LanguageTable loaded_;
    QString dumpPath_;
    LanguageTable dump_;
};

} // namespace aviary
