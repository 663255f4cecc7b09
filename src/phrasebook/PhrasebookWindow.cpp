/*
 * The main window of the phrase editor: menus and a context menu of actions, a search panel, and a
 * grid showing a PhraseTable. The window handles the files (reading, writing, and supplementing
 * from export files through LanguageFile) and owns the modified flag. It sets that flag after each
 * structural change it asks of the table, and through the table's edited signal after in-place
 * edits. Dialogs go through modalUi(), while window geometry and the last folder for each file
 * kind are kept in user settings. The search controls move the grid's current cell to the rows
 * that the table's find methods return.
 */
#include "PhrasebookWindow.h"

#include "DataDir.h"
#include "ModalUi.h"
#include "QtTranslation.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace aviary {

namespace {

const QString kCaption = QStringLiteral("Kalbos keitimas");
const QString kConfirmCaption = QStringLiteral("Patvirtinkite");
const QString kCloseUnsaved = QStringLiteral("Uždaryti neišsaugojus pakeitimų?");
const QString kLanguageFilter = QStringLiteral("Kalbos failai (*.lng)");
const QString kExportFilter = QStringLiteral("Programos eksportuoti failai (*.exp)");
const QString kLanguageNameCaption = QStringLiteral("Kalbos pavadinimo įvedimas");
const QString kLanguageNamePrompt = QStringLiteral("Įveskite kalbos pavadinimą");

constexpr int kColumnWidth = 130;
constexpr int kRowHeight = 16;

// User-scope settings for this program, opened afresh at each use: window geometry and the last
// folders.
QSettings preferences()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Phrasebook"));
}

// An empty shortcut is left unset.
QAction *action(QObject *parent, const char *name, const QString &text, const QKeySequence &shortcut = {})
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

} // namespace

PhrasebookWindow::PhrasebookWindow(QWidget *parent) : QMainWindow(parent)
{
    // The interface is Lithuanian: so are the file dialogs and Yes/No buttons.
    QtTranslation::use(QLocale::Lithuanian);
    setObjectName(QStringLiteral("MainFrm"));
    table_ = new PhraseTable(this);
    table_->setObjectName(QStringLiteral("Table"));
    // Actions come before the menus and the grid, which add them; the grid also pops up gridMenu_
    // from buildMenus.
    buildActions();
    buildMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    // The central widget and its layout must exist before the panel and the grid add themselves to
    // centralWidget()->layout(); the panel goes first, so it sits above the grid.
    setCentralWidget(central);
    buildToolPanel();
    buildGrid();
    statusBar()->setObjectName(QStringLiteral("StatusBar1")); // notes of the searches
    resize(760, 520);
    // Stored geometry is applied after the default size, so it wins when present.
    if (const QByteArray geometry = preferences().value(QStringLiteral("Window/Geometry")).toByteArray();
        !geometry.isEmpty())
        restoreGeometry(geometry);

    // Only in-place cell edits arrive through edited(); the window marks its other changes itself.
    connect(table_, &PhraseTable::edited, this, [this] { setModified(true); });
    // This also sets the first window title through setModified.
    resetTable(); // FormCreate
}

PhrasebookWindow::~PhrasebookWindow() = default;

