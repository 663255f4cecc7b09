// The language files supplied beside the programs, and Aviary's main window
// translated from them: every key of the window is in Main.lng, and the
// settings dialog switches the language at once.
#include "IsolatedSettings.h"
#include "LanguageFile.h"
#include "QtTranslation.h"
#include "Settings.h"
#include "SettingsDialog.h"
#include "LarkWindow.h"
#include "MainWindow.h"
#include "WindowTranslation.h"
#include "ConfiguratorRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace aviary {
namespace {

// Language names as they appear in each supplied file's header, in the column order every supplied
// file must have: English first, Lithuanian second.
const QString kEnglish = QStringLiteral("English");
const QString kLithuanian = QStringLiteral("Lietuvių");

// Gives the path of a name inside the Language folder of the build's binary directory, where the
// supplied .lng files are staged; the path is built whether or not the file exists.
QString suppliedFile(const QString &name)
{
    return QDir(QStringLiteral(AVIARY_BIN_DIR "/Language")).filePath(name);
}

// Qt's text of a dialog's Yes button.
QString qtYes() { return QCoreApplication::translate("QPlatformTheme", "&Yes"); }

// Reads a file as a test expectation. A failed read records a failure with the reader's message
// but still returns, so the checks that follow see a default, empty table and fail instead of
// stopping the test.
LanguageTable read(const QString &path)
{
    LanguageTable table;
    QString error;
    EXPECT_TRUE(LanguageFile::read(path, &table, &error)) << error.toStdString();
    return table;
}

// Every .lng file the program ships. Both tests below walk this list, so a file added here is
// checked for its columns, its unknown-key markers and anything left untranslated.
const char *const kSuppliedFiles[] = {"Main.lng",    "Settings.lng", "About.lng",  "Progress.lng",
                                      "Lark.lng",    "Wren.lng",     "Finchv2.lng", "Puffin.lng",
                                      "Plover.lng",  "Stork.lng",    "Osprey.lng", "OspreyZones.lng"};

TEST(SuppliedLanguageFiles, HaveEnglishAndLithuanianWithNothingLeftUnknown)
{
    for (const char *name : kSuppliedFiles) {
        // Names the file in every failure raised inside this iteration.
        SCOPED_TRACE(name);
        const LanguageTable table = read(suppliedFile(QLatin1String(name)));
        // Each file must have exactly these two columns, in this order.
        EXPECT_EQ(table.languages, (QStringList{kEnglish, kLithuanian}));
        EXPECT_FALSE(table.entries.isEmpty());
        // Each texts list is indexed 0 and 1 below; this relies on the language check above having
        // passed.
        for (const LanguageEntry &entry : table.entries) {
            // A text that begins with '?' is the unknown-key marker, as in the ?key? row the
            // lngtool check must reject below.
            for (const QString &text : entry.texts)
                EXPECT_FALSE(text.startsWith(u'?')) << entry.key.toStdString();
            // A value key is empty in both columns; a text is translated.
            EXPECT_EQ(entry.texts[0].isEmpty(), entry.texts[1].isEmpty()) << entry.key.toStdString();
        }
    }
}

// What a translator runs on a file before shipping it.
TEST(SuppliedLanguageFiles, LngtoolFindsNothingUntranslated)
{
    QStringList files;
    for (const char *name : kSuppliedFiles)
        files << suppliedFile(QLatin1String(name));
    // Checks all supplied files in one run. Success means exit code 0 and nothing printed on
    // either stream.
    QProcess tool;
    tool.start(QStringLiteral(AVIARY_BIN_DIR "/aviary-lngtool"), QStringList{QStringLiteral("check")} + files);
    // waitForFinished also returns false when the tool fails to start, so a missing binary stops
    // the test here rather than at the exit code.
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(tool.readAllStandardOutput(), QByteArray()) << "left untranslated";
    EXPECT_EQ(tool.readAllStandardError(), QByteArray());

    // It does find what is left: a "?key?", a missing text, a lost "%1".
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("Bad.tsv"));
    QFile bad(source);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Each row below the header carries one fault of its own: an unknown-key marker, an empty
    // Lithuanian text, and a Lithuanian text that drops %1. The last row is empty in both columns,
    // which marks a value key, so it must not be reported.
    bad.write("Key\tEnglish\tLietuvi\xc5\xb3\n"
              "TLabel(Label1.Caption)\tReady\t?TLabel(Label1.Caption)?\n"
              "TLabel(Label2.Caption)\tSet\t\n"
              "Text(Opened)\t%1 is opened\tatidarytas\n"
              "TEdit(Edit2.Text)\t\t\n");
    bad.close();
    tool.start(QStringLiteral(AVIARY_BIN_DIR "/aviary-lngtool"), {QStringLiteral("check"), source});
    ASSERT_TRUE(tool.waitForFinished(30000));
    // Exit code 1 reports that problems were found. Three output lines means one line per faulty
    // row, with the Edit2 row not among them.
    EXPECT_EQ(tool.exitCode(), 1);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_EQ(out.count(u'\n'), 3) << out.toStdString();
    for (const char *key : {"Label1", "Label2", "Text(Opened)"})
        EXPECT_TRUE(out.contains(QLatin1String(key))) << key;
}

