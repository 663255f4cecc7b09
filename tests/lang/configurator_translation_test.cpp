// The configurator windows translated as the main window does when it opens
// them, with the supplied language files.
#include "FakeHost.h"
#include "IsolatedSettings.h"
#include "LanguageFile.h"
#include "RecordingModalUi.h"
#include "Heron3Window.h"
#include "LarkWindow.h"
#include "OspreyWindow.h"
#include "PloverWindow.h"
#include "WidgetWindow.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace aviary {
namespace {

const QString kEnglish = QStringLiteral("English");
// Returned by the language callback as the target language, and expected as the second language of
// merged files.
const QString kLithuanian = QStringLiteral("Lietuvių");

// A read failure fails the test without stopping it and returns the table as it was left.
LanguageTable read(const QString &path)
{
    LanguageTable table;
    QString error;
    EXPECT_TRUE(LanguageFile::read(path, &table, &error)) << error.toStdString();
    return table;
}

class LarkTranslation : public testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(languageDir());
        // The language file shipped with the build, kept as the reference copy.
        supplied = read(QStringLiteral(AVIARY_BIN_DIR "/Language/Lark.lng"));
        window = std::make_unique<LarkWindow>();
        // Stops a close from deleting the window, which the unique_ptr owns.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }

    QString languageDir() const { return dataDir.filePath(QStringLiteral("Language")); }
    QString file(const char *name) const { return QDir(languageDir()).filePath(QLatin1String(name)); }
    void install(const LanguageTable &table)
    {
        QString error;
        ASSERT_TRUE(LanguageFile::write(file("Lark.lng"), table, &error)) << error.toStdString();
    }
    // The callback hands translateWidget the requested language. The dump and merged files are
    // then read from languageDir.
    TranslationResult translate(const QString &language)
    {
        return translateWidget(window.get(), QStringLiteral("Lark.lng"),
                               {languageDir(), [language] { return language; }, true, languageDir()});
    }
    // Name=value pairs of the editable boxes, taken before and after a translation to show that
    // the values survived.
    QStringList editTexts() const
    {
        QStringList texts;
        for (const QLineEdit *edit : window->findChildren<QLineEdit *>())
            if (!edit->isReadOnly()) // a read-only box is a caption (Osprey's partition headers)
                texts.append(edit->objectName() + u'=' + edit->text());
        return texts;
    }

    test::IsolatedSettings settings;
    QTemporaryDir dataDir;
    // Declared after dataDir because members are built in declaration order and the host needs
    // dataDir's path.
    test::FakeHost host{dataDir.path()};
    test::RecordingModalUi ui;
    LanguageTable supplied;
    std::unique_ptr<LarkWindow> window;
};

TEST_F(LarkTranslation, DumpIsEnglishAndTheMergedFileAppendsWhatTheLanguageFileLacks)
{
    // A Lark.lng that knows only its first five keys.
    LanguageTable partial = supplied;
    partial.entries = supplied.entries.mid(0, 5);
    install(partial);
    // Lithuanian is requested even though the file lacks most keys.
    translate(kLithuanian);

    const LanguageTable dump = read(file("Lark_Default.lng"));
    EXPECT_EQ(dump.languages, QStringList{kEnglish});
    const LanguageTable merged = read(file("Lark_Checked.lng"));
    EXPECT_EQ(merged.languages, (QStringList{kEnglish, kLithuanian}));
    ASSERT_EQ(merged.entries.size(), dump.entries.size()); // every dumped key once
    for (qsizetype i = 0; i < 5; ++i) {
        EXPECT_EQ(merged.entries[i].key, partial.entries[i].key);
        EXPECT_EQ(merged.entries[i].texts, partial.entries[i].texts);
    }
    // The rest in the dump's order, the window's text in both languages.
    qsizetype at = 5;
    for (const LanguageEntry &d : dump.entries) {
        // Keys match without regard to case here.
        const bool known = std::any_of(partial.entries.begin(), partial.entries.end(),
                                       [&](const LanguageEntry &e) { return e.key.compare(d.key, Qt::CaseInsensitive) == 0; });
        if (known)
            continue;
        ASSERT_LT(at, merged.entries.size());
        EXPECT_EQ(merged.entries[at].key, d.key);
        // A key the file lacks gets the dumped English text in both columns.
        EXPECT_EQ(merged.entries[at].texts, (QStringList{d.texts[0], d.texts[0]}));
        ++at;
    }
}

