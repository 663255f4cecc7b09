#pragma once
// The table Phrasebook edits: column 0 holds the keys (header "Raktas"),
// columns 1..L the texts of each language (headers: the language names);
// one row per entry. Rows and columns here count from 0 over the entries
// and the columns; the header row is the horizontal header.
#include "LanguageFile.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace aviary {

class PhraseTable : public QAbstractTableModel
{
    Q_OBJECT

public:
    static const QString kKeyHeader; // "Raktas"

    explicit PhraseTable(QObject *parent = nullptr);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QString cell(int row, int column) const;
    QString header(int column) const;

    // The empty table: "Raktas", one unnamed language, one empty entry.
    void reset();
    // Replaces the table with a file's (at least one entry row). A file that
    // cannot be read leaves the table as it was.
    bool load(const LanguageTable &file);
    // The table as a language file; false with the 1-based number of the
    // first language column without a name.
    bool toLanguageTable(LanguageTable *file, int *unnamedColumn) const;

    // Appends an entry, or fills the first row when its key is empty.
    // Every language gets "?" + key + "?". Returns its row.
    int addEntry(const QString &key);
    // Removes a row; the last remaining row is emptied instead.
    void removeEntry(int row);
    // Appends a language column; every entry gets "?" + key + "?".
    void addLanguage(const QString &name);
    void removeLanguage(int column); // column >= 1
    void renameLanguage(int column, const QString &name);
    // Moves a language column to another language position.
    void moveLanguage(int from, int to);
    // Appends the keys not yet in column 0 (ignoring case, the header
    // included), each with "?" + key + "?" texts; returns how many.
    int supplement(const QList<ExportRecord> &records);

    // First row from `from` down whose cell starts with text, ignoring case;
    // -1 when none (the search never wraps).
    int FindKey(const QString &text, int from) const;
    int FindValue(const QString &text, int from, int column) const;
    // First row from `from` down whose text in column is unknown ("?...").
    int FindUnknown(int from, int column) const;

    static QString unknownText(const QString &key) { return u'?' + key + u'?'; }

signals:
    // A cell was edited in place.
    void edited();

private:
    int findPrefix(const QString &text, int from, int column, Qt::CaseSensitivity cs) const;

    QStringList headers_;     // [0] is "Raktas"
    QList<QStringList> rows_; // each as long as headers_
};

} // namespace aviary
