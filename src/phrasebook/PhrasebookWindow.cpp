#include "TMainFrm.h"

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

QSettings preferences()
{
    return QSettings(QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Phrasebook"));
}

QAction *action(QObject *parent, const char *name, const QString &text, const QKeySequence &shortcut = {})
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

} // namespace

TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent)
{
    // The interface is Lithuanian: so are the file dialogs and Yes/No buttons.
    QtTranslation::use(QLocale::Lithuanian);
    setObjectName(QStringLiteral("MainFrm"));
    Table = new PhraseTable(this);
    Table->setObjectName(QStringLiteral("Table"));
    buildActions();
    buildMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    setCentralWidget(central);
    buildToolPanel();
    buildGrid();
    statusBar()->setObjectName(QStringLiteral("StatusBar1")); // notes of the searches
    resize(760, 520);
    if (const QByteArray geometry = preferences().value(QStringLiteral("Window/Geometry")).toByteArray();
        !geometry.isEmpty())
        restoreGeometry(geometry);

    connect(Table, &PhraseTable::edited, this, [this] { setModified(true); });
    ResetTable(); // FormCreate
}

TMainFrm::~TMainFrm() = default;

void TMainFrm::buildActions()
{
    Naujas1 = action(this, "Naujas1", QStringLiteral("Naujas"), QKeySequence::New);
    Uzkrautikalbosfaila1 = action(this, "Uzkrautikalbosfaila1", QStringLiteral("Užkrauti kalbos failą"), QKeySequence::Open);
    Issaugotikalbosfaila1 = action(this, "Issaugotikalbosfaila1", QStringLiteral("Išsaugoti kalbos failą"), QKeySequence::Save);
    Papildytiiskitofailo1 = action(this, "Papildytiiskitofailo1", QStringLiteral("Papildyti iš kito failo"),
                                   QKeySequence(Qt::CTRL | Qt::Key_E));
    Iseiti1 = action(this, "Iseiti1", QStringLiteral("Išeiti"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    Iseiti1->setMenuRole(QAction::QuitRole);
    Delete1 = action(this, "Delete1", QStringLiteral("Ištrinti įrašą"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    dtinauj1 = action(this, "dtinauj1", QStringLiteral("Įdėti naują"), QKeySequence(Qt::Key_Insert));
    dtinaujkalb1 = action(this, "dtinaujkalb1", QStringLiteral("Įdėti naują kalbą"));
    Itrintikalb1 = action(this, "Itrintikalb1", QStringLiteral("Ištrinti kalbą"));

    connect(Naujas1, &QAction::triggered, this, &TMainFrm::Naujas1Click);
    connect(Uzkrautikalbosfaila1, &QAction::triggered, this, &TMainFrm::Uzkrautikalbosfaila1Click);
    connect(Issaugotikalbosfaila1, &QAction::triggered, this, &TMainFrm::Issaugotikalbosfaila1Click);
    connect(Papildytiiskitofailo1, &QAction::triggered, this, &TMainFrm::Papildytiiskitofailo1Click);
    connect(Iseiti1, &QAction::triggered, this, &QWidget::close);
    connect(Delete1, &QAction::triggered, this, &TMainFrm::Delete1Click);
    connect(dtinauj1, &QAction::triggered, this, &TMainFrm::dtinauj1Click);
    connect(dtinaujkalb1, &QAction::triggered, this, &TMainFrm::dtinaujkalb1Click);
    connect(Itrintikalb1, &QAction::triggered, this, &TMainFrm::Itrintikalb1Click);
}

void TMainFrm::buildMenus()
{
    Meniu1 = menuBar()->addMenu(QStringLiteral("Meniu"));
    Meniu1->setObjectName(QStringLiteral("Meniu1"));
    Meniu1->addActions({Naujas1, Uzkrautikalbosfaila1, Issaugotikalbosfaila1, Papildytiiskitofailo1});
    Meniu1->addSeparator();
    Meniu1->addAction(Iseiti1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({Delete1, dtinauj1});
    Kalbosfunkcijos1 = PopupMenu1->addMenu(QStringLiteral("Kalbos funkcijos"));
    Kalbosfunkcijos1->setObjectName(QStringLiteral("Kalbosfunkcijos1"));
    Kalbosfunkcijos1->addActions({dtinaujkalb1, Itrintikalb1});
}

void TMainFrm::buildToolPanel()
{
    auto *panel = new QWidget(centralWidget());
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);

    auto *searchLabel = new QLabel(QStringLiteral("Ieškoti:"), panel);
    SearchKeyEdt = new QLineEdit(panel);
    SearchKeyEdt->setObjectName(QStringLiteral("SearchKeyEdt"));
    SearchKeyEdt->setClearButtonEnabled(true);
    SearchKeyEdt->setMinimumWidth(200);
    searchLabel->setBuddy(SearchKeyEdt);
    auto *focusSearch = new QAction(this);
    focusSearch->setShortcut(QKeySequence::Find);
    connect(focusSearch, &QAction::triggered, this, [this] {
        SearchKeyEdt->setFocus();
        SearchKeyEdt->selectAll();
    });
    addAction(focusSearch);

    RadioGroup1 = new QGroupBox(QStringLiteral("Paieška"), panel);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *radios = new QHBoxLayout(RadioGroup1);
    KeyRadio = new QRadioButton(QStringLiteral("Raktas"), RadioGroup1);
    ValueRadio = new QRadioButton(QStringLiteral("Reikšmė"), RadioGroup1);
    KeyRadio->setChecked(true);
    radios->addWidget(KeyRadio);
    radios->addWidget(ValueRadio);

    NextBtn = new QPushButton(QStringLiteral("Kitas"), panel);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    NextBtn->setShortcut(QKeySequence::FindNext);
    FirstUnknownBtn = new QPushButton(QStringLiteral("Pirmas nežinomas"), panel);
    FirstUnknownBtn->setObjectName(QStringLiteral("FirstUnknownBtn"));
    NextUnknownBtn = new QPushButton(QStringLiteral("Sekantis nezinomas"), panel);
    NextUnknownBtn->setObjectName(QStringLiteral("NextUnknownBtn"));
    NextUnknownBtn->setShortcut(QKeySequence(Qt::Key_F4));
    NextBtn->setToolTip(QStringLiteral("F3"));
    NextUnknownBtn->setToolTip(QStringLiteral("F4"));

    row->addWidget(searchLabel);
    row->addWidget(SearchKeyEdt, 1);
    row->addWidget(RadioGroup1);
    row->addWidget(NextBtn);
    row->addWidget(FirstUnknownBtn);
    row->addWidget(NextUnknownBtn);
    centralWidget()->layout()->addWidget(panel);

    connect(SearchKeyEdt, &QLineEdit::textChanged, this, &TMainFrm::SearchKeyEdtChange);
    connect(KeyRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioGroup1Click();
    });
    connect(ValueRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioGroup1Click();
    });
    connect(NextBtn, &QPushButton::clicked, this, &TMainFrm::NextBtnClick);
    connect(FirstUnknownBtn, &QPushButton::clicked, this, &TMainFrm::FirstUnknownBtnClick);
    connect(NextUnknownBtn, &QPushButton::clicked, this, &TMainFrm::NextUnknownBtnClick);
}

void TMainFrm::buildGrid()
{
    ValuesGrid = new QTableView(centralWidget());
    ValuesGrid->setObjectName(QStringLiteral("ValuesGrid"));
    ValuesGrid->setModel(Table);
    ValuesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ValuesGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    ValuesGrid->setShowGrid(true);
    ValuesGrid->setWordWrap(false);
    ValuesGrid->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    ValuesGrid->horizontalHeader()->setSectionsMovable(true);
    ValuesGrid->horizontalHeader()->setHighlightSections(true);
    ValuesGrid->verticalHeader()->setDefaultSectionSize(std::max(kRowHeight, fontMetrics().height() + 4));
    ValuesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    ValuesGrid->addActions({Delete1, dtinauj1});
    centralWidget()->layout()->addWidget(ValuesGrid);

    // The columns share the grid's width whenever the table or the window changes.
    connect(Table, &QAbstractItemModel::modelReset, this, &TMainFrm::shareColumnWidths);
    connect(Table, &QAbstractItemModel::columnsInserted, this, &TMainFrm::shareColumnWidths);
    connect(Table, &QAbstractItemModel::columnsRemoved, this, &TMainFrm::shareColumnWidths);
    connect(Table, &QAbstractItemModel::columnsMoved, this, &TMainFrm::shareColumnWidths);
    ValuesGrid->viewport()->installEventFilter(this);
    shareColumnWidths();
    connect(ValuesGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(ValuesGrid->viewport()->mapToGlobal(pos)); });
    connect(ValuesGrid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &TMainFrm::ValuesGridHeaderDblClick);
    connect(ValuesGrid->horizontalHeader(), &QHeaderView::sectionMoved, this, &TMainFrm::headerMoved);
}

void TMainFrm::shareColumnWidths()
{
    // Keys are long: the key column takes two shares, each language one,
    // and no column gets narrower than the default width.
    QHeaderView *header = ValuesGrid->horizontalHeader();
    const int columns = Table->columnCount();
    const int width = ValuesGrid->viewport()->width();
    const int share = std::max(kColumnWidth, width / (columns + 1));
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        int size = c == 0 ? 2 * share : share;
        if (c == columns - 1 && width - used > size)
            size = width - used; // the rounding's remainder
        header->resizeSection(c, size);
        used += size;
    }
}