void PhrasebookWindow::buildActions()
{
    newAction_ = action(this, "Naujas1", QStringLiteral("Naujas"), QKeySequence::New);
    loadAction_ = action(this, "Uzkrautikalbosfaila1", QStringLiteral("Užkrauti kalbos failą"), QKeySequence::Open);
    saveAction_ = action(this, "Issaugotikalbosfaila1", QStringLiteral("Išsaugoti kalbos failą"), QKeySequence::Save);
    supplementAction_ = action(this, "Papildytiiskitofailo1", QStringLiteral("Papildyti iš kito failo"),
                                   QKeySequence(Qt::CTRL | Qt::Key_E));
    exitAction_ = action(this, "Iseiti1", QStringLiteral("Išeiti"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets Qt place Exit where the platform puts quitting, such as the application menu
    // on macOS.
    exitAction_->setMenuRole(QAction::QuitRole);
    deleteRowAction_ = action(this, "Delete1", QStringLiteral("Ištrinti įrašą"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    insertRowAction_ = action(this, "dtinauj1", QStringLiteral("Įdėti naują"), QKeySequence(Qt::Key_Insert));
    insertLanguageAction_ = action(this, "dtinaujkalb1", QStringLiteral("Įdėti naują kalbą"));
    deleteLanguageAction_ = action(this, "Itrintikalb1", QStringLiteral("Ištrinti kalbą"));

    connect(newAction_, &QAction::triggered, this, &PhrasebookWindow::newTable);
    connect(loadAction_, &QAction::triggered, this, &PhrasebookWindow::loadFile);
    connect(saveAction_, &QAction::triggered, this, &PhrasebookWindow::saveFile);
    connect(supplementAction_, &QAction::triggered, this, &PhrasebookWindow::supplementFromFile);
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
    connect(deleteRowAction_, &QAction::triggered, this, &PhrasebookWindow::deleteRow);
    connect(insertRowAction_, &QAction::triggered, this, &PhrasebookWindow::insertRow);
    connect(insertLanguageAction_, &QAction::triggered, this, &PhrasebookWindow::insertLanguage);
    connect(deleteLanguageAction_, &QAction::triggered, this, &PhrasebookWindow::deleteLanguage);
}

void PhrasebookWindow::buildMenus()
{
    fileMenu_ = menuBar()->addMenu(QStringLiteral("Meniu"));
    fileMenu_->setObjectName(QStringLiteral("Meniu1"));
    fileMenu_->addActions({newAction_, loadAction_, saveAction_, supplementAction_});
    fileMenu_->addSeparator();
    fileMenu_->addAction(exitAction_);

    gridMenu_ = new QMenu(this);
    gridMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    gridMenu_->addActions({deleteRowAction_, insertRowAction_});
    languageMenu_ = gridMenu_->addMenu(QStringLiteral("Kalbos funkcijos"));
    languageMenu_->setObjectName(QStringLiteral("Kalbosfunkcijos1"));
    languageMenu_->addActions({insertLanguageAction_, deleteLanguageAction_});
}

void PhrasebookWindow::buildToolPanel()
{
    auto *panel = new QWidget(centralWidget());
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);

    auto *searchLabel = new QLabel(QStringLiteral("Ieškoti:"), panel);
    searchEdit_ = new QLineEdit(panel);
    searchEdit_->setObjectName(QStringLiteral("SearchKeyEdt"));
    searchEdit_->setClearButtonEnabled(true);
    searchEdit_->setMinimumWidth(200);
    searchLabel->setBuddy(searchEdit_);
    // A window-level action, so the Find shortcut reaches the search field from anywhere in the
    // window.
    auto *focusSearch = new QAction(this);
    focusSearch->setShortcut(QKeySequence::Find);
    connect(focusSearch, &QAction::triggered, this, [this] {
        searchEdit_->setFocus();
        searchEdit_->selectAll();
    });
    addAction(focusSearch);

    searchWhereGroup_ = new QGroupBox(QStringLiteral("Paieška"), panel);
    searchWhereGroup_->setObjectName(QStringLiteral("RadioGroup1"));
    auto *radios = new QHBoxLayout(searchWhereGroup_);
    searchKeysRadio_ = new QRadioButton(QStringLiteral("Raktas"), searchWhereGroup_);
    searchTextsRadio_ = new QRadioButton(QStringLiteral("Reikšmė"), searchWhereGroup_);
    // Keys are searched by default.
    searchKeysRadio_->setChecked(true);
    radios->addWidget(searchKeysRadio_);
    radios->addWidget(searchTextsRadio_);

    findNextButton_ = new QPushButton(QStringLiteral("Kitas"), panel);
    findNextButton_->setObjectName(QStringLiteral("NextBtn"));
    findNextButton_->setShortcut(QKeySequence::FindNext);
    firstUnknownButton_ = new QPushButton(QStringLiteral("Pirmas nežinomas"), panel);
    firstUnknownButton_->setObjectName(QStringLiteral("FirstUnknownBtn"));
    nextUnknownButton_ = new QPushButton(QStringLiteral("Sekantis nezinomas"), panel);
    nextUnknownButton_->setObjectName(QStringLiteral("NextUnknownBtn"));
    nextUnknownButton_->setShortcut(QKeySequence(Qt::Key_F4));
    findNextButton_->setToolTip(QStringLiteral("F3"));
    nextUnknownButton_->setToolTip(QStringLiteral("F4"));

    row->addWidget(searchLabel);
    row->addWidget(searchEdit_, 1);
    row->addWidget(searchWhereGroup_);
    row->addWidget(findNextButton_);
    row->addWidget(firstUnknownButton_);
    row->addWidget(nextUnknownButton_);
    centralWidget()->layout()->addWidget(panel);

    connect(searchEdit_, &QLineEdit::textChanged, this, &PhrasebookWindow::onSearchTextChanged);
    // Both radios emit toggled on check and on uncheck; only the one turned on searches, so each
    // switch searches once.
    connect(searchKeysRadio_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onSearchWhereChanged();
    });
    connect(searchTextsRadio_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onSearchWhereChanged();
    });
    connect(findNextButton_, &QPushButton::clicked, this, &PhrasebookWindow::findNext);
    connect(firstUnknownButton_, &QPushButton::clicked, this, &PhrasebookWindow::findFirstUnknown);
    connect(nextUnknownButton_, &QPushButton::clicked, this, &PhrasebookWindow::findNextUnknown);
}

void PhrasebookWindow::buildGrid()
{
    grid_ = new QTableView(centralWidget());
    grid_->setObjectName(QStringLiteral("ValuesGrid"));
    grid_->setModel(table_);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key press starts editing, but flags() keeps column 0 read-only.
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    grid_->setShowGrid(true);
    grid_->setWordWrap(false);
    grid_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    grid_->horizontalHeader()->setSectionsMovable(true);
    grid_->horizontalHeader()->setHighlightSections(true);
    // Rows are at least 16 px and grow with the font.
    grid_->verticalHeader()->setDefaultSectionSize(std::max(kRowHeight, fontMetrics().height() + 4));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Added to the grid as well as the popup, so their shortcuts work from the grid.
    grid_->addActions({deleteRowAction_, insertRowAction_});
    centralWidget()->layout()->addWidget(grid_);

    // The columns share the grid's width whenever the table or the window changes.
    connect(table_, &QAbstractItemModel::modelReset, this, &PhrasebookWindow::shareColumnWidths);
    connect(table_, &QAbstractItemModel::columnsInserted, this, &PhrasebookWindow::shareColumnWidths);
    connect(table_, &QAbstractItemModel::columnsRemoved, this, &PhrasebookWindow::shareColumnWidths);
    connect(table_, &QAbstractItemModel::columnsMoved, this, &PhrasebookWindow::shareColumnWidths);
    // Viewport resizes reach eventFilter, which recomputes the widths.
    grid_->viewport()->installEventFilter(this);
    // Also run once here for the initial model.
    shareColumnWidths();
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { gridMenu_->popup(grid_->viewport()->mapToGlobal(pos)); });
    // Double-clicking a header renames that language; the section is the model column.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &PhrasebookWindow::renameLanguage);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionMoved, this, &PhrasebookWindow::headerMoved);
}

