// Phrasebook's window on the offscreen platform, with every modal question
// answered by the test.
#include "IsolatedSettings.h"
#include "LanguageFile.h"
#include "RecordingModalUi.h"
#include "PhrasebookWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace aviary {
namespace {

// Fixture for the window tests. Each test gets its own isolated settings, a temporary directory
// for .lng files, a recording modal UI whose queued answers (fileAnswers, inputAnswers,
// buttonAnswers) reply to the window's dialogs, and a fresh window. The members are declared
// before window, so they are constructed before it and destroyed after it.
class Phrasebook : public testing::Test
{
protected:
    // Gives the last text the window showed through the modal UI. When nothing was shown, the
    // index is -1 and value() returns an empty string, so tests can compare without checking the
    // size first.
    QString lastMessage() const { return ui.messages().value(ui.messages().size() - 1); }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // Writes the table with LanguageFile, so a test starts from a real file on disk. On failure
    // the writer's error text is printed with the assertion.
    void writeFile(const QString &file, const LanguageTable &table)
    {
        QString error;
        ASSERT_TRUE(LanguageFile::write(file, table, &error)) << error.toStdString();
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions
    // returning void. On a read failure the empty table is returned.
    LanguageTable readFile(const QString &file)
    {
        LanguageTable table;
        QString error;
        EXPECT_TRUE(LanguageFile::read(file, &table, &error)) << error.toStdString();
        return table;
    }
    // Loads through the window's own load action. The file name is queued as the answer to the
    // open dialog, and a freshly loaded table must not be marked modified.
    void load(const LanguageTable &table)
    {
        writeFile(path("in.lng"), table);
        ui.fileAnswers.append(path("in.lng"));
        window.loadAction()->trigger();
        ASSERT_FALSE(window.isModified());
    }
    // Standard table for the tests: one language, English, and three keys with one text each. Rows
    // 0, 1 and 2 are MainForm, Setup1 and Update1.
    static LanguageTable threeEntries()
    {
        return {{QStringLiteral("English")},
                {{QStringLiteral("MainForm"), {QStringLiteral("Aviary")}},
                 {QStringLiteral("TMenuItem(Setup1.Caption)"), {QStringLiteral("Settings")}},
                 {QStringLiteral("TMenuItem(Update1.Caption)"), {QStringLiteral("Update")}}}};
    }
    // Returns column c of the model from top to bottom. Column 0 holds the keys; each later column
    // holds one language's texts.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < window.table()->rowCount(); ++r)
            out.append(window.table()->cell(r, c));
        return out;
    }

    test::IsolatedSettings settings;
    QTemporaryDir dir;
    test::RecordingModalUi ui;
    PhrasebookWindow window;
};

TEST_F(Phrasebook, StartsWithTheEmptyTable)
{
    // Qt's own dialogs and buttons speak Lithuanian too.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Ne"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("&Failo vardas:"));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Kalbos keitimas")));
    // The table has the key column plus one language column, whose header stays empty until it is
    // named.
    ASSERT_EQ(window.table()->columnCount(), 2);
    // With no entries the table still shows one empty row.
    ASSERT_EQ(window.table()->rowCount(), 1);
    EXPECT_EQ(window.table()->header(0), QStringLiteral("Raktas"));
    EXPECT_EQ(window.table()->header(1), QString());
    EXPECT_EQ(column(0), QStringList{QString()});
    EXPECT_FALSE(window.isModified());
    EXPECT_EQ(window.fileMenu()->title(), QStringLiteral("Meniu"));
    // Separators are skipped, so only the five command texts are compared, in menu order.
    QStringList items;
    for (QAction *a : window.fileMenu()->actions())
        if (!a->isSeparator())
            items.append(a->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Naujas"), QStringLiteral("Užkrauti kalbos failą"),
                                  QStringLiteral("Išsaugoti kalbos failą"), QStringLiteral("Papildyti iš kito failo"),
                                  QStringLiteral("Išeiti")}));
}