TEST_F(LarkTranslation, LithuanianChangesTheTextsAndKeepsTheValues)
{
    QFile::copy(QStringLiteral(AVIARY_BIN_DIR "/Language/Lark.lng"), file("Lark.lng"));
    // A non-default value, so a translation that reset the box would be caught.
    window->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("00AB"));
    const QStringList values = editTexts();
    const TranslationResult result = translate(kLithuanian);
    EXPECT_EQ(result.languageName, kLithuanian);
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lark konfigūracija"));
    auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Pagrindinis langas"));
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("Išėjimai"));
    auto *inputs = window->findChild<QGroupBox *>(QStringLiteral("GroupBox5"));
    ASSERT_NE(inputs, nullptr);
    EXPECT_EQ(inputs->title(), QStringLiteral("Įėjimai"));
    // The box values, including Edit2's 00AB, are unchanged.
    EXPECT_EQ(editTexts(), values);
}


// Every model window that has a language file, with the file it uses.
struct ModelWindow
{
    const char *file;
    // Returns a new window, which the test takes ownership of in a unique_ptr.
    std::function<QWidget *()> create;
};

class SuppliedModelFile : public testing::TestWithParam<ModelWindow>
{
protected:
    test::IsolatedSettings settings;
    QTemporaryDir dataDir;
    test::FakeHost host{dataDir.path()};
    test::RecordingModalUi ui;
};

TEST_P(SuppliedModelFile, HoldsEveryKeyOfTheWindowAndKeepsItsValues)
{
    const QString name = QLatin1String(GetParam().file);
    const QString dir = dataDir.filePath(QStringLiteral("Language"));
    QDir().mkpath(dir);
    ASSERT_TRUE(QFile::copy(QStringLiteral(AVIARY_BIN_DIR "/Language/") + name, QDir(dir).filePath(name)));
    const LanguageTable supplied = read(QDir(dir).filePath(name));
    std::unique_ptr<QWidget> window(GetParam().create());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const auto values = [&] {
        QStringList texts;
        for (const QLineEdit *edit : window->findChildren<QLineEdit *>())
            if (!edit->isReadOnly()) // a read-only box is a caption (Osprey's partition headers)
                texts.append(edit->objectName() + u'=' + edit->text());
        return texts;
    };
    const QStringList before = values();

    const TranslationResult result = translateWidget(window.get(), name, {dir, [] { return kLithuanian; }, true, dir});
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
    const LanguageTable dump = read(QDir(dir).filePath(dumpFileNameFor(name)));
    for (const LanguageEntry &d : dump.entries) {
        // An exact, case-sensitive key match, unlike the merged-file test.
        const auto it = std::find_if(supplied.entries.begin(), supplied.entries.end(),
                                     [&](const LanguageEntry &e) { return e.key == d.key; });
        ASSERT_NE(it, supplied.entries.end()) << name.toStdString() << " lacks " << d.key.toStdString();
        // Values (".Text") are left empty so that they stay as they are;
        // a read-only box holds a caption.
        const QString box = d.key.section(u'(', 1).section(u'.', 0, 0);
        const auto *edit = window->findChild<QLineEdit *>(box);
        // For a key ending in (Name.Text), box is Name. Only an editable box's value key must
        // carry two empty texts; every other key must carry the dump's English text.
        if (d.key.endsWith(QStringLiteral(".Text)")) && !(edit && edit->isReadOnly()))
            EXPECT_EQ(it->texts, (QStringList{QString(), QString()})) << d.key.toStdString();
        else
            EXPECT_EQ(it->texts[0], d.texts[0]) << d.key.toStdString();
    }
    // The merged file must hold exactly as many entries as the supplied one.
    EXPECT_EQ(read(QDir(dir).filePath(mergedFileNameFor(name))).entries.size(), supplied.entries.size());
    // The window title takes the second text of the supplied file's first entry.
    EXPECT_EQ(window->windowTitle(), supplied.entries[0].texts[1]);
    EXPECT_EQ(values(), before);
}

// Stork.lng is the file used for Heron3Window.
INSTANTIATE_TEST_SUITE_P(Models, SuppliedModelFile,
                         testing::Values(ModelWindow{"Lark.lng", [] { return new LarkWindow; }},
                                         ModelWindow{"Plover.lng", [] { return new PloverWindow; }},
                                         ModelWindow{"Stork.lng", [] { return new Heron3Window; }},
                                         ModelWindow{"Osprey.lng", [] { return new OspreyWindow; }}),
                         [](const testing::TestParamInfo<ModelWindow> &info) {
                             // Names each instance after its file without the extension, such as
                             // Osprey.
                             return QString::fromLatin1(info.param.file).section(u'.', 0, 0).toStdString();
                         });

} // namespace
} // namespace aviary
