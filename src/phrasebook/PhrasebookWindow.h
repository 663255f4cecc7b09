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

class TMainFrm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    PhraseTable *Table = nullptr;
    QTableView *ValuesGrid = nullptr;
    QLineEdit *SearchKeyEdt = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *KeyRadio = nullptr;   // "Raktas"
    QRadioButton *ValueRadio = nullptr; // "Reikšmė"
    QPushButton *NextBtn = nullptr, *FirstUnknownBtn = nullptr, *NextUnknownBtn = nullptr;
    QMenu *Meniu1 = nullptr, *PopupMenu1 = nullptr, *Kalbosfunkcijos1 = nullptr;
    QAction *Naujas1 = nullptr, *Uzkrautikalbosfaila1 = nullptr, *Issaugotikalbosfaila1 = nullptr,
            *Papildytiiskitofailo1 = nullptr, *Iseiti1 = nullptr;
    QAction *Delete1 = nullptr, *dtinauj1 = nullptr, *dtinaujkalb1 = nullptr, *Itrintikalb1 = nullptr;

    bool Modified() const { return modified_; }

    void ResetTable();
    // Load and save a language file; false (after showing why) when they fail.
    bool ReadTable(const QString &fileName);
    bool WriteTable(const QString &fileName);

    // The current cell (row -1 when there is none) and making one current.
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);

    // The file last loaded or saved ("" for a new table).
    QString fileName() const { return fileName_; }

public slots:
    void Naujas1Click();
    void Uzkrautikalbosfaila1Click();
    void Issaugotikalbosfaila1Click();
    void Papildytiiskitofailo1Click();
    void Delete1Click();
    void dtinauj1Click();
    void dtinaujkalb1Click();
    void Itrintikalb1Click();
    void SearchKeyEdtChange();
    void RadioGroup1Click();
    void NextBtnClick();
    void FirstUnknownBtnClick();
    void NextUnknownBtnClick();
    // A double click on a language's header renames it.
    void ValuesGridHeaderDblClick(int column);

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

    bool modified_ = false;
    bool undoingMove_ = false;
    QString fileName_;
};

} // namespace aviary
