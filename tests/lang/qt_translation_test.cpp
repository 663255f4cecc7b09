// Qt's own texts (dialog buttons, file dialogs) follow the interface's
// language, and a missing translation file changes nothing.
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace aviary;

namespace {

TEST(QtTranslation, LanguagesAreKnownByTheirOwnOrEnglishName)
{
    const struct {
        const char *name;
        QLocale::Language language;
    } cases[] = {
        {"Lietuvių", QLocale::Lithuanian}, {"Lietuviu", QLocale::Lithuanian}, {"lithuanian", QLocale::Lithuanian},
        {"English", QLocale::English},     {"Klingon tongue", QLocale::AnyLanguage}, {"", QLocale::AnyLanguage},
    };
    // Lithuanian is found from its own name, from that name without the accent and from its
    // lower-case English name. An unknown or empty name gives AnyLanguage.
    for (const auto &c : cases)
        EXPECT_EQ(QtTranslation::languageNamed(QString::fromUtf8(c.name)), c.language) << c.name;
}

TEST(QtTranslation, LithuanianIsInstalledAndEnglishOrAMissingFileRemovesIt)
{
    // Needs Qt's Lithuanian .qm file in the translations folder; without it the test stops and
    // names the package to install.
    ASSERT_TRUE(QFile::exists(QtTranslation::translationsFolder() + "/qt_lt.qm"))
        << "qt6-translations-l10n is not installed";
    const struct {
        const char *context;
        const char *english;
        const char *lithuanian;
    } texts[] = {
        {"QPlatformTheme", "&Yes", "&Taip"}, // the buttons of message boxes
        {"QPlatformTheme", "&No", "&Ne"},
        {"QFileDialog", "File &name:", "&Failo vardas:"},
    };
    // Checks every pair against either its Lithuanian text or its English source.
    const auto expectTexts = [&](bool lithuanian) {
        for (const auto &t : texts)
            EXPECT_EQ(QCoreApplication::translate(t.context, t.english),
                      QString::fromUtf8(lithuanian ? t.lithuanian : t.english));
    };
    expectTexts(false);

    EXPECT_TRUE(QtTranslation::use(QLocale::Lithuanian));
    expectTexts(true);
    EXPECT_TRUE(QtTranslation::use(QLocale::Lithuanian)) << "again: replaces, does not stack";
    expectTexts(true);

    // English installs nothing, so use returns false, and the Lithuanian translator installed
    // earlier is gone.
    EXPECT_FALSE(QtTranslation::use(QLocale::English));
    expectTexts(false);

    QTemporaryDir empty;
    ASSERT_TRUE(QtTranslation::use(QLocale::Lithuanian));
    // Given a folder without qt_lt.qm, use fails and also removes the translator installed on the
    // line above.
    EXPECT_FALSE(QtTranslation::use(QLocale::Lithuanian, empty.path()));
    expectTexts(false);
}

} // namespace