TEST_F(Phrasebook, SavingNeedsEveryLanguageNamedThenWritesTheEmptyEntry)
{
    // The first save is refused because language column 1 has no name. The message gives the
    // column by number, and no file is written.
    ui.fileAnswers = {path("out.lng")};
    window.saveAction()->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("Iveskite kalbai pavadinima. Stulpelis: 1"));
    EXPECT_FALSE(QFile::exists(path("out.lng")));

    // renameLanguage takes the queued input answer as the new header, and renaming marks the
    // window modified.
    ui.inputAnswers = {QStringLiteral("English")};
    window.renameLanguage(1);
    EXPECT_EQ(window.table()->header(1), QStringLiteral("English"));
    EXPECT_TRUE(window.isModified());

    ui.fileAnswers = {path("out.lng")};
    window.saveAction()->trigger();
    EXPECT_FALSE(window.isModified());
    // The single empty row is saved as one entry with an empty key and one empty text.
    const LanguageTable saved = readFile(path("out.lng"));
    EXPECT_EQ(saved.languages, QStringList{QStringLiteral("English")});
    ASSERT_EQ(saved.entries.size(), 1);
    EXPECT_EQ(saved.entries[0].key, QString());
    EXPECT_EQ(saved.entries[0].texts, QStringList{QString()});
}

TEST_F(Phrasebook, FileWithoutEntriesShowsOneEmptyRowAndSavesOneEntry)
{
    // Two languages and no entries give the columns key, English and Lietuvių, and still one empty
    // row. Saving writes that row back as one entry.
    load({{QStringLiteral("English"), QStringLiteral("Lietuvių")}, {}});
    EXPECT_EQ(window.table()->columnCount(), 3);
    EXPECT_EQ(window.table()->header(2), QStringLiteral("Lietuvių"));
    EXPECT_EQ(window.table()->rowCount(), 1);

    ui.fileAnswers = {path("again.lng")};
    window.saveAction()->trigger();
    const LanguageTable saved = readFile(path("again.lng"));
    EXPECT_EQ(saved.languages.size(), 2);
    EXPECT_EQ(saved.entries.size(), 1);
}

TEST_F(Phrasebook, NewLanguageIsUnknownEverywhereAndFoundFromTheFirstRow)
{
    load(threeEntries());
    window.setCurrentCell(1, 0);
    // Inserting a language fills every row of the new column with the row's key wrapped in
    // question marks, the mark of an untranslated text.
    ui.inputAnswers = {QStringLiteral("Lietuvių")};
    window.insertLanguageAction()->trigger();
    EXPECT_TRUE(window.isModified());
    ASSERT_EQ(window.table()->columnCount(), 3);
    EXPECT_EQ(window.table()->header(2), QStringLiteral("Lietuvių"));
    EXPECT_EQ(column(2), (QStringList{QStringLiteral("?MainForm?"), QStringLiteral("?TMenuItem(Setup1.Caption)?"),
                                      QStringLiteral("?TMenuItem(Update1.Caption)?")}));

    // First-unknown starts from the top of the current column, so from row 2 it lands on row 0.
    // Next-unknown then moves down to row 1.
    window.setCurrentCell(2, 2);
    window.firstUnknownButton()->click();
    EXPECT_EQ(window.currentRow(), 0);
    EXPECT_EQ(window.currentColumn(), 2);
    window.nextUnknownButton()->click();
    EXPECT_EQ(window.currentRow(), 1);

    // From the key column the search moves to the first language, which has
    // no unknown text: the status bar says so.
    window.setCurrentCell(2, 0);
    window.firstUnknownButton()->click();
    EXPECT_EQ(window.currentColumn(), 1);
    EXPECT_EQ(window.currentRow(), 2);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Neišverstų tekstų nėra"));

    // From row 0, next-unknown finds row 1 and clears the status bar. From row 2, the last row, it
    // looks only below, so the row stays and the status bar reports that nothing is left.
    window.setCurrentCell(0, 2);
    window.nextUnknownButton()->click();
    EXPECT_EQ(window.currentRow(), 1);
    EXPECT_EQ(window.statusBar()->currentMessage(), QString()) << "found: nothing to say";
    window.setCurrentCell(2, 2);
    window.nextUnknownButton()->click();
    EXPECT_EQ(window.currentRow(), 2);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Toliau neišverstų tekstų nėra"));
}

