/*
 * Tests for translating a window from language files, run on a FakeWindow built by sampleWindow.
 * Each test writes tables into a temporary "Language" folder, then runs translateWindow or a
 * LanguageTranslator directly, and checks the window's texts, the TranslationResult and the files
 * written beside the language file. The fixture's setup() reads the `setting` field through a
 * callback, so a test assigns `setting` before translating to pick the stored language. The cases
 * cover column choice, key lookup order, the _Default.lng dump, the _Checked.lng merge, whether
 * those files are rewritten, and failure reporting for missing, damaged or unwritable files.
 */
#include "FakeWindow.h"
#include "IsolatedSettings.h"
#include "LanguageFile.h"
#include "LanguageTranslator.h"
#include "WindowTranslation.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace aviary {
namespace {

using test::FakeWindow;

// Column names for the language tables; the Lithuanian name is compared exactly, so case matters.
const QString kEnglish = QStringLiteral("English");
const QString kLithuanian = QStringLiteral("Lietuvių");

// Every control has a class, a name, a property, a text and items, and the window's caption
// differs from larkFile's English text, so a test can tell the window's own text from the file's.
// Label2's text is empty, DBGrid1's middle column title is empty, and Grid9 has items but is not a
// TDBGrid.
FakeWindow sampleWindow()
{
    return FakeWindow(QStringLiteral("Lark_cfg"), QStringLiteral("Lark cconfiguration"),
                      {
                          {QStringLiteral("TLabel"), QStringLiteral("Label1"), QStringLiteral("Caption"),
                           QStringLiteral("Updating progress"), {}},
                          {QStringLiteral("TLabel"), QStringLiteral("Label2"), QStringLiteral("Caption"), QString(), {}},
                          {QStringLiteral("TEdit"), QStringLiteral("Edit1"), QStringLiteral("Text"),
                           QStringLiteral("0000"), {}},
                          {QStringLiteral("TToolButton"), QStringLiteral("ToolButton1"), QStringLiteral("Caption"),
                           QStringLiteral("Open"), {}},
                          {QStringLiteral("TAction"), QStringLiteral("FileOpen1"), QStringLiteral("Caption"),
                           QStringLiteral("&Open"), {}},
                          {QStringLiteral("TDBGrid"), QStringLiteral("DBGrid1"), QString(), QString(),
                           {QStringLiteral("Input"), QString(), QStringLiteral("Alarm")}},
                          {QStringLiteral("TTreeView"), QStringLiteral("TreeView1"), QString(), QString(),
                           {QStringLiteral("Main window"), QStringLiteral("Outputs")}},
                          {QStringLiteral("TStringGrid"), QStringLiteral("Grid9"), QString(), QString(),
                           {QStringLiteral("Not a DB grid")}},
                      });
}

// Fixture that owns a temporary folder; the "Language" subfolder inside it does not exist until a
// helper or a translation creates it.
class Translation : public testing::Test
{
protected:
    // Built from dir_ each time, so it stays valid after a test deletes the folder.
    QString dir() const { return dir_.filePath(QStringLiteral("Language")); }
    TranslationSetup setup() const
    {
        // Both the language folder and the folder for translator files are dir(), and
        // writeTranslatorFiles is true; the lambda reads `setting` at call time, so a change after
        // setup() still counts.
        return {dir(), [this] { return setting; }, true, dir()};
    }

    void writeLanguageFile(const QString &name, const LanguageTable &table)
    {
        // The folder may be missing on the first write or after a test removed it.
        QDir().mkpath(dir());
        QString error;
        // A failed assert only returns from this helper, and the error text from LanguageFile is
        // printed with it.
        ASSERT_TRUE(LanguageFile::write(QDir(dir()).filePath(name), table, &error)) << error.toStdString();
    }
    LanguageTable readLanguageFile(const QString &name)
    {
        LanguageTable table;
        QString error;
        // EXPECT rather than ASSERT, so a failed read still returns the table, possibly empty, and
        // the test goes on.
        EXPECT_TRUE(LanguageFile::read(QDir(dir()).filePath(name), &table, &error)) << error.toStdString();
        return table;
    }

