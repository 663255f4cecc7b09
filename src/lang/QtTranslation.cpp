#include "QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace aviary::QtTranslation {

namespace {

// Letters without their accents and case, so "Lietuviu" names Lietuvių too.
QString folded(const QString &name)
{
    QString plain = name.trimmed().normalized(QString::NormalizationForm_D);
    plain.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return plain.toCaseFolded();
}

// Qt's translations of some languages (Lithuanian among them) still file the
// dialog buttons' texts under QDialogButtonBox, where Qt 6 asks for them
// under QPlatformTheme: look there too, or "Yes" and "No" stay English.
class ButtonTextTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        return text;
    }
};

QPointer<QTranslator> &installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}

} // namespace

QLocale::Language languageNamed(const QString &name)
{
    const QString wanted = folded(name);
    if (wanted.isEmpty())
        return QLocale::AnyLanguage;
    for (const QLocale &locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        if (folded(locale.nativeLanguageName()) == wanted || folded(QLocale::languageToString(locale.language())) == wanted)
            return locale.language();
    return QLocale::AnyLanguage;
}

QString translationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool use(QLocale::Language language, const QString &folder)
{
    if (QTranslator *old = installed()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    if (language == QLocale::AnyLanguage || language == QLocale::C || language == QLocale::English)
        return false;
    auto translator = new ButtonTextTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"), folder)
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed() = translator;
    return true;
}

} // namespace aviary::QtTranslation