// The main window built with the supplied Main.lng in a folder of its own.
class MainWindowLanguage : public testing::Test
{
protected:
    // Copies only Main.lng into a fresh data folder and points AVIARY_DATA_DIR at it, so the
    // window sees the supplied file and nothing else. Tests that need Settings.lng or Lark.lng
    // copy it in before they build the window.
    void SetUp() override
    {
        QDir().mkpath(languageDir());
        ASSERT_TRUE(QFile::copy(suppliedFile(QStringLiteral("Main.lng")), languageDir() + QStringLiteral("/Main.lng")));
        qputenv("AVIARY_DATA_DIR", dataDir.path().toLocal8Bit());
    }
    // Unset so that later tests in the same process do not read this fixture's folder after it is
    // deleted.
    void TearDown() override { qunsetenv("AVIARY_DATA_DIR"); }

    QString languageDir() const { return dataDir.filePath(QStringLiteral("Language")); }
    // The translator files: the user's data folder, never beside the language files.
    static QString translatorDir() { return TranslationSetup::defaultTranslatorDir(); }
    // Searches the whole menu bar for a menu by object name. It returns an empty string when the
    // menu is absent, so the comparison fails instead of dereferencing null.
    static QString menuTitle(MainWindow &window, const char *name)
    {
        auto *menu = window.menuBar()->findChild<QMenu *>(QLatin1String(name));
        return menu ? menu->title() : QString();
    }

    test::IsolatedSettings settings;
    // Removed together with its copied files when the fixture is destroyed.
    QTemporaryDir dataDir;
};

TEST_F(MainWindowLanguage, EveryKeyOfTheWindowIsInMainLng)
{
    // Building the window writes the translator files: Main_Default.lng, with the window's own
    // keys and texts, and Main_Checked.lng; both are read below.
    MainWindow window;
    const LanguageTable file = read(languageDir() + QStringLiteral("/Main.lng"));
    const LanguageTable dump = read(translatorDir() + QStringLiteral("/Main_Default.lng"));
    QStringList keys;
    for (const LanguageEntry &entry : file.entries)
        keys.append(entry.key);
    for (const LanguageEntry &entry : dump.entries)
        EXPECT_TRUE(keys.contains(entry.key)) << "Main.lng lacks " << entry.key.toStdString();
    // Nothing was added to the merged file, and the English column is the window's own text.
    EXPECT_EQ(read(translatorDir() + QStringLiteral("/Main_Checked.lng")).entries.size(), file.entries.size());
    for (const LanguageEntry &entry : dump.entries) {
        // This index also locates the entry in file.entries, because keys was filled from
        // file.entries in the same order.
        const qsizetype at = keys.indexOf(entry.key);
        if (at >= 0) {
            EXPECT_EQ(file.entries[at].texts[0], entry.texts[0]) << entry.key.toStdString();
        }
    }
    EXPECT_EQ(window.languageNames(), (QStringList{kEnglish, kLithuanian}));
    EXPECT_EQ(window.currentLanguage(), kEnglish);
    // With English current, the menu title is the window's built-in text, with & marking its
    // mnemonic.
    EXPECT_EQ(menuTitle(window, "File1"), QStringLiteral("&File"));
}