    // Two columns, English then Lithuanian. Keys have the form Class(Name.Property),
    // Title[i].Caption for grid columns and Item[i] for tree nodes, and the window's own entry is
    // keyed by its name. The "x" rows exist only to show that those controls are never changed.
    static LanguageTable larkFile()
    {
        return {{kEnglish, kLithuanian},
                {
                    {QStringLiteral("Lark_cfg"), {QStringLiteral("Lark configuration"), QStringLiteral("Lark konfigūracija")}},
                    {QStringLiteral("TLabel(Label1.Caption)"), {QStringLiteral("Updating"), QStringLiteral("Atnaujinama")}},
                    {QStringLiteral("TDBGrid(DBGrid1.Title[0].Caption)"), {QStringLiteral("Input"), QStringLiteral("Įėjimas")}},
                    {QStringLiteral("TTreeView(TreeView1.Item[1])"), {QStringLiteral("Outputs"), QStringLiteral("Išėjimai")}},
                    {QStringLiteral("TToolButton(ToolButton1.Caption)"), {QStringLiteral("x"), QStringLiteral("x")}},
                    {QStringLiteral("TAction(FileOpen1.Caption)"), {QStringLiteral("x"), QStringLiteral("x")}},
                    {QStringLiteral("TStringGrid(Grid9.Title[0].Caption)"), {QStringLiteral("x"), QStringLiteral("x")}},
                }};
    }