bool TMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == ValuesGrid->viewport())
        shareColumnWidths();
    return QMainWindow::eventFilter(watched, event);
}

void TMainFrm::setModified(bool modified)
{
    modified_ = modified;
    updateTitle();
}

// "Kalbos keitimas", with the file's name once there is one and a mark
// while there are unsaved changes.
void TMainFrm::updateTitle()
{
    const QString file = fileName_.isEmpty() ? QString() : QStringLiteral(" - ") + QFileInfo(fileName_).fileName();
    setWindowTitle(kCaption + file + QStringLiteral("[*]"));
    setWindowModified(modified_);
}

bool TMainFrm::confirm(const QString &question)
{
    return modalUi().message(this, kConfirmCaption, question, ModalUi::Icon::Question, ModalUi::Yes | ModalUi::No)
           == ModalUi::Yes;
}

void TMainFrm::inform(const QString &text)
{
    modalUi().message(this, kCaption, text, ModalUi::Icon::Information, ModalUi::Ok);
}

void TMainFrm::showError(const QString &text)
{
    modalUi().message(this, kCaption, text, ModalUi::Icon::Error, ModalUi::Ok);
}

int TMainFrm::currentRow() const
{
    const QModelIndex current = ValuesGrid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TMainFrm::currentColumn() const
{
    const QModelIndex current = ValuesGrid->currentIndex();
    return current.isValid() ? current.column() : 0;
}

void TMainFrm::setCurrentCell(int row, int column)
{
    const QModelIndex index = Table->index(row, column);
    ValuesGrid->setCurrentIndex(index);
    ValuesGrid->scrollTo(index);
}

// ---- Files.

void TMainFrm::ResetTable()
{
    Table->reset();
    fileName_.clear();
    setModified(false);
}

bool TMainFrm::ReadTable(const QString &fileName)
{
    LanguageTable file;
    QString error;
    if (!LanguageFile::read(fileName, &file, &error)) {
        showError(error); // the table keeps what it had
        return false;
    }
    Table->load(file);
    fileName_ = fileName;
    setModified(false);
    setCurrentCell(0, 0);
    return true;
}

bool TMainFrm::WriteTable(const QString &fileName)
{
    LanguageTable file;
    int unnamed = 0;
    if (!Table->toLanguageTable(&file, &unnamed)) {
        inform(QStringLiteral("Iveskite kalbai pavadinima. Stulpelis: %1").arg(unnamed));
        return false;
    }
    QString error;
    if (!LanguageFile::write(fileName, file, &error)) {
        showError(error); // the file on disk is as it was
        return false;
    }
    fileName_ = fileName;
    setModified(false);
    return true;
}

QString TMainFrm::folderFor(const char *kind) const
{
    const QString remembered = preferences().value(QStringLiteral("Folders/") + QLatin1String(kind)).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    // Aviary's language files lie in "Language" among the programs' data.
    const QString beside = QDir(programDataDir()).filePath(QStringLiteral("Language"));
    return QFileInfo(beside).isDir() ? beside : QDir::homePath();
}

void TMainFrm::rememberFolder(const char *kind, const QString &fileName)
{
    QSettings settings = preferences();
    settings.setValue(QStringLiteral("Folders/") + QLatin1String(kind), QFileInfo(fileName).absolutePath());
}

void TMainFrm::Naujas1Click()
{
    ResetTable();
}

void TMainFrm::Uzkrautikalbosfaila1Click()
{
    if (modified_ && !confirm(kCloseUnsaved))
        return;
    const QString name =
        modalUi().openFileName(this, QStringLiteral("Užkrauti kalbos failą"), folderFor("lng"), kLanguageFilter);
    if (name.isEmpty())
        return;
    rememberFolder("lng", name);
    ReadTable(name);
}

void TMainFrm::Issaugotikalbosfaila1Click()
{
    const QString start = fileName_.isEmpty() ? folderFor("lng") : fileName_;
    const QString name = modalUi().saveFileName(this, QStringLiteral("Išsaugoti kalbos failą"), start,
                                                kLanguageFilter, QStringLiteral("lng"));
    if (name.isEmpty())
        return;
    rememberFolder("lng", name);
    WriteTable(name);
}

void TMainFrm::Papildytiiskitofailo1Click()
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
    const int added = Table->supplement(records);
    if (added > 0)
        setModified(true);
    inform(QStringLiteral("Papildyta zodžių: %1").arg(added));
}

