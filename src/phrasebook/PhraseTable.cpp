/*
 * Keeps the phrase table as a header list and a list of string rows. It reports each change
 * through the matching begin/end, dataChanged or headerDataChanged calls, so an attached view
 * stays in step. Structural edits (entries, languages, moves, supplements) keep every row as long
 * as the header list and keep at least one row. Only in-place edits through setData emit edited().
 * New cells get unknownText, whose leading "?" FindUnknown looks for.
 */
#include "PhraseTable.h"

#include <QSet>

namespace aviary {

const QString PhraseTable::kKeyHeader = QStringLiteral("Raktas");

PhraseTable::PhraseTable(QObject *parent) : QAbstractTableModel(parent)
{
    reset();
}

int PhraseTable::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int PhraseTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

QString PhraseTable::cell(int row, int column) const
{
    // value() gives an empty string for a row or column out of range instead of failing.
    return rows_.value(row).value(column);
}

QString PhraseTable::header(int column) const
{
    return headers_.value(column);
}

QVariant PhraseTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return {};
    const QString text = cell(index.row(), index.column());
    // An empty cell gives no tooltip rather than an empty one.
    if (role == Qt::ToolTipRole)
        return text.isEmpty() ? QVariant() : QVariant(text);
    return text;
}

bool PhraseTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Column 0 is refused here as well as by flags(), so keys cannot change through the model.
    if (!index.isValid() || role != Qt::EditRole || index.column() == 0)
        return false;
    const QString text = value.toString();
    QString &target = rows_[index.row()][index.column()];
    // An unchanged text emits nothing and does not count as an edit.
    if (target == text)
        return false;
    target = text;
    emit dataChanged(index, index);
    emit edited();
    return true;
}

QVariant PhraseTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return header(section);
    // Rows are numbered from 1 in the vertical header.
    return section + 1;
}

Qt::ItemFlags PhraseTable::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Keys are fixed once made; texts are edited in place.
    if (index.isValid() && index.column() > 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void PhraseTable::reset()
{
    beginResetModel();
    headers_ = {kKeyHeader, QString()};
    // One row of two empty strings, matching the two headers.
    rows_ = {QStringList(2)};
    endResetModel();
}

bool PhraseTable::load(const LanguageTable &file)
{
    beginResetModel();
    headers_ = QStringList{kKeyHeader} + file.languages;
    rows_.clear();
    for (const LanguageEntry &entry : file.entries)
        rows_.append(QStringList{entry.key} + entry.texts);
    // A file with no entries still gets one empty row, as every other path keeps at least one.
    if (rows_.isEmpty())
        rows_.append(QStringList(headers_.size()));
    endResetModel();
    return true;
}

bool PhraseTable::toLanguageTable(LanguageTable *file, int *unnamedColumn) const
{
    // Column 0 holds the keys and is not checked. E.g. headers "Raktas", "EN", "" stop at column
    // 2.
    for (int column = 1; column < headers_.size(); ++column) {
        if (headers_[column].isEmpty()) {
            *unnamedColumn = column;
            return false;
        }
    }
    file->languages = headers_.mid(1);
    file->entries.clear();
    for (const QStringList &row : rows_)
        file->entries.append({row[0], row.mid(1)});
    return true;
}

int PhraseTable::addEntry(const QString &key)
{
    QStringList row{key};
    for (int column = 1; column < headers_.size(); ++column)
        row.append(unknownText(key));
    // An empty key in row 0 marks the placeholder row left by reset, load or removeEntry, so that
    // row is filled rather than kept. E.g. after reset, addEntry("Save") makes row 0 "Save",
    // "?Save?" and returns 0.
    if (rows_[0][0].isEmpty()) {
        rows_[0] = row;
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
        return 0;
    }
    const int at = rowCount();
    beginInsertRows({}, at, at);
    rows_.append(row);
    endInsertRows();
    return at;
}

void PhraseTable::removeEntry(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Removing the only row would leave none, so its cells are blanked instead and keep the row
    // length.
    if (rows_.size() == 1) {
        rows_[0] = QStringList(headers_.size());
        emit dataChanged(index(0, 0), index(0, columnCount() - 1));
        return;
    }
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

void PhraseTable::addLanguage(const QString &name)
{
    const int at = columnCount();
    beginInsertColumns({}, at, at);
    headers_.append(name);
    for (QStringList &row : rows_)
        row.append(unknownText(row[0]));
    endInsertColumns();
}

void PhraseTable::removeLanguage(int column)
{
    if (column < 1 || column >= columnCount())
        return;
    beginRemoveColumns({}, column, column);
    headers_.removeAt(column);
    for (QStringList &row : rows_)
        row.removeAt(column);
    endRemoveColumns();
}

void PhraseTable::renameLanguage(int column, const QString &name)
{
    if (column < 1 || column >= columnCount())
        return;
    headers_[column] = name;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void PhraseTable::moveLanguage(int from, int to)
{
    if (from < 1 || to < 1 || from >= columnCount() || to >= columnCount() || from == to)
        return;
    // Qt counts the destination before the move.
    beginMoveColumns({}, from, from, {}, to > from ? to + 1 : to);
    headers_.move(from, to);
    for (QStringList &row : rows_)
        row.move(from, to);
    endMoveColumns();
}

int PhraseTable::supplement(const QList<ExportRecord> &records)
{
    // Seeded with the folded key header, so a record keyed "raktas" in any case is never added.
    // Inserting each new key also skips duplicates within records.
    QSet<QString> present{kKeyHeader.toCaseFolded()};
    for (const QStringList &row : std::as_const(rows_))
        present.insert(row[0].toCaseFolded());
    int added = 0;
    for (const ExportRecord &record : records) {
        const QString folded = record.key.toCaseFolded();
        if (present.contains(folded))
            continue;
        present.insert(folded);
        // Each new row gets its own insert notification.
        const int at = rowCount();
        beginInsertRows({}, at, at);
        QStringList row{record.key};
        for (int column = 1; column < headers_.size(); ++column)
            row.append(unknownText(record.key));
        rows_.append(row);
        endInsertRows();
        ++added;
    }
    return added;
}

int PhraseTable::findPrefix(const QString &text, int from, int column, Qt::CaseSensitivity cs) const
{
    if (column < 0 || column >= columnCount())
        return -1;
    // Starts at from, clamped to 0, and never wraps. An empty text matches any cell, so it returns
    // the first row from there.
    for (int row = std::max(from, 0); row < rowCount(); ++row)
        if (rows_[row][column].startsWith(text, cs))
            return row;
    return -1;
}

int PhraseTable::FindKey(const QString &text, int from) const
{
    return findPrefix(text, from, 0, Qt::CaseInsensitive);
}

int PhraseTable::FindValue(const QString &text, int from, int column) const
{
    return findPrefix(text, from, column, Qt::CaseInsensitive);
}

int PhraseTable::FindUnknown(int from, int column) const
{
    // Any text beginning with "?" counts, whether unknownText made it or it was typed.
    return findPrefix(QStringLiteral("?"), from, column, Qt::CaseSensitive);
}

} // namespace aviary