    // What the setup() callback returns as the stored language.
    QString setting;
    QTemporaryDir dir_;
};

// Maps each stored name to the chosen column: a known name picks its own column, while an unknown,
// empty or differently cased name falls back to the first column.
TEST_F(Translation, StoredLanguagePicksItsColumnAndAnUnknownOneTheFirst)
{
    struct Case
    {
        QString stored;
        QString chosen;
        QString label;
    };
    // Example: "Deutsch" is not in {English, Lietuvių}, so English is chosen and Label1 gets
    // "Updating" from column 0.
    const Case cases[] = {
        {kLithuanian, kLithuanian, QStringLiteral("Atnaujinama")},
        {QStringLiteral("Deutsch"), kEnglish, QStringLiteral("Updating")},
        {QString(), kEnglish, QStringLiteral("Updating")},
        {QStringLiteral("lietuvių"), kEnglish, QStringLiteral("Updating")}, // names compare exactly
    };
    // Written once; each case only changes `setting` and translates a fresh window.
    writeLanguageFile(QStringLiteral("Lark.lng"), larkFile());
    for (const Case &c : cases) {
        setting = c.stored;
        // A new window each time, so no earlier translation carries over.
        FakeWindow window = sampleWindow();
        const TranslationResult result = translateWindow(window, QStringLiteral("Lark.lng"), setup());
        EXPECT_EQ(result.languageName, c.chosen) << c.stored.toStdString();
        EXPECT_EQ(result.languages, (QStringList{kEnglish, kLithuanian}));
        EXPECT_EQ(window.text(QStringLiteral("Label1")), c.label) << c.stored.toStdString();
        EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
    }
}

// Both columns are named English; the match in column 1 wins, so Label1 gets "b" and not "a".
TEST_F(Translation, LastOfTwoEqualLanguageNamesIsChosen)
{
    writeLanguageFile(QStringLiteral("Lark.lng"),
                      {{kEnglish, kEnglish}, {{QStringLiteral("TLabel(Label1.Caption)"), {QStringLiteral("a"), QStringLiteral("b")}}}});
    setting = kEnglish;
    FakeWindow window = sampleWindow();
    translateWindow(window, QStringLiteral("Lark.lng"), setup());
    EXPECT_EQ(window.text(QStringLiteral("Label1")), QStringLiteral("b"));
}

// Uses a default TranslationSetup with only languageDir set, so the language comes from the stored
// settings and not from the fixture's callback.
TEST_F(Translation, StoredSettingChoosesTheLanguageByDefault)
{
    test::IsolatedSettings settings;
    // IsolatedSettings keeps these values apart from the real settings; only the system scope
    // holds the value before translating.
    test::IsolatedSettings::setValue(QSettings::SystemScope, QStringLiteral("Language"), kLithuanian);
    writeLanguageFile(QStringLiteral("Lark.lng"), larkFile());
    FakeWindow window = sampleWindow();
    TranslationSetup stored;
    stored.languageDir = dir();
    const TranslationResult result = translateWindow(window, QStringLiteral("Lark.lng"), stored);
    EXPECT_EQ(result.languageName, kLithuanian);
    EXPECT_EQ(window.caption(), QStringLiteral("Lark konfigūracija"));
    // The system-wide default was copied into the user's settings.
    EXPECT_EQ(test::IsolatedSettings::value(QSettings::UserScope, QStringLiteral("Language")).toString(), kLithuanian);
}

// Only the keyed entries change: DBGrid1 title 0 and TreeView1 item 1. The empty title 1, title 2,
// which has no key, and item 0 keep their built-in texts.
TEST_F(Translation, WindowCaptionGridColumnsAndTreeNodesAreTranslated)
{
    setting = kLithuanian;
    writeLanguageFile(QStringLiteral("Lark.lng"), larkFile());
    FakeWindow window = sampleWindow();
    translateWindow(window, QStringLiteral("Lark.lng"), setup());
    EXPECT_EQ(window.caption(), QStringLiteral("Lark konfigūracija"));
    EXPECT_EQ(window.control(QStringLiteral("DBGrid1")).items,
              (QStringList{QStringLiteral("Įėjimas"), QString(), QStringLiteral("Alarm")}));
    EXPECT_EQ(window.control(QStringLiteral("TreeView1")).items,
              (QStringList{QStringLiteral("Main window"), QStringLiteral("Išėjimai")}));
    // Tool buttons and actions are skipped; only an exact TDBGrid has column keys.
    EXPECT_EQ(window.text(QStringLiteral("ToolButton1")), QStringLiteral("Open"));
    // The FileOpen1 key in larkFile has text "x", so an unchanged "&Open" shows the action was
    // skipped.
    EXPECT_EQ(window.text(QStringLiteral("FileOpen1")), QStringLiteral("&Open"));
    // Grid9 is a TStringGrid, so its Title[0] key in larkFile is never used.
    EXPECT_EQ(window.control(QStringLiteral("Grid9")).items, QStringList{QStringLiteral("Not a DB grid")});
}

// Lookup tries an exact key first, even when it appears later in the file, and only then the first
// key that differs in letter case alone.
TEST_F(Translation, KeysAreFoundExactlyFirstThenIgnoringCase)
{
    struct Case
    {
        const char *name;
        QList<LanguageEntry> entries;
        QString expected;
    };
    const Case cases[] = {
        {"stored in other case", {{QStringLiteral("tlabel(label1.caption)"), {QStringLiteral("found")}}},
         QStringLiteral("found")},
        {"exact one wins though later",
         {{QStringLiteral("TLABEL(LABEL1.CAPTION)"), {QStringLiteral("other case")}},
          {QStringLiteral("TLabel(Label1.Caption)"), {QStringLiteral("exact")}}},
         QStringLiteral("exact")},
        {"first of the case-ignoring matches",
         {{QStringLiteral("TLABEL(LABEL1.CAPTION)"), {QStringLiteral("first")}},
          {QStringLiteral("tlabel(label1.caption)"), {QStringLiteral("second")}}},
         QStringLiteral("first")},
    };
    for (const Case &c : cases) {
        // A new translator for each case, with an empty language callback, so nothing loaded
        // earlier can answer.
        LanguageTranslator language(dir(), {});
        // Single-column tables; each case replaces T.lng before loading it.
        writeLanguageFile(QStringLiteral("T.lng"), {{kEnglish}, c.entries});
        ASSERT_TRUE(language.loadLanguageFile(QStringLiteral("T.lng")));
        EXPECT_EQ(language.lookup(QStringLiteral("TLabel(Label1.Caption)")), c.expected) << c.name;
        // Label2 has no key in any case, so lookup reports nothing rather than an empty string.
        EXPECT_EQ(language.lookup(QStringLiteral("TLabel(Label2.Caption)")), std::nullopt) << c.name;
    }
}

// A missing language file leaves the window unchanged and gives no languages, but the dump is
// still written and the merged file is not. In a present file, an empty text keeps the built-in
// one.
TEST_F(Translation, MissingFileOrKeyOrEmptyTextKeepsTheBuiltInTexts)
{
    FakeWindow untouched = sampleWindow();
    {
        FakeWindow window = sampleWindow();
        // No Lark.lng exists yet in this block.
        const TranslationResult result = translateWindow(window, QStringLiteral("Lark.lng"), setup());
        EXPECT_TRUE(result.languages.isEmpty());
        EXPECT_TRUE(result.languageName.isEmpty());
        EXPECT_EQ(window.caption(), untouched.caption());
        EXPECT_EQ(window.text(QStringLiteral("Label1")), untouched.text(QStringLiteral("Label1")));
        EXPECT_EQ(window.text(QStringLiteral("Edit1")), QStringLiteral("0000"));
        EXPECT_TRUE(QFile::exists(QDir(dir()).filePath(QStringLiteral("Lark_Default.lng"))));
        EXPECT_FALSE(QFile::exists(QDir(dir()).filePath(QStringLiteral("Lark_Checked.lng"))));
    }
    writeLanguageFile(QStringLiteral("Lark.lng"),
                      {{kEnglish}, {{QStringLiteral("Lark_cfg"), {QString()}}, {QStringLiteral("TEdit(Edit1.Text)"), {QString()}}}});
    FakeWindow window = sampleWindow();
    translateWindow(window, QStringLiteral("Lark.lng"), setup());
    EXPECT_EQ(window.caption(), untouched.caption());
    EXPECT_EQ(window.text(QStringLiteral("Label1")), QStringLiteral("Updating progress"));
    EXPECT_EQ(window.text(QStringLiteral("Edit1")), QStringLiteral("0000"));
}

// After translate, lookup answers keys missing from the file with the window's current text, while
// a key in the file gets the file's text, even when that text is empty.
TEST_F(Translation, EmptyTextIsRememberedAsTheCurrentOneForLaterLookups)
{
    writeLanguageFile(QStringLiteral("Lark.lng"), {{kEnglish}, {{QStringLiteral("TEdit(Edit1.Text)"), {QString()}}}});
    LanguageTranslator language(dir(), {});
    ASSERT_TRUE(language.loadLanguageFile(QStringLiteral("Lark.lng")));
    FakeWindow window = sampleWindow();
    // Translating a window records its texts and adds the window's name to translatedForms.
    language.translate(window);
    // The file's empty text comes first; the remembered text answers other keys.
    EXPECT_EQ(language.lookup(QStringLiteral("TEdit(Edit1.Text)")), QString());
    // Label1 is not in the file, so the answer is the text taken from the window.
    EXPECT_EQ(language.lookup(QStringLiteral("TLabel(Label1.Caption)")), QStringLiteral("Updating progress"));
    EXPECT_EQ(language.translatedForms(), QStringList{QStringLiteral("Lark_cfg")});

    // A window already translated by this object is left alone until forgotten.
    FakeWindow again = sampleWindow();
    // The caption is changed so any retranslation of this window would be visible.
    again.setCaption(QStringLiteral("changed"));
    language.translate(again);
    // forget drops the window's name, which leaves the list empty.
    language.forget(again);
    EXPECT_TRUE(language.translatedForms().isEmpty());
}

// The dump holds one English column: the window entry first, then each non-empty control text in
// control order. Label2, DBGrid1's empty title 1, the tool button, the action and Grid9 are all
// left out.
TEST_F(Translation, DumpHoldsOneLanguageAndEveryNonEmptyText)
{
    FakeWindow window = sampleWindow();
    LanguageTranslator language(dir(), {});
    QDir().mkpath(dir());
    ASSERT_TRUE(language.dumpDefaults(window, QStringLiteral("Lark_Default.lng")));
    const LanguageTable dump = readLanguageFile(QStringLiteral("Lark_Default.lng"));
    EXPECT_EQ(dump.languages, QStringList{kEnglish});
    QStringList keys;
    for (const LanguageEntry &e : dump.entries)
        keys.append(e.key + u'=' + e.texts.value(0));
    EXPECT_EQ(keys, (QStringList{
                        QStringLiteral("Lark_cfg=Lark cconfiguration"),
                        QStringLiteral("TLabel(Label1.Caption)=Updating progress"),
                        QStringLiteral("TEdit(Edit1.Text)=0000"),
                        QStringLiteral("TDBGrid(DBGrid1.Title[0].Caption)=Input"),
                        QStringLiteral("TDBGrid(DBGrid1.Title[2].Caption)=Alarm"),
                        QStringLiteral("TTreeView(TreeView1.Item[0])=Main window"),
                        QStringLiteral("TTreeView(TreeView1.Item[1])=Outputs"),
                    }));
}

TEST_F(Translation, DumpLeavesOutTextsTooLongForTheFormat)
{
    // A 300-character caption next to a short one; the window's own caption is empty.
    FakeWindow window(QStringLiteral("W"), QString(),
                      {{QStringLiteral("TLabel"), QStringLiteral("Long"), QStringLiteral("Caption"), QString(300, u'x'), {}},
                       {QStringLiteral("TLabel"), QStringLiteral("Short"), QStringLiteral("Caption"), QStringLiteral("ok"), {}}});
    LanguageTranslator language(dir(), {});
    QDir().mkpath(dir());
    ASSERT_TRUE(language.dumpDefaults(window, QStringLiteral("W_Default.lng")));
    const LanguageTable dump = readLanguageFile(QStringLiteral("W_Default.lng"));
    // The window's key is written even though its caption is empty.
    ASSERT_EQ(dump.entries.size(), 2); // the window's entry, always, and Short
    EXPECT_EQ(dump.entries[0].key, QStringLiteral("W"));
    EXPECT_EQ(dump.entries[1].key, QStringLiteral("TLabel(Short.Caption)"));
    // The long text is left out and reported once, and the report names its key.
    ASSERT_EQ(language.problems().size(), 1);
    EXPECT_TRUE(language.problems()[0].contains(QStringLiteral("TLabel(Long.Caption)")));
}

// The merged file keeps the language file's entries and order, then adds each dump key the file
// lacks, with the window's text copied into every language column.
TEST_F(Translation, MergedFileIsTheLanguageFileFollowedByTheKeysItLacks)
{
    LanguageTable file = larkFile();
    // Lower-case key for Edit1, so the merge must treat it as present and not add
    // TEdit(Edit1.Text).
    file.entries.append({QStringLiteral("tedit(edit1.text)"), {QStringLiteral("1"), QStringLiteral("1")}});
    writeLanguageFile(QStringLiteral("Lark.lng"), file);
    setting = kLithuanian;
    FakeWindow window = sampleWindow();
    translateWindow(window, QStringLiteral("Lark.lng"), setup());

    const LanguageTable dump = readLanguageFile(QStringLiteral("Lark_Default.lng"));
    EXPECT_EQ(dump.languages, QStringList{kEnglish});
    // The first dump entry is the window's built-in caption, not the Lithuanian text applied
    // afterwards.
    EXPECT_EQ(dump.entries[0].texts, QStringList{QStringLiteral("Lark cconfiguration")}); // taken before translating

    const LanguageTable merged = readLanguageFile(QStringLiteral("Lark_Checked.lng"));
    EXPECT_EQ(merged.languages, (QStringList{kEnglish, kLithuanian}));
    // Seven file entries plus one lower-case Edit1 entry give eight; only DBGrid1 title 2 and
    // TreeView1 item 0 are missing, so ten in all.
    ASSERT_EQ(merged.entries.size(), file.entries.size() + 2);
    for (qsizetype i = 0; i < file.entries.size(); ++i) {
        EXPECT_EQ(merged.entries[i].key, file.entries[i].key);
        EXPECT_EQ(merged.entries[i].texts, file.entries[i].texts);
    }
    // New keys at the end, with the window's text in every column; Edit1 is
    // present in other letter case and Label2 (empty) was never dumped.
    const auto tail = merged.entries.mid(file.entries.size());
    ASSERT_EQ(tail.size(), 2);
    EXPECT_EQ(tail[0].key, QStringLiteral("TDBGrid(DBGrid1.Title[2].Caption)"));
    EXPECT_EQ(tail[0].texts, (QStringList{QStringLiteral("Alarm"), QStringLiteral("Alarm")}));
    EXPECT_EQ(tail[1].key, QStringLiteral("TTreeView(TreeView1.Item[0])"));
    EXPECT_EQ(tail[1].texts, (QStringList{QStringLiteral("Main window"), QStringLiteral("Main window")}));
}

// A translation merges the language file and the dump it has just loaded and
// written; a translator that has not (or has loaded another file) reads them
// from the folder, and writes the same merged file.
TEST_F(Translation, MergeFromTheFolderEqualsTheMergeOfATranslation)
{
    LanguageTable file = larkFile();
    file.entries.append({QStringLiteral("tedit(edit1.text)"), {QStringLiteral("1"), QStringLiteral("1")}});
    writeLanguageFile(QStringLiteral("Lark.lng"), file);
    writeLanguageFile(QStringLiteral("Other.lng"), {{kEnglish}, {{QStringLiteral("Other"), {QStringLiteral("Other")}}}});
    setting = kLithuanian;
    FakeWindow window = sampleWindow();
    ASSERT_TRUE(translateWindow(window, QStringLiteral("Lark.lng"), setup()).problems.isEmpty());
    const QString mergedPath = QDir(dir()).filePath(QStringLiteral("Lark_Checked.lng"));
    // Reads the whole merged file; called again after each new merge.
    const auto bytes = [&] {
        QFile merged(mergedPath);
        EXPECT_TRUE(merged.open(QIODevice::ReadOnly));
        return merged.readAll();
    };
    const QByteArray translated = bytes();
    ASSERT_EQ(readLanguageFile(QStringLiteral("Lark_Checked.lng")).entries.size(), file.entries.size() + 2);

    // First with nothing loaded, then after loading an unrelated file, so a merge cannot depend on
    // what the translator holds.
    for (const QString &loadedFirst : {QString(), QStringLiteral("Other.lng")}) {
        SCOPED_TRACE(loadedFirst.toStdString());
        // Removed first, so matching bytes must come from this merge.
        ASSERT_TRUE(QFile::remove(mergedPath));
        // Three arguments: language folder, language callback and the folder for translator files.
        LanguageTranslator fresh(dir(), [this] { return setting; }, dir());
        if (!loadedFirst.isEmpty()) {
            ASSERT_TRUE(fresh.loadLanguageFile(loadedFirst));
        }
        ASSERT_TRUE(fresh.mergeLanguageFile(QStringLiteral("Lark.lng"), QStringLiteral("Lark_Checked.lng"),
                                            QStringLiteral("Lark_Default.lng")));
        EXPECT_EQ(bytes(), translated);
    }
}

// Every start translates the main window: translator files that already
// hold what would be written stay the same files; a changed one is replaced.
TEST_F(Translation, TranslatorFilesAreReplacedOnlyWhenTheirTextsChange)
{
    writeLanguageFile(QStringLiteral("Lark.lng"), larkFile());
    // Fails the expectation and returns a zeroed inode if stat fails.
    const auto inode = [this](const char *name) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(QDir(dir()).filePath(QLatin1String(name))).constData(), &st), 0) << name;
        return st.st_ino;
    };
    FakeWindow first = sampleWindow();
    translateWindow(first, QStringLiteral("Lark.lng"), setup());
    const ino_t dump = inode("Lark_Default.lng");
    const ino_t merged = inode("Lark_Checked.lng");

    FakeWindow same = sampleWindow();
    // Translating the same window again must give no problems and leave both files in place.
    EXPECT_TRUE(translateWindow(same, QStringLiteral("Lark.lng"), setup()).problems.isEmpty());
    EXPECT_EQ(inode("Lark_Default.lng"), dump);
    EXPECT_EQ(inode("Lark_Checked.lng"), merged);

    FakeWindow changed = sampleWindow();
    // Changing the built-in caption changes the dump's first text, so only the dump is rewritten.
    changed.setCaption(QStringLiteral("Lark configuration"));
    translateWindow(changed, QStringLiteral("Lark.lng"), setup());
    EXPECT_NE(inode("Lark_Default.lng"), dump);
    EXPECT_EQ(readLanguageFile(QStringLiteral("Lark_Default.lng")).entries.value(0).texts,
              QStringList{QStringLiteral("Lark configuration")});
    // Lark_cfg is already a key in Lark.lng, so the merged file's contents stay the same.
    EXPECT_EQ(inode("Lark_Checked.lng"), merged) << "the file's own keys hold the caption: nothing new to merge";
}