void PhrasebookWindow::shareColumnWidths()
{
    // Keys are long: the key column takes two shares, each language one,
    // and no column gets narrower than the default width.
    QHeaderView *header = grid_->horizontalHeader();
    const int columns = table_->columnCount();
    const int width = grid_->viewport()->width();
    // The key column counts twice, hence columns + 1 shares. E.g. width 803 with a key and two
    // languages: 803 / 4 = 200, giving 400, 200, then 203 for the last column.
    const int share = std::max(kColumnWidth, width / (columns + 1));
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        int size = c == 0 ? 2 * share : share;
        // This only ever widens the last column. When the minimum makes the shares overflow (width
        // 300 gives 260, 130, 130), width - used is not larger and nothing shrinks.
        if (c == columns - 1 && width - used > size)
            size = width - used; // the rounding's remainder
        header->resizeSection(c, size);
        used += size;
    }
}

bool PhrasebookWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The event still goes on, so the viewport handles its resize as usual.
    if (event->type() == QEvent::Resize && watched == grid_->viewport())
        shareColumnWidths();
    return QMainWindow::eventFilter(watched, event);
}

void PhrasebookWindow::setModified(bool modified)
{
    modified_ = modified;
    updateTitle();
}

// "Kalbos keitimas", with the file's name once there is one and a mark
// while there are unsaved changes.
void PhrasebookWindow::updateTitle()
{
    const QString file = fileName_.isEmpty() ? QString() : QStringLiteral(" - ") + QFileInfo(fileName_).fileName();
    // Qt shows "[*]" as "*" while windowModified is set and hides it otherwise.
    setWindowTitle(kCaption + file + QStringLiteral("[*]"));
    setWindowModified(modified_);
}