TEST_F(MainWindowLanguage, SettingsSwitchTheMainWindowAtOnceAndTheChoiceIsKept)
{
    MainWindow window;
    window.settingsDialog()->show();
    QComboBox *languages = window.settingsDialog()->languageBox();
    // Two items, one for each column of Main.lng.
    ASSERT_EQ(languages->count(), 2);
    EXPECT_EQ(languages->currentText(), kEnglish);

    // setCurrentIndex does not emit activated, which Qt raises only for a user's pick. The test
    // emits it by hand to drive the dialog's handler.
    languages->setCurrentIndex(1);
    emit languages->activated(1);
    // A single activation stores the choice, retranslates the open window and switches Qt's own
    // texts, with no separate Apply step.
    EXPECT_EQ(ReadSetting(setting::Language), kLithuanian);
    EXPECT_EQ(window.currentLanguage(), kLithuanian);
    EXPECT_EQ(menuTitle(window, "File1"), QStringLiteral("&Failas"));
    EXPECT_EQ(menuTitle(window, "Devices1"), QStringLiteral("Įrenginiai"));
    EXPECT_EQ(window.settingsAction()->text(), QStringLiteral("Nustatymai"));
    EXPECT_EQ(qtYes(), QStringLiteral("&Taip")) << "Qt's own texts follow";
    window.settingsDialog()->hide();

    // Reset Qt's texts to English before building a second window, so the &Taip seen next proves
    // that the new window installs Lithuanian from the stored setting and does not inherit it.
    QtTranslation::use(QLocale::English);
    {
        // Scoped so this window is destroyed before the first one is used again.
        MainWindow next; // starts in the stored language
        EXPECT_EQ(next.currentLanguage(), kLithuanian);
        EXPECT_EQ(next.exitAction()->text(), QStringLiteral("Iš&eiti"));
        EXPECT_EQ(qtYes(), QStringLiteral("&Taip"));
    }

    window.settingsDialog()->show();
    // The dialog still shows the stored choice when it is reopened.
    EXPECT_EQ(languages->currentText(), kLithuanian);
    languages->setCurrentIndex(0);
    // Switching back restores every English text, including Qt's.
    emit languages->activated(0);
    EXPECT_EQ(menuTitle(window, "File1"), QStringLiteral("&File"));
    EXPECT_EQ(window.settingsAction()->text(), QStringLiteral("Settings"));
    EXPECT_EQ(qtYes(), QStringLiteral("&Yes"));
    // Retranslating wrote the dump from the texts shown before it: Lithuanian.
    const LanguageTable dump = read(translatorDir() + QStringLiteral("/Main_Default.lng"));
    EXPECT_TRUE(std::any_of(dump.entries.begin(), dump.entries.end(),
                            [](const LanguageEntry &e) { return e.texts[0] == QStringLiteral("&Failas"); }));
}

// The settings dialog is built when first opened, in the language the
// main window started in.
TEST_F(MainWindowLanguage, ASettingsDialogBuiltLaterSpeaksTheStoredLanguage)
{
    // Settings.lng must be in place before the window is built for the dialog to find its
    // Lithuanian texts.
    ASSERT_TRUE(QFile::copy(suppliedFile(QStringLiteral("Settings.lng")), languageDir() + QStringLiteral("/Settings.lng")));
    WriteSetting(setting::Language, kLithuanian);
    MainWindow window;
    // No SettingsDialog child exists yet; the settingsDialog() call on the next line builds it.
    EXPECT_EQ(window.findChild<SettingsDialog *>(), nullptr);
    EXPECT_EQ(window.settingsDialog()->apnCaption()->text(), QStringLiteral("Naujos Stork konfigūracijos APN:"));
}