TEST_F(Translation, MissingFolderIsCreatedAndAnUnwritableOneOnlySkipsTheTranslatorFiles)
{
    writeLanguageFile(QStringLiteral("Lark.lng"), larkFile());
    // This also deletes Lark.lng, so this translation runs without a language file.
    QDir(dir()).removeRecursively();
    {
        FakeWindow window = sampleWindow();
        const TranslationResult result = translateWindow(window, QStringLiteral("Lark.lng"), setup());
        // Translation recreated the folder to write the dump, and that is not reported as a
        // problem.
        EXPECT_TRUE(QFile::exists(QDir(dir()).filePath(QStringLiteral("Lark_Default.lng"))));
        EXPECT_TRUE(result.problems.isEmpty());
    }
    // A folder that cannot exist: its parent is a plain file.
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString cannotExist = blocker.fileName() + QStringLiteral("/Language");
    // The translator-file folder is under a plain file, so it cannot be created; the language
    // folder is still dir().
    TranslationSetup blocked{dir(), [] { return QString(); }, true, cannotExist};
    FakeWindow window = sampleWindow();
    const TranslationResult result = translateWindow(window, QStringLiteral("Lark.lng"), blocked);
    // One problem that names both skipped files; the window keeps its built-in text because
    // Lark.lng was deleted above.
    ASSERT_EQ(result.problems.size(), 1);
    EXPECT_TRUE(result.problems[0].contains(QStringLiteral("Lark_Default.lng and Lark_Checked.lng are not written")))
        << result.problems[0].toStdString();
    EXPECT_EQ(window.text(QStringLiteral("Label1")), QStringLiteral("Updating progress"));
}