bool PhrasebookWindow::confirm(const QString &question)
{
    // Only Yes counts; No or closing the box answers false.
    return modalUi().message(this, kConfirmCaption, question, ModalUi::Icon::Question, ModalUi::Yes | ModalUi::No)
           == ModalUi::Yes;
}

void PhrasebookWindow::inform(const QString &text)
{
    modalUi().message(this, kCaption, text, ModalUi::Icon::Information, ModalUi::Ok);
}

void PhrasebookWindow::showError(const QString &text)
{
    modalUi().message(this, kCaption, text, ModalUi::Icon::Error, ModalUi::Ok);
}

int PhrasebookWindow::currentRow() const
{
    const QModelIndex current = grid_->currentIndex();
    // Gives -1 with no current cell; callers treat it as no row, or add 1 to start at row 0.
    return current.isValid() ? current.row() : -1;
}

int PhrasebookWindow::currentColumn() const
{
    const QModelIndex current = grid_->currentIndex();
    // No current cell reads as column 0, so text and unknown searches move to column 1 and
    // deleteLanguage refuses it as the key column.
    return current.isValid() ? current.column() : 0;
}

void PhrasebookWindow::setCurrentCell(int row, int column)
{
    const QModelIndex index = table_->index(row, column);
    grid_->setCurrentIndex(index);
    // Also scrolls, so a found row far down becomes visible.
    grid_->scrollTo(index);
}

// ---- Files.

void PhrasebookWindow::resetTable()
{
    table_->reset();
    fileName_.clear();
    setModified(false);
}

bool PhrasebookWindow::readTable(const QString &fileName)
{
    LanguageTable file;
    QString error;
    if (!LanguageFile::read(fileName, &file, &error)) {
        showError(error); // the table keeps what it had
        return false;
    }
    // Reached only after a successful read, so a failed read changes nothing.
    table_->load(file);
    fileName_ = fileName;
    setModified(false);
    // The cursor starts on the first key.
    setCurrentCell(0, 0);
    return true;
}

bool PhrasebookWindow::writeTable(const QString &fileName)
{
    LanguageTable file;
    int unnamed = 0;
    // Nothing is written while a language column has no name. The number shown is the table
    // column, 1 for the first language.
    if (!table_->toLanguageTable(&file, &unnamed)) {
        inform(QStringLiteral("Iveskite kalbai pavadinima. Stulpelis: %1").arg(unnamed));
        return false;
    }
    QString error;
    if (!LanguageFile::write(fileName, file, &error)) {
        showError(error); // the file on disk is as it was
        return false;
    }
    // The saved name becomes the current file, also when saved under a new name.
    fileName_ = fileName;
    setModified(false);
    return true;
}

QString PhrasebookWindow::folderFor(const char *kind) const
{
    // Tries the remembered folder for this kind if it still exists, then the program's Language
    // folder, then the home directory.
    const QString remembered = preferences().value(QStringLiteral("Folders/") + QLatin1String(kind)).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    // Aviary's language files lie in "Language" among the programs' data.
    const QString beside = QDir(programDataDir()).filePath(QStringLiteral("Language"));
    return QFileInfo(beside).isDir() ? beside : QDir::homePath();
}