// The columns fill the window's width, the key column twice as wide as a
// language's, as the window, the languages or the file change.
TEST_F(Phrasebook, ColumnsShareTheWindowsWidth)
{
    window.resize(760, 520);
    // The window is shown so the grid's viewport has a real width.
    window.show();
    // The column widths must add up exactly to the viewport width. Column 0 may miss twice column
    // 1 by rounding, up to 2 pixels per column; with 3 columns the tolerance is 6.
    const auto expectShared = [&] {
        const int columns = window.table()->columnCount();
        int total = 0;
        for (int c = 0; c < columns; ++c)
            total += window.grid()->columnWidth(c);
        EXPECT_EQ(total, window.grid()->viewport()->width());
        EXPECT_NEAR(window.grid()->columnWidth(0), 2 * window.grid()->columnWidth(1), 2 * columns);
    };
    {
        SCOPED_TRACE("empty table");
        expectShared();
    }
    load(threeEntries());
    ui.inputAnswers = {QStringLiteral("Lietuvių")};
    window.insertLanguageAction()->trigger();
    {
        SCOPED_TRACE("two languages");
        expectShared();
    }
    window.resize(1000, 520);
    // The resize takes effect through events. Processing them lets the grid lay out its columns
    // again before the check.
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("wider window");
        expectShared();
    }
}

TEST_F(Phrasebook, SupplementAddsOnlyKeysNotPresentIgnoringCase)
{
    load(threeEntries());
    // Writes keys.exp in LanguageFile's export format, replacing the previous contents on each
    // call.
    const auto writeExport = [&](const QList<ExportRecord> &records) {
        QFile file(path("keys.exp"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LanguageFile::serializeExport(records));
    };
    // When case is ignored, every key here is already present or is skipped. "RAKTAS" matches the
    // key column's header "Raktas", and it is not added either.
    writeExport({{QStringLiteral("mainform"), QStringLiteral("x")},
                 {QStringLiteral("TMenuItem(Setup1.Caption)"), QStringLiteral("y")},
                 {QStringLiteral("RAKTAS"), QStringLiteral("z")}});
    ui.fileAnswers = {path("keys.exp")};
    window.supplementAction()->trigger();
    // With nothing added, the window stays unmodified and keeps its three rows.
    EXPECT_EQ(lastMessage(), QStringLiteral("Papildyta zodžių: 0"));
    EXPECT_FALSE(window.isModified());
    EXPECT_EQ(window.table()->rowCount(), 3);

    // Only two of the four records are new. The second repeats the first when case is ignored, and
    // "raktas" is skipped as before. The texts in the export are not used.
    writeExport({{QStringLiteral("TLabel(Label1.Caption)"), QStringLiteral("ignored")},
                 {QStringLiteral("tlabel(label1.caption)"), QStringLiteral("same key")},
                 {QStringLiteral("raktas"), QString()},
                 {QStringLiteral("TButton(Button1.Caption)"), QString()}});
    ui.fileAnswers = {path("keys.exp")};
    window.supplementAction()->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("Papildyta zodžių: 2"));
    EXPECT_TRUE(window.isModified());
    // New keys are appended after the existing rows in file order. Their language texts are the
    // ?key? mark, not the export's texts.
    EXPECT_EQ(column(0).mid(3), (QStringList{QStringLiteral("TLabel(Label1.Caption)"),
                                             QStringLiteral("TButton(Button1.Caption)")}));
    EXPECT_EQ(column(1).mid(3), (QStringList{QStringLiteral("?TLabel(Label1.Caption)?"),
                                             QStringLiteral("?TButton(Button1.Caption)?")}));
}