// With writeTranslatorFiles false, only the window is translated: the dump and merged files never
// appear.
TEST_F(Translation, AnInstallationTranslatesWithoutWritingTheTranslatorFiles)
{
    writeLanguageFile(QStringLiteral("Lark.lng"), larkFile());
    TranslationSetup installed = setup();
    installed.writeTranslatorFiles = false;
    FakeWindow window = sampleWindow();
    const TranslationResult result = translateWindow(window, QStringLiteral("Lark.lng"), installed);
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(QDir(dir()).filePath(QStringLiteral("Lark_Default.lng"))));
    EXPECT_FALSE(QFile::exists(QDir(dir()).filePath(QStringLiteral("Lark_Checked.lng"))));
    // The Lithuanian column is not chosen here because the empty `setting` falls back to English.
    EXPECT_EQ(window.text(QStringLiteral("Label1")), QStringLiteral("Updating"));
}

// A file LanguageFile cannot read leaves the window unchanged, gives no languages, puts the file
// name in the first problem and writes no merged file.
TEST_F(Translation, DamagedLanguageFileKeepsBuiltInTextsAndIsReported)
{
    QDir().mkpath(dir());
    QFile file(QDir(dir()).filePath(QStringLiteral("Lark.lng")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written with QFile directly, since LanguageFile::write would produce a valid file.
    file.write(QByteArray("\xff\xff\xff\x7f", 4));
    file.close();
    FakeWindow window = sampleWindow();
    const TranslationResult result = translateWindow(window, QStringLiteral("Lark.lng"), setup());
    EXPECT_EQ(window.text(QStringLiteral("Label1")), QStringLiteral("Updating progress"));
    EXPECT_TRUE(result.languages.isEmpty());
    ASSERT_FALSE(result.problems.isEmpty());
    EXPECT_TRUE(result.problems[0].contains(QStringLiteral("Lark.lng")));
    EXPECT_FALSE(QFile::exists(QDir(dir()).filePath(QStringLiteral("Lark_Checked.lng"))));
}

} // namespace
} // namespace aviary