void PhrasebookWindow::rememberFolder(const char *kind, const QString &fileName)
{
    QSettings settings = preferences();
    // Kept per kind, so language and export files each open where the last file of that kind was.
    settings.setValue(QStringLiteral("Folders/") + QLatin1String(kind), QFileInfo(fileName).absolutePath());
}

void PhrasebookWindow::newTable()
{
    resetTable();
}

void PhrasebookWindow::loadFile()
{
    // Unsaved changes are confirmed before the dialog; declining keeps the table.
    if (modified_ && !confirm(kCloseUnsaved))
        return;
    const QString name =
        modalUi().openFileName(this, QStringLiteral("Užkrauti kalbos failą"), folderFor("lng"), kLanguageFilter);
    if (name.isEmpty())
        return;
    rememberFolder("lng", name);
    // Its result is not needed: readTable reports a failure itself.
    readTable(name);
}

void PhrasebookWindow::saveFile()
{
    // With a current file the dialog starts on it; otherwise it starts in the folder for language
    // files.
    const QString start = fileName_.isEmpty() ? folderFor("lng") : fileName_;
    const QString name = modalUi().saveFileName(this, QStringLiteral("Išsaugoti kalbos failą"), start,
                                                kLanguageFilter, QStringLiteral("lng"));
    if (name.isEmpty())
        return;
    rememberFolder("lng", name);
    writeTable(name);
}

void PhrasebookWindow::supplementFromFile()
{
    const QString name =
        modalUi().openFileName(this, QStringLiteral("Papildyti iš kito failo"), folderFor("exp"), kExportFilter);
    if (name.isEmpty())
        return;
    rememberFolder("exp", name);
    QList<ExportRecord> records;
    QString error;
    if (!LanguageFile::readExport(name, &records, &error)) {
        showError(error);
        return;
    }
    const int added = table_->supplement(records);
    // A supplement that adds nothing leaves the flag as it was, but the count (0) is still shown.
    if (added > 0)
        setModified(true);
    inform(QStringLiteral("Papildyta zodžių: %1").arg(added));
}

// ---- Entries and languages.

void PhrasebookWindow::insertRow()
{
    const std::optional<QString> key =
        modalUi().inputText(this, QStringLiteral("Naujo įrašo įvedimas"), QStringLiteral("Įveskite raktą"), QString());
    // Cancel and an empty key both do nothing; addEntry would treat an empty key in row 0 as the
    // placeholder.
    if (!key || key->isEmpty())
        return;
    const int row = table_->addEntry(*key);
    // addEntry returns 0 when it filled the empty first row instead of appending.
    setCurrentCell(row, std::max(currentColumn(), 0));
    setModified(true);
}

void PhrasebookWindow::deleteRow()
{
    const int row = currentRow();
    // Without a current cell there is nothing to delete; the question is asked only when there is
    // one.
    if (row < 0 || !confirm(QStringLiteral("Ar tikrai norite istrinti")))
        return;
    table_->removeEntry(row);
    setModified(true);
}

void PhrasebookWindow::insertLanguage()
{
    const std::optional<QString> name = modalUi().inputText(this, kLanguageNameCaption, kLanguageNamePrompt, QString());
    // Unlike keys, an empty name is accepted here; writeTable then refuses to save until that
    // column is named.
    if (!name)
        return;
    table_->addLanguage(*name);
    setModified(true);
}

void PhrasebookWindow::deleteLanguage()
{
    // Two columns are the keys and the last language, which must stay.
    if (table_->columnCount() <= 2) {
        inform(QStringLiteral("Negalima ištrinti paskutinės kalbos"));
        return;
    }
    const int column = currentColumn();
    // The key column can be current, so it is checked after the count.
    if (column < 1) {
        inform(QStringLiteral("Negalima ištrinti raktų stulpelio"));
        return;
    }
    if (!confirm(QStringLiteral("Ar tikrai norite ištrinti \"%1\" kalbą?").arg(table_->header(column))))
        return;
    table_->removeLanguage(column);
    setModified(true);
}