TEST_F(Phrasebook, KeySearchMatchesPrefixesIgnoringCaseAndNeverWraps)
{
    load({{QStringLiteral("English")},
          {{QStringLiteral("xab"), {QStringLiteral("1")}},
           {QStringLiteral("ABC"), {QStringLiteral("2")}},
           {QStringLiteral("other"), {QStringLiteral("3")}},
           {QStringLiteral("abd"), {QStringLiteral("4")}}}});
    // Typing searches at once. The first key starting with "ab", ignoring case, is ABC in row 1;
    // "xab" contains "ab" but not at its start.
    window.searchEdit()->setText(QStringLiteral("ab"));
    EXPECT_EQ(window.currentRow(), 1);
    window.findNextButton()->click();
    EXPECT_EQ(window.currentRow(), 3);
    window.findNextButton()->click(); // nothing below: stays, no wrap to the top
    EXPECT_EQ(window.currentRow(), 3);
    // A text that matches nothing leaves the current row where it was.
    window.searchEdit()->setText(QStringLiteral("zz"));
    EXPECT_EQ(window.currentRow(), 3);

    // Text search: from the key column it looks in the first language.
    window.setCurrentCell(0, 0);
    // The text is set before the radio is checked. Checking the radio runs the search again over
    // texts, and it lands on "3" in row 2 of English, column 1.
    window.searchEdit()->setText(QStringLiteral("3"));
    window.searchTextsRadio()->setChecked(true);
    EXPECT_EQ(window.currentRow(), 2);
    EXPECT_EQ(window.currentColumn(), 1);
}

TEST_F(Phrasebook, ClosingWithChangesAsksAndNoKeepsTheWindowOpen)
{
    window.show();
    // insertRow asks for the key through the input dialog.
    ui.inputAnswers = {QStringLiteral("k1")};
    window.insertRowAction()->trigger();
    ASSERT_TRUE(window.isModified());
    EXPECT_EQ(column(0), QStringList{QStringLiteral("k1")}); // the empty first row is used
    EXPECT_EQ(column(1), QStringList{QStringLiteral("?k1?")});

    // Answering No to the confirmation keeps the window open. The question is recorded with its
    // caption and text.
    ui.buttonAnswers = {ModalUi::No};
    window.exitAction()->trigger();
    EXPECT_TRUE(window.isVisible());
    ASSERT_FALSE(ui.calls.isEmpty());
    EXPECT_EQ(ui.calls.last().caption, QStringLiteral("Patvirtinkite"));
    EXPECT_EQ(ui.calls.last().text, QStringLiteral("Uždaryti neišsaugojus pakeitimų?"));

    // Answering Yes closes the window without saving, so it is no longer visible.
    ui.buttonAnswers = {ModalUi::Yes};
    window.exitAction()->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Phrasebook, LoadingOverChangesAsksFirst)
{
    // Because a change is pending, load asks before choosing a file. Answering No cancels the
    // whole load, so the queued file answer stays unused. The second load, which sets no file
    // answer, consumes it.
    ui.inputAnswers = {QStringLiteral("k1")};
    window.insertRowAction()->trigger();
    writeFile(path("in.lng"), threeEntries());
    ui.buttonAnswers = {ModalUi::No};
    ui.fileAnswers = {path("in.lng")};
    window.loadAction()->trigger();
    EXPECT_EQ(column(0), QStringList{QStringLiteral("k1")});
    EXPECT_EQ(ui.count(test::RecordingModalUi::Call::OpenFile), 0); // no file was asked for

    ui.buttonAnswers = {ModalUi::Yes};
    window.loadAction()->trigger();
    EXPECT_EQ(window.table()->rowCount(), 3);
    EXPECT_FALSE(window.isModified());
}

