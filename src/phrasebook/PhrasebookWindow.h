#pragma once
// Phrasebook's one window: a language file as a table (one row per key, one
// column per language), with the commands to load, save, supplement and
// edit it. Its interface is Lithuanian. Every modal question goes through
// ModalUi, so tests can answer them.
#include "PhraseTable.h"

#include <QMainWindow>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;

namespace aviary {

class PhrasebookWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit PhrasebookWindow(QWidget *parent = nullptr);
    ~PhrasebookWindow() override;

    PhraseTable *table() const { return table_; }
    QTableView *grid() const { return grid_; }
    // The search: the text looked for, where ("Raktas": keys, "Reikšmė":
    // texts), and the buttons that find it or the next unknown text.
    QLineEdit *searchEdit() const { return searchEdit_; }
    QRadioButton *searchKeysRadio() const { return searchKeysRadio_; }
    QRadioButton *searchTextsRadio() const { return searchTextsRadio_; }
    QPushButton *findNextButton() const { return findNextButton_; }
    QPushButton *firstUnknownButton() const { return firstUnknownButton_; }
    QPushButton *nextUnknownButton() const { return nextUnknownButton_; }
    // "Meniu" (the file commands), the grid's context menu and its
    // "Kalbos funkcijos" (language columns) submenu.
    QMenu *fileMenu() const { return fileMenu_; }
    QMenu *gridMenu() const { return gridMenu_; }
    QMenu *languageMenu() const { return languageMenu_; }
    QAction *newAction() const { return newAction_; }
    QAction *loadAction() const { return loadAction_; }
    QAction *saveAction() const { return saveAction_; }
    QAction *supplementAction() const { return supplementAction_; }
    QAction *exitAction() const { return exitAction_; }
    QAction *deleteRowAction() const { return deleteRowAction_; }
    QAction *insertRowAction() const { return insertRowAction_; }
    QAction *insertLanguageAction() const { return insertLanguageAction_; }
    QAction *deleteLanguageAction() const { return deleteLanguageAction_; }

    bool isModified() const { return modified_; }

    void resetTable();
    // Load and save a language file; false (after showing why) when they fail.
    bool readTable(const QString &fileName);
    bool writeTable(const QString &fileName);

    // The current cell (row -1 when there is none) and making one current.
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);

    // The file last loaded or saved ("" for a new table).
    QString fileName() const { return fileName_; }

public slots:
    void newTable();
    void loadFile();
    void saveFile();
    void supplementFromFile();
    void deleteRow();
    void insertRow();
    void insertLanguage();
    void deleteLanguage();
    void onSearchTextChanged();
    void onSearchWhereChanged();
    void findNext();
    void findFirstUnknown();
    void findNextUnknown();
    // A double click on a language's header renames it.
    void renameLanguage(int column);

protected:
    void closeEvent(QCloseEvent *event) override; // FormCloseQuery
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolPanel();
    void buildGrid();
    void shareColumnWidths();
    void setModified(bool modified);
    void updateTitle();
    bool confirm(const QString &question);
    void inform(const QString &text);
    void showError(const QString &text);
    void search(int fromRow);
    void findUnknownFrom(int fromRow);
    void headerMoved(int logical, int oldVisual, int newVisual);
    void rememberFolder(const char *kind, const QString &fileName);
    QString folderFor(const char *kind) const;

    PhraseTable *table_ = nullptr;
    QTableView *grid_ = nullptr;
    QLineEdit *searchEdit_ = nullptr;
    QGroupBox *searchWhereGroup_ = nullptr;
    QRadioButton *searchKeysRadio_ = nullptr;
    QRadioButton *searchTextsRadio_ = nullptr;
    QPushButton *findNextButton_ = nullptr, *firstUnknownButton_ = nullptr, *nextUnknownButton_ = nullptr;
    QMenu *fileMenu_ = nullptr, *gridMenu_ = nullptr, *languageMenu_ = nullptr;
    QAction *newAction_ = nullptr, *loadAction_ = nullptr, *saveAction_ = nullptr,
            *supplementAction_ = nullptr, *exitAction_ = nullptr;
    QAction *deleteRowAction_ = nullptr, *insertRowAction_ = nullptr, *insertLanguageAction_ = nullptr, *deleteLanguageAction_ = nullptr;

    bool modified_ = false;
    bool undoingMove_ = false;
    QString fileName_;
};

} // namespace aviary
