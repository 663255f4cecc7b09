#pragma once
// The texts the program shows besides the captions of its controls: message
// boxes, log lines, status-bar notes, tool tips, file-dialog filters. Each is
// declared once, beside the code that shows it, with a name and its English
// text:
//
//   const ProgramText kSaveChanges("SaveChanges", "Save changes to %1?");
//   modalUi().message(..., kSaveChanges.arg(name), ...);
//
// The language files hold them under the key "Text(Name)" in Main.lng: the
// main window's translation dumps them with its own texts and sets each to
// the language in use (TranslatedTexts.h). Until then, and in programs that
// translate nothing (aviary-cli), each is its English text.
//
// Two declarations may share a name when they share the English text too:
// they are one text. Widget-free; safe to read from any thread.
#include <QList>
#include <QString>

#include <utility>

namespace aviary {

class ProgramText
{
public:
    // name: letters and digits, unique in the program; english: the text
    // (with %1, %2 ... where values go).
    ProgramText(const char *name, const char *english);
    ProgramText(const ProgramText &) = delete;
    ProgramText &operator=(const ProgramText &) = delete;

    QString name() const { return QString::fromLatin1(name_); }
    QString english() const { return QString::fromUtf8(english_); }
    // In the language in use.
    QString text() const;
    operator QString() const { return text(); }
    template<typename... Args>
    QString arg(Args &&...args) const
    {
        return text().arg(std::forward<Args>(args)...);
    }

    // The language-file key of a text: "Text(Name)".
    static QString key(const QString &name);

    // Every text of the program, one per name, in the order declared.
    static QList<const ProgramText *> all();
    // The text of a name in the language in use; empty for an unknown name.
    static QString textOf(const QString &name);
    // The text in use of the declared text whose English text is english;
    // english itself when none is (data that keeps English texts, such as a
    // model's log lines, is shown through this).
    static QString inLanguage(const QString &english);
    // Sets the text of a name in the language in use; an empty text
    // restores the English one.
    static void translate(const QString &name, const QString &text);
    // Every text back to English.
    static void useEnglish();
    // Names declared twice with different English texts (a mistake).
    static QStringList conflicts();

private:
    const char *name_;
    const char *english_;
};

} // namespace aviary