TEST_F(Phrasebook, DamagedFileIsReportedAndTheTableKept)
{
    load(threeEntries());
    QFile bad(path("bad.lng"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // These bytes do not form a readable language file. The error message names the file, and the
    // table loaded before stays as it was.
    bad.write(QByteArray("\x01\x00\x00\x00\x00\x01\x00\x00", 8)); // a 256-byte name
    bad.close();
    ui.fileAnswers = {path("bad.lng")};
    window.loadAction()->trigger();
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("bad.lng"))) << lastMessage().toStdString();
    EXPECT_EQ(window.table()->rowCount(), 3);
    EXPECT_EQ(window.table()->header(1), QStringLiteral("English"));
}

TEST_F(Phrasebook, EntriesAreDeletedAfterConfirmationAndTheLastOneEmptied)
{
    load(threeEntries());
    // Row 1 is Setup1. The confirmation appears as lastMessage, and answering No keeps all three
    // rows.
    window.setCurrentCell(1, 1);
    ui.buttonAnswers = {ModalUi::No};
    window.deleteRowAction()->trigger();
    EXPECT_EQ(window.table()->rowCount(), 3);
    EXPECT_EQ(lastMessage(), QStringLiteral("Ar tikrai norite istrinti"));

    ui.buttonAnswers = {ModalUi::Yes};
    window.deleteRowAction()->trigger();
    // Answering Yes removes only the current row.
    EXPECT_EQ(column(0), (QStringList{QStringLiteral("MainForm"), QStringLiteral("TMenuItem(Update1.Caption)")}));
    EXPECT_TRUE(window.isModified());

    // This loop deletes both remaining rows. The last deletion does not remove its row but empties
    // the key and the text, so one row is left, as on a new table.
    for (int i = 0; i < 2; ++i) {
        window.setCurrentCell(0, 0);
        ui.buttonAnswers = {ModalUi::Yes};
        window.deleteRowAction()->trigger();
    }
    EXPECT_EQ(window.table()->rowCount(), 1);
    EXPECT_EQ(window.table()->cell(0, 0), QString());
    EXPECT_EQ(window.table()->cell(0, 1), QString());
}

TEST_F(Phrasebook, LanguageDeletionRefusesTheKeyColumnAndTheLastLanguage)
{
    load(threeEntries());
    // With only one language, its deletion is refused before any question is asked.
    window.setCurrentCell(0, 1);
    window.deleteLanguageAction()->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("Negalima ištrinti paskutinės kalbos"));

    ui.inputAnswers = {QStringLiteral("Lietuvių")};
    window.insertLanguageAction()->trigger();
    // Deletion is refused from the key column too, even when there are two languages.
    window.setCurrentCell(0, 0);
    window.deleteLanguageAction()->trigger();
    EXPECT_EQ(window.table()->columnCount(), 3);
    EXPECT_EQ(lastMessage(), QStringLiteral("Negalima ištrinti raktų stulpelio"));

    window.setCurrentCell(0, 1);
    // The question names the language. Removing English moves Lietuvių to column 1, and every row
    // stays.
    ui.buttonAnswers = {ModalUi::Yes};
    window.deleteLanguageAction()->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("Ar tikrai norite ištrinti \"English\" kalbą?"));
    ASSERT_EQ(window.table()->columnCount(), 2);
    EXPECT_EQ(window.table()->header(1), QStringLiteral("Lietuvių"));
    EXPECT_EQ(column(0).size(), 3);
}