// ---- Entries and languages.

void TMainFrm::dtinauj1Click()
{
    const std::optional<QString> key =
        modalUi().inputText(this, QStringLiteral("Naujo įrašo įvedimas"), QStringLiteral("Įveskite raktą"), QString());
    if (!key || key->isEmpty())
        return;
    const int row = Table->addEntry(*key);
    setCurrentCell(row, std::max(currentColumn(), 0));
    setModified(true);
}

void TMainFrm::Delete1Click()
{
    const int row = currentRow();
    if (row < 0 || !confirm(QStringLiteral("Ar tikrai norite istrinti")))
        return;
    Table->removeEntry(row);
    setModified(true);
}

void TMainFrm::dtinaujkalb1Click()
{
    const std::optional<QString> name = modalUi().inputText(this, kLanguageNameCaption, kLanguageNamePrompt, QString());
    if (!name)
        return;
    Table->addLanguage(*name);
    setModified(true);
}

void TMainFrm::Itrintikalb1Click()
{
    if (Table->columnCount() <= 2) {
        inform(QStringLiteral("Negalima ištrinti paskutinės kalbos"));
        return;
    }
    const int column = currentColumn();
    if (column < 1) {
        inform(QStringLiteral("Negalima ištrinti raktų stulpelio"));
        return;
    }
    if (!confirm(QStringLiteral("Ar tikrai norite ištrinti \"%1\" kalbą?").arg(Table->header(column))))
        return;
    Table->removeLanguage(column);
    setModified(true);
}

