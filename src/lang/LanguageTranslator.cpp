/*
 * Loads the texts of one language and puts them into a window's caption, properties, parts and
 * grid or tree items, and writes the files translators use: a dump of a window's English texts and
 * a merged language file. Texts live in texts_ in the order added, with exact_ and folded_
 * indexing the first position of each exact and case-folded key, so lookup tries the exact key
 * first. apply adds the window's current text for any key without a non-empty text. translate acts
 * once per window name until forget, and the merge reuses the loaded table and the written dump
 * when their paths match.
 */
#include "LanguageTranslator.h"

#include "LanguageFile.h"
#include "LanguageKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcLanguage, "aviary.lang")

namespace aviary {

namespace {

const QString kDumpLanguage = QStringLiteral("English");

QString folded(const QString &key)
{
    return key.toCaseFolded();
}

// The translator files are written at every translation of a window, and
// mostly with the bytes they already hold: those are left alone, which
// spares the program's start a replacement and a flush to disk per file.
// written: the bytes the file holds afterwards (empty when they could not be made).
bool writeTranslatorFile(const QString &path, const LanguageTable &table, QString *error, QByteArray *written = nullptr)
{
    // When serialize fails there are no bytes to compare, so write is left to produce the file or
    // the error.
    QByteArray bytes;
    QString reason;
    if (LanguageFile::serialize(table, &bytes, &reason)) {
        if (written)
            *written = bytes;
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() && existing.readAll() == bytes)
            return true;
    }
    return LanguageFile::write(path, table, error);
}

QString keyOf(const TranslatableComponent &component, const TranslatableComponent::Property &property)
{
    // A property with its own key uses it unchanged; otherwise the key is built from the class,
    // component and property names, e.g. TLabel(Label1.Caption).
    if (!property.key.isEmpty())
        return property.key;
    return LanguageKeys::property(component.className, component.name, property.name);
}

// The component's properties up to the first empty one, and, when none was
// empty, the column titles of a grid or the nodes of a tree.
void dumpComponent(const TranslatableComponent &component,
                   const std::function<void(const QString &, const QString &)> &add)
{
    for (const TranslatableComponent::Property &property : component.properties) {
        // For properties Caption "Open", Hint "" and Text "x", only Caption is dumped: Text and
        // all the items are left out.
        if (property.value.isEmpty())
            return;
        add(keyOf(component, property), property.value);
    }
    const bool grid = component.className == LanguageKeys::kGridClass;
    const bool tree = component.className == LanguageKeys::kTreeClass;
    if (!grid && !tree)
        return;
    // The index i is both the position in items and the number in the key, so skipping an empty
    // item does not shift the keys after it.
    for (int i = 0; i < component.items.size(); ++i) {
        if (!component.items[i].isEmpty())
            add(grid ? LanguageKeys::columnTitle(component.name, i) : LanguageKeys::treeNode(component.name, i),
                component.items[i]);
    }
}

} // namespace

LanguageTranslator::LanguageTranslator(QString languageDir, std::function<QString()> languageSetting, QString translatorDir)
    : languageDir_(std::move(languageDir)), languageSetting_(std::move(languageSetting)),
      translatorDir_(translatorDir.isEmpty() ? languageDir_ : std::move(translatorDir))
{
}

QString LanguageTranslator::readLanguageSetting() const
{
    return languageSetting_ ? languageSetting_() : QString();
}

QString LanguageTranslator::pathOf(const QString &fileName) const
{
    return QDir(languageDir_).filePath(fileName);
}

QString LanguageTranslator::translatorPathOf(const QString &fileName) const
{
    return QDir(translatorDir_).filePath(fileName);
}

void LanguageTranslator::report(const QString &problem)
{
    qCWarning(lcLanguage).noquote() << problem;
    problems_.append(problem);
}

void LanguageTranslator::clearTexts()
{
    texts_.clear();
    exact_.clear();
    folded_.clear();
}

void LanguageTranslator::addText(const QString &key, const QString &text)
{
    // position is the index the new pair takes; a repeated key stays in texts_ but both indexes
    // keep pointing at its first occurrence.
    const qsizetype position = texts_.size();
    texts_.append({key, text});
    if (!exact_.contains(key))
        exact_.insert(key, position);
    const QString foldedKey = folded(key);
    if (!folded_.contains(foldedKey))
        folded_.insert(foldedKey, position);
}

bool LanguageTranslator::loadLanguageFile(const QString &fileName)
{
    const QString path = pathOf(fileName);
    if (!QFileInfo::exists(path))
        return false;
    // Nothing is cleared when the file is missing, so the previous load stays in use; a damaged
    // file leaves no texts loaded.
    clearTexts();
    languages_.clear();
    loadedPath_.clear();
    const QString wanted = readLanguageSetting();

    LanguageTable table;
    QString error;
    if (!LanguageFile::read(path, &table, &error)) {
        report(error);
        return false;
    }
    languages_ = table.languages;
    // The last language named exactly as the setting is used; when none is, -1 becomes 0, the
    // first language, e.g. English and Lietuvių with the setting Deutsch give English.
    const qsizetype chosen = std::max<qsizetype>(languages_.lastIndexOf(wanted), 0);
    if (!languages_.isEmpty())
        languageName_ = languages_[chosen];
    for (const LanguageEntry &entry : table.entries)
        addText(entry.key, languages_.isEmpty() ? QString() : entry.texts[chosen]);
    loadedPath_ = path;
    // loaded_ keeps every language of the table, so mergeLanguageFile can write it without reading
    // the file again.
    loaded_ = std::move(table);
    return true;
}