// The settings dialog shows and stores the APN a new Stork configuration
// takes, and says what it does, in the language chosen.
TEST_F(MainWindowLanguage, TheSettingsDialogHoldsTheStorkApnAndSaysWhatItDoes)
{
    ASSERT_TRUE(QFile::copy(suppliedFile(QStringLiteral("Settings.lng")), languageDir() + QStringLiteral("/Settings.lng")));
    // Stored before the window exists, so the dialog shows this value when it is first built.
    test::IsolatedSettings::setValue(QSettings::UserScope, setting::Heron3Apn, QStringLiteral("apn.one"));
    MainWindow window;
    SettingsDialog &dialog = *window.settingsDialog();
    dialog.show();
    EXPECT_EQ(dialog.apnEdit()->text(), "apn.one");
    EXPECT_EQ(dialog.apnCaption()->text(), "APN of a new Stork configuration:");
    EXPECT_TRUE(dialog.apnHint()->text().contains("instead of the one in its default configuration file"));
    dialog.apnEdit()->setText(QStringLiteral("apn.two"));
    // Writes the edited APN to the setting; reading back apn.two confirms it was stored.
    dialog.applyAndClose();
    EXPECT_EQ(ReadSetting(setting::Heron3Apn), "apn.two");

    dialog.show();
    dialog.languageBox()->setCurrentIndex(1);
    emit dialog.languageBox()->activated(1);
    EXPECT_EQ(dialog.apnCaption()->text(), QStringLiteral("Naujos Stork konfigūracijos APN:"));
    EXPECT_TRUE(dialog.apnHint()->text().startsWith(QStringLiteral("Naujas Stork langas naudoja šį APN")));
    EXPECT_EQ(dialog.apnEdit()->text(), "apn.two") << "the value is not translated";
    dialog.hide();
    // Qt's texts were switched to Lithuanian above and stay so for the process, so they are reset
    // for the tests that follow.
    QtTranslation::use(QLocale::English);
}

TEST_F(MainWindowLanguage, OpeningLarkFromTheDevicesMenuTranslatesItInTheStoredLanguage)
{
    ASSERT_TRUE(QFile::copy(suppliedFile(QStringLiteral("Lark.lng")), languageDir() + QStringLiteral("/Lark.lng")));
    test::IsolatedSettings::setValue(QSettings::UserScope, setting::Language, kLithuanian);
    // Registers the Lark configurator for openConfigurator to find. It is removed at the end, but
    // only if no ASSERT above has returned from the test early.
    registerLark();
    MainWindow window;
    // Returns the configurator widget, or null when the model cannot be opened.
    QWidget *lark = window.openConfigurator(Model::Lark);
    ASSERT_NE(lark, nullptr);
    EXPECT_EQ(lark->windowTitle(), QStringLiteral("Lark konfigūracija"));
    // The tab keeps its translated caption, with the file's name after it.
    auto *tabs = lark->findChild<QTabWidget *>(QStringLiteral("TPageControl1"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Lark konfigūracija - be pavadinimo"));
    // The dump carries only the English column of the window's own texts; the checked file merges
    // in the Lithuanian column from Lark.lng.
    EXPECT_EQ(read(translatorDir() + QStringLiteral("/Lark_Default.lng")).languages, QStringList{kEnglish});
    EXPECT_EQ(read(translatorDir() + QStringLiteral("/Lark_Checked.lng")).languages, (QStringList{kEnglish, kLithuanian}));
    // The program's Language folder holds only the real language files.
    EXPECT_EQ(QDir(languageDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("Lark.lng"), QStringLiteral("Main.lng")}));
    // The translator files go under the user's writable data location, never under
    // AVIARY_DATA_DIR.
    EXPECT_TRUE(translatorDir().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)))
        << translatorDir().toStdString();
    // The main window's language lists are its own.
    EXPECT_EQ(window.currentLanguage(), kLithuanian);

    // Another language chosen: the open window follows at once.
    window.settingsDialog()->show();
    window.settingsDialog()->languageBox()->setCurrentIndex(0);
    // The open Lark window and its tab are retranslated by this same activation.
    emit window.settingsDialog()->languageBox()->activated(0);
    window.settingsDialog()->hide();
    EXPECT_EQ(lark->windowTitle(), QStringLiteral("Lark cconfiguration"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Lark Configuration - untitled"));
    EXPECT_EQ(window.settingsDialog()->windowTitle(), QStringLiteral("Settings"));
    ConfiguratorRegistry::remove(Model::Lark);
}

TEST_F(MainWindowLanguage, MissingMainLngKeepsTheBuiltInTexts)
{
    // With the copy removed, the Language folder is empty. No languages are offered, and the
    // stored Lithuanian choice has no file to read, so the window keeps its built-in English title
    // and menus.
    QFile::remove(languageDir() + QStringLiteral("/Main.lng"));
    test::IsolatedSettings::setValue(QSettings::UserScope, setting::Language, kLithuanian);
    MainWindow window;
    EXPECT_TRUE(window.languageNames().isEmpty());
    EXPECT_EQ(menuTitle(window, "File1"), QStringLiteral("&File"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Aviary"));
}

} // namespace
} // namespace aviary