void TMainFrm::ValuesGridHeaderDblClick(int column)
{
    if (column < 1)
        return;
    const std::optional<QString> name =
        modalUi().inputText(this, kLanguageNameCaption, kLanguageNamePrompt, Table->header(column));
    if (!name || *name == Table->header(column))
        return;
    Table->renameLanguage(column, *name);
    setModified(true);
}

// Dragging a language's header moves the column itself, so the file is
// saved in the order shown; the key column stays first.
void TMainFrm::headerMoved(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical);
    if (undoingMove_)
        return;
    undoingMove_ = true;
    QHeaderView *header = ValuesGrid->horizontalHeader();
    header->moveSection(newVisual, oldVisual); // back to the model's order
    undoingMove_ = false;
    if (oldVisual < 1 || newVisual < 1)
        return;
    const int row = currentRow();
    Table->moveLanguage(oldVisual, newVisual);
    setCurrentCell(std::max(row, 0), newVisual);
    setModified(true);
}

// ---- Search.

void TMainFrm::search(int fromRow)
{
    int row = -1;
    if (KeyRadio->isChecked()) {
        row = Table->FindKey(SearchKeyEdt->text(), fromRow);
        if (row >= 0)
            setCurrentCell(row, currentColumn());
        return;
    }
    int column = currentColumn();
    if (column == 0) {
        column = 1;
        setCurrentCell(std::max(currentRow(), 0), column);
    }
    row = Table->FindValue(SearchKeyEdt->text(), fromRow, column);
    if (row >= 0)
        setCurrentCell(row, column);
}

void TMainFrm::SearchKeyEdtChange()
{
    search(0);
}

void TMainFrm::RadioGroup1Click()
{
    search(0);
}

void TMainFrm::NextBtnClick()
{
    search(currentRow() + 1);
}

void TMainFrm::findUnknownFrom(int fromRow)
{
    int column = currentColumn();
    if (column == 0) {
        column = 1;
        setCurrentCell(std::max(currentRow(), 0), column);
    }
    const int row = Table->FindUnknown(fromRow, column);
    if (row >= 0) {
        setCurrentCell(row, column);
        statusBar()->clearMessage();
        return;
    }
    // A search that finds nothing says so; the current cell stays.
    constexpr int kNoteMs = 5000;
    statusBar()->showMessage(fromRow == 0 ? QStringLiteral("Neišverstų tekstų nėra")
                                          : QStringLiteral("Toliau neišverstų tekstų nėra"),
                             kNoteMs);
}

void TMainFrm::FirstUnknownBtnClick()
{
    findUnknownFrom(0);
}

void TMainFrm::NextUnknownBtnClick()
{
    findUnknownFrom(currentRow() + 1);
}

// ---- Closing.

void TMainFrm::closeEvent(QCloseEvent *event)
{
    if (modified_ && !confirm(kCloseUnsaved)) {
        event->ignore();
        return;
    }
    QSettings settings = preferences();
    settings.setValue(QStringLiteral("Window/Geometry"), saveGeometry());
    event->accept();
}

} // namespace aviary