std::optional<QString> LanguageTranslator::lookup(const QString &key) const
{
    if (auto it = exact_.constFind(key); it != exact_.cend())
        return texts_[*it].second;
    if (auto it = folded_.constFind(folded(key)); it != folded_.cend())
        return texts_[*it].second;
    return std::nullopt;
}

void LanguageTranslator::apply(const QString &key, const QString &current,
                       const std::function<void(const QString &)> &assign)
{
    const std::optional<QString> text = lookup(key);
    if (text && !text->isEmpty()) {
        if (assign)
            assign(*text);
    } else {
        // addText keeps a key's first position, so a key the file held with an empty text still
        // looks up as empty; only a key the file lacked now finds the current text.
        addText(key, current);
    }
}

void LanguageTranslator::translate(TranslatableWindow &window)
{
    const QString name = window.name();
    // Windows are told apart by name only, so a second window with the same name is left
    // untranslated until forget removes the name.
    if (translatedForms_.contains(name))
        return;
    translatedForms_.append(name);

    if (const std::optional<QString> caption = lookup(name); caption && !caption->isEmpty())
        window.setCaption(*caption);

    for (const TranslatableComponent &component : window.components()) {
        if (LanguageKeys::isSkippedClass(component.className))
            continue;
        for (const TranslatableComponent::Property &property : component.properties)
            apply(keyOf(component, property), property.value, property.assign);
        for (const TranslatableComponent::Property &part : component.parts)
            apply(part.key, part.value, part.assign);
        const bool grid = component.className == LanguageKeys::kGridClass;
        const bool tree = component.className == LanguageKeys::kTreeClass;
        if (!grid && !tree)
            continue;
        // Unlike the dump, empty items are looked up too, so a translation can fill an item that
        // is empty in the window.
        for (int i = 0; i < component.items.size(); ++i) {
            const QString key = grid ? LanguageKeys::columnTitle(component.name, i)
                                     : LanguageKeys::treeNode(component.name, i);
            const auto &assignItem = component.assignItem;
            apply(key, component.items[i], [&assignItem, i](const QString &text) {
                if (assignItem)
                    assignItem(i, text);
            });
        }
    }
}

void LanguageTranslator::forget(const TranslatableWindow &window)
{
    translatedForms_.removeAll(window.name());
}

bool LanguageTranslator::dumpDefaults(const TranslatableWindow &window, const QString &dumpFileName)
{
    LanguageTable dump;
    dump.languages = {kDumpLanguage};
    const QString path = translatorPathOf(dumpFileName);
    const auto add = [&](const QString &key, const QString &text) {
        // An over-long key or text is reported and left out, rather than stopping the whole dump
        // from being written.
        if (!LanguageFile::fits(key) || !LanguageFile::fits(text)) {
            report(QStringLiteral("\"%1\": %2 is left out, its key or text is longer than %3 bytes")
                       .arg(QDir::toNativeSeparators(path), key)
                       .arg(LanguageFile::kMaxStringBytes));
            return;
        }
        dump.entries.append({key, {text}});
    };

    add(window.name(), window.caption());
    for (const TranslatableComponent &component : window.components()) {
        if (LanguageKeys::isSkippedClass(component.className))
            continue;
        dumpComponent(component, add);
        for (const TranslatableComponent::Property &part : component.parts)
            if (!part.value.isEmpty())
                add(part.key, part.value);
    }

    // Cleared first so that after a failed write or parse no earlier dump is reused, and the merge
    // reads the file from disk instead.
    dumpPath_.clear();
    QString error;
    QByteArray written;
    if (!writeTranslatorFile(path, dump, &error, &written)) {
        report(error);
        return false;
    }
    // As the merge would read it back from the file.
    if (LanguageFile::parse(written, &dump_, &error))
        dumpPath_ = path;
    return true;
}

bool LanguageTranslator::mergeLanguageFile(const QString &fileName, const QString &mergedFileName,
                                   const QString &dumpFileName)
{
    const QString path = pathOf(fileName);
    LanguageTable merged;
    QString error;
    // Paths are compared as strings; a match reuses the loaded table with all its languages
    // instead of reading the file.
    if (path == loadedPath_) {
        merged = loaded_;
    } else if (!QFileInfo::exists(path)) {
        return false;
    } else if (!LanguageFile::read(path, &merged, &error)) {
        report(error);
        return false;
    }

    const QString dumpPath = translatorPathOf(dumpFileName);
    LanguageTable dumpRead;
    const LanguageTable *dump = nullptr;
    // A damaged dump on disk is reported, yet the merge still writes the language file, only
    // without added keys.
    if (dumpPath == dumpPath_) {
        dump = &dump_;
    } else if (QFileInfo::exists(dumpPath)) {
        if (LanguageFile::read(dumpPath, &dumpRead, &error))
            dump = &dumpRead;
        else
            report(error);
    }
    if (dump && !dump->languages.isEmpty()) {
        QSet<QString> known;
        // Keys are compared case-folded, as in lookup: a dump key Form1 is not added when the file
        // has FORM1, and a key repeated in the dump is added once.
        for (const LanguageEntry &entry : std::as_const(merged.entries))
            known.insert(folded(entry.key));
        for (const LanguageEntry &entry : dump->entries) {
            if (known.contains(folded(entry.key)))
                continue;
            known.insert(folded(entry.key));
            // Each new key carries the dump's text in every language of the file, e.g. [Open,
            // Open] for a file of English and Lietuvių.
            merged.entries.append({entry.key, QStringList(merged.languages.size(), entry.texts[0])});
        }
    }

    // The merged file is written to the translator folder; the language file itself is left
    // unchanged.
    if (!writeTranslatorFile(translatorPathOf(mergedFileName), merged, &error)) {
        report(error);
        return false;
    }
    return true;
}

} // namespace aviary