void PhrasebookWindow::renameLanguage(int column)
{
    // Double-clicking the key header does nothing.
    if (column < 1)
        return;
    const std::optional<QString> name =
        modalUi().inputText(this, kLanguageNameCaption, kLanguageNamePrompt, table_->header(column));
    // Cancelling or keeping the same name changes nothing, including the flag.
    if (!name || *name == table_->header(column))
        return;
    table_->renameLanguage(column, *name);
    setModified(true);
}

// Dragging a language's header moves the column itself, so the file is
// saved in the order shown; the key column stays first.
void PhrasebookWindow::headerMoved(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical);
    // moveSection below emits sectionMoved again; the flag makes that nested call return at once.
    if (undoingMove_)
        return;
    undoingMove_ = true;
    QHeaderView *header = grid_->horizontalHeader();
    // Visual and logical order stay equal, so visual positions serve as model columns below.
    header->moveSection(newVisual, oldVisual); // back to the model's order
    undoingMove_ = false;
    // A drag onto or from the key column is only undone. E.g. dragging the language at 3 to
    // position 1 calls moveLanguage(3, 1) and makes column 1 current.
    if (oldVisual < 1 || newVisual < 1)
        return;
    const int row = currentRow();
    table_->moveLanguage(oldVisual, newVisual);
    // The current row is kept, and the moved column becomes current.
    setCurrentCell(std::max(row, 0), newVisual);
    setModified(true);
}

// ---- Search.

void PhrasebookWindow::search(int fromRow)
{
    int row = -1;
    if (searchKeysRadio_->isChecked()) {
        // Key searches keep the current column and change only the row.
        row = table_->FindKey(searchEdit_->text(), fromRow);
        if (row >= 0)
            setCurrentCell(row, currentColumn());
        return;
    }
    int column = currentColumn();
    // Texts are searched in the current column; from the key column, the search first steps to the
    // first language.
    if (column == 0) {
        column = 1;
        setCurrentCell(std::max(currentRow(), 0), column);
    }
    row = table_->FindValue(searchEdit_->text(), fromRow, column);
    // When nothing is found, the current cell stays as it is.
    if (row >= 0)
        setCurrentCell(row, column);
}

void PhrasebookWindow::onSearchTextChanged()
{
    // Each change to the text searches again from the top, so the first match follows the typing.
    search(0);
}

void PhrasebookWindow::onSearchWhereChanged()
{
    search(0);
}

void PhrasebookWindow::findNext()
{
    // Starts at the row after the current one; with no current cell, -1 + 1 starts at row 0.
    search(currentRow() + 1);
}

void PhrasebookWindow::findUnknownFrom(int fromRow)
{
    int column = currentColumn();
    if (column == 0) {
        column = 1;
        setCurrentCell(std::max(currentRow(), 0), column);
    }
    const int row = table_->FindUnknown(fromRow, column);
    if (row >= 0) {
        setCurrentCell(row, column);
        // Clears a leftover "none found" note.
        statusBar()->clearMessage();
        return;
    }
    // A search that finds nothing says so; the current cell stays.
    constexpr int kNoteMs = 5000;
    // The note differs for a search from the top and one from a later row, and it disappears after
    // five seconds.
    statusBar()->showMessage(fromRow == 0 ? QStringLiteral("Neišverstų tekstų nėra")
                                          : QStringLiteral("Toliau neišverstų tekstų nėra"),
                             kNoteMs);
}

void PhrasebookWindow::findFirstUnknown()
{
    findUnknownFrom(0);
}

void PhrasebookWindow::findNextUnknown()
{
    findUnknownFrom(currentRow() + 1);
}

// ---- Closing.

void PhrasebookWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open with its unsaved table.
    if (modified_ && !confirm(kCloseUnsaved)) {
        event->ignore();
        return;
    }
    // Geometry is saved only when the close goes ahead; the constructor restores it.
    QSettings settings = preferences();
    settings.setValue(QStringLiteral("Window/Geometry"), saveGeometry());
    event->accept();
}

} // namespace aviary