TEST_F(Phrasebook, TextsAreEditedInPlaceButKeysAreNot)
{
    load(threeEntries());
    // Key cells are not editable, and setData refuses them without marking a change. Text cells
    // accept edits, and an edit marks the window modified.
    EXPECT_FALSE(window.table()->flags(window.table()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(window.table()->setData(window.table()->index(0, 0), QStringLiteral("x"), Qt::EditRole));
    EXPECT_FALSE(window.isModified());
    ASSERT_TRUE(window.table()->setData(window.table()->index(0, 1), QStringLiteral("Aviarijus"), Qt::EditRole));
    EXPECT_TRUE(window.isModified());

    ui.fileAnswers = {path("edited.lng")};
    window.saveAction()->trigger();
    // The save writes the edited text into the first entry.
    EXPECT_EQ(readFile(path("edited.lng")).entries[0].texts, QStringList{QStringLiteral("Aviarijus")});
}

TEST_F(Phrasebook, TextTooLongForTheFormatIsNotSaved)
{
    load(threeEntries());
    // The error counts entries from 1, so "entry 2" is row 1. The window stays modified, and
    // in.lng keeps its old text, so the failed save leaves the file on disk unchanged.
    window.table()->setData(window.table()->index(1, 1), QString(200, QChar(0x0161)), Qt::EditRole); // 400 bytes
    ui.fileAnswers = {path("in.lng")};
    window.saveAction()->trigger();
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("entry 2"))) << lastMessage().toStdString();
    EXPECT_TRUE(window.isModified());
    EXPECT_EQ(readFile(path("in.lng")).entries[1].texts, QStringList{QStringLiteral("Settings")});
}

TEST_F(Phrasebook, NewClearsWithoutAsking)
{
    load(threeEntries());
    window.table()->setData(window.table()->index(0, 1), QStringLiteral("changed"), Qt::EditRole);
    // New throws away the edit without a question: no message is recorded, and the table returns
    // to one row and two columns.
    window.newAction()->trigger();
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(window.table()->rowCount(), 1);
    EXPECT_EQ(window.table()->columnCount(), 2);
    EXPECT_FALSE(window.isModified());
}

TEST_F(Phrasebook, DraggingALanguageHeaderMovesTheColumn)
{
    load({{QStringLiteral("A"), QStringLiteral("B")}, {{QStringLiteral("k"), {QStringLiteral("a"), QStringLiteral("b")}}}});
    QHeaderView *header = window.grid()->horizontalHeader();
    // Moving visual section 2 to position 1 reorders the model itself: B and its texts become
    // column 1. The header's mapping stays the identity, so view order and model order agree.
    header->moveSection(2, 1);
    EXPECT_EQ(window.table()->header(1), QStringLiteral("B"));
    EXPECT_EQ(window.table()->cell(0, 1), QStringLiteral("b"));
    EXPECT_EQ(header->logicalIndex(1), 1); // the view shows the model's order
    // A move to position 0 is undone, so column 0 stays the key column.
    header->moveSection(1, 0);            // the key column stays first
    EXPECT_EQ(window.table()->header(0), QStringLiteral("Raktas"));
    EXPECT_EQ(header->logicalIndex(0), 0);
}

TEST_F(Phrasebook, EverySuppliedLanguageFileSavesBackByteForByte)
{
    for (const char *name : {"Main.lng", "Lark.lng", "Plover.lng", "Stork.lng", "Osprey.lng"}) {
        SCOPED_TRACE(name);
        // Each of these files beside the binary has Lietuvių as its second language.
        const QString source = QStringLiteral(AVIARY_BIN_DIR "/Language/") + QLatin1String(name);
        ui.fileAnswers = {source};
        window.loadAction()->trigger();
        ASSERT_EQ(window.table()->header(2), QStringLiteral("Lietuvių"));
        ui.fileAnswers = {path("copy.lng")};
        window.saveAction()->trigger();
        QFile original(source), copy(path("copy.lng"));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // Loading and then saving must reproduce the file exactly, byte for byte.
        EXPECT_EQ(copy.readAll(), original.readAll());
    }
}

} // namespace
} // namespace aviary
