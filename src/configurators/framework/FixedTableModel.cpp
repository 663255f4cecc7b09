/*
 * Holds a fixed list of records, each a map from field name to value, and shows them as a Qt table
 * with one column per TableColumn. The constructor brings each given row to its columns' types and
 * editing limits and keeps a copy as the defaults; restoreDefaults puts that copy back, and
 * headerData reads it for row captions. Edits from a view go through setData, which applies a
 * field's set-text handler or the column's limits, while setValue and setRow only convert the
 * type. Translations registered per column through setHeaderData with CaptionRoles::ShownText
 * change what data and sizingTexts show, never what is held.
 */
#include "FixedTableModel.h"

#include "CaptionRoles.h"
#include "EventCode.h"

#include <QFont>

namespace aviary {

FixedTableModel::FixedTableModel(QList<TableColumn> columns, QList<QVariantMap> rows, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
    // Only fields named by a column are kept, so extra keys in a given map are dropped. A missing
    // field is converted from an invalid QVariant: 0 for Integer, false for Boolean,
    // defaultEventCode(size) for Code, and an empty string for the text kinds.
    for (const QVariantMap &given : rows) {
        QVariantMap row;
        for (const TableColumn &column : columns_)
            row.insert(column.field, normalised(column, given.value(column.field)));
        rows_.append(row);
    }
    // Taken after normalising, so restoring defaults yields values already within the editing
    // limits.
    defaults_ = rows_;
}

int FixedTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_.size(); }

int FixedTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : columns_.size(); }

// Linear search; the first column with that field wins.
int FixedTableModel::columnOf(const QString &field) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field == field)
            return c;
    return -1;
}

// Changes only the type, never the range, so a value read from an image stays whole.
QVariant FixedTableModel::converted(const TableColumn &column, const QVariant &value)
{
    switch (column.kind) {
    case TableColumn::Kind::Integer:
        return value.toInt();
    case TableColumn::Kind::Boolean:
        return value.toBool();
    case TableColumn::Kind::Code:
        return value.isValid() ? value.toString() : defaultEventCode(column.size);
    case TableColumn::Kind::Text:
    case TableColumn::Kind::PickList:
    case TableColumn::Kind::Digits:
        return value.toString();
    }
    return value;
}

QVariant FixedTableModel::normalised(const TableColumn &column, const QVariant &value) const
{
    const QVariant v = converted(column, value);
    switch (column.kind) {
    case TableColumn::Kind::Integer:
        // Clamped only when the column has a positive maximum: with maximum 255, 300 becomes 255
        // and -4 becomes 0.
        return column.maximum > 0 ? qBound(0, v.toInt(), column.maximum) : v;
    case TableColumn::Kind::Code:
    case TableColumn::Kind::Text:
    case TableColumn::Kind::PickList:
    case TableColumn::Kind::Digits:
        // Cut to size characters when size is positive: with size 4, "12345" becomes "1234".
        return column.size > 0 ? v.toString().left(column.size) : v;
    case TableColumn::Kind::Boolean:
        break;
    }
    return v;
}

QVariant FixedTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
        return {};
    const TableColumn &column = columns_[index.column()];
    const QVariant v = rows_[index.row()].value(column.field);
    // A Boolean cell has no display text: it gives a check state, the raw bool for editing, and
    // the translated on or off caption as its tooltip.
    if (column.kind == TableColumn::Kind::Boolean) {
        if (role == Qt::CheckStateRole)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return v;
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return shownText(index.column(), v.toBool() ? column.onCaption : column.offCaption);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        // One star per held character, so "680975" shows as "******". Masking comes first, so a
        // masked column never shows its suffix.
        if (column.masked)
            return QString(v.toString().size(), u'*');
        if (!column.suffix.isEmpty())
            return v.toString() + column.suffix;
        // Only string values are translated; numbers are shown as they are, and a value with a
        // suffix is shown untranslated.
        if (v.typeId() == QMetaType::QString)
            return shownText(index.column(), v.toString());
        return v;
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole:
        if (!column.suffix.isEmpty())
            return int(Qt::AlignCenter); // a value with its unit
        return {};
    case Qt::FontRole:
        if (column.kind == TableColumn::Kind::Code) {
            QFont font;
            font.setFamily(QStringLiteral("monospace"));
            font.setStyleHint(QFont::Monospace);
            return font;
        }
        return {};
    default:
        return {};
    }
}

bool FixedTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
        return false;
    const TableColumn &column = columns_[index.column()];
    if (column.readOnly)
        return false;
    QVariant stored;
    if (column.kind == TableColumn::Kind::Boolean) {
        // Compared with Qt::Checked, so a partially checked state stores false.
        if (role == Qt::CheckStateRole)
            stored = value.toInt() == Qt::Checked;
        else if (role == Qt::EditRole)
            stored = value.toBool();
        else
            return false;
    } else if (role == Qt::EditRole) {
        // The handler decides what is stored. It must call setValue itself, and setData emits
        // nothing for it.
        if (const auto handler = setTextHandlers_.find(column.field); handler != setTextHandlers_.end()) {
            (*handler)(index.row(), value.toString());
            return true;
        }
        // A Code field takes its text through eventCodeSetText at the column's size; every other
        // kind is normalised like a constructor value.
        stored = column.kind == TableColumn::Kind::Code ? QVariant(eventCodeSetText(value.toString(), column.size))
                                                        : normalised(column, value);
    } else {
        return false;
    }
    QVariant &cell = rows_[index.row()][column.field];
    // An unchanged value still reports success but emits no dataChanged, so listeners only hear of
    // real changes.
    if (cell == stored)
        return true;
    cell = stored;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags FixedTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TableColumn &column = columns_.value(index.column());
    if (!column.readOnly) {
        // A Boolean column is toggled through the check box, never through an editor.
        if (column.kind == TableColumn::Kind::Boolean)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant FixedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections are range-checked; a vertical section is just a row number.
    if (orientation == Qt::Horizontal && (section < 0 || section >= columns_.size()))
        return {};
    // Any custom role within the range from CaptionRoles::PickList to CheckCaptions, other than
    // those two, yields row captions.
    if (orientation == Qt::Horizontal && role >= CaptionRoles::PickList && role <= CaptionRoles::CheckCaptions) {
        const TableColumn &column = columns_[section];
        if (role == CaptionRoles::PickList)
            return column.kind == TableColumn::Kind::PickList && !column.itemsAreValues ? column.items : QStringList();
        if (role == CaptionRoles::CheckCaptions)
            return column.kind == TableColumn::Kind::Boolean && !column.onCaption.isEmpty()
                       ? QStringList{column.onCaption, column.offCaption}
                       : QStringList();
        QStringList captions;
        // Row captions are the column's values in the default rows, so later edits do not rename
        // rows.
        if (column.rowCaptions)
            for (const QVariantMap &row : defaults_)
                captions.append(row.value(column.field).toString());
        return captions;
    }
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return columns_[section].title;
    // Rows are numbered from 1.
    return section + 1;
}

bool FixedTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return false;
    if (role == CaptionRoles::ShownText) {
        const QStringList pair = value.toStringList();
        // The value is a pair of held text and shown text. A later pair for the same held text
        // replaces the earlier one.
        if (pair.size() != 2 || pair[0].isEmpty())
            return false;
        shownTexts_[section].insert(pair[0], pair[1]);
        emit headerDataChanged(orientation, section, section); // new widths
        // Every cell of the column may now show different text, so the whole column is refreshed.
        emit dataChanged(index(0, section), index(rows_.size() - 1, section));
        return true;
    }
    if (role != Qt::EditRole && role != Qt::DisplayRole)
        return false;
    columns_[section].title = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

QString FixedTableModel::shownText(int c, const QString &text) const
{
    const auto column = shownTexts_.constFind(c);
    // A text with no translation is shown as it is.
    return column == shownTexts_.cend() ? text : column->value(text, text);
}

QString FixedTableModel::heldText(int c, const QString &shown) const
{
    const auto column = shownTexts_.constFind(c);
    if (column == shownTexts_.cend())
        return shown;
    // Searches the shown values. If two held texts share a shown text, the one met first in hash
    // order is returned.
    for (auto it = column->cbegin(); it != column->cend(); ++it)
        if (it.value() == shown)
            return it.key();
    return shown;
}

QVariant FixedTableModel::value(int row, const QString &field) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].value(field) : QVariant();
}

void FixedTableModel::setValue(int row, const QString &field, const QVariant &value)
{
    // Ignores unknown rows and fields without complaint. It bypasses set-text handlers, so a
    // handler can call it without looping back into itself.
    const int c = columnOf(field);
    if (row < 0 || row >= rows_.size() || c < 0)
        return;
    // Shown whole: the limits of a column are those of editing a cell.
    const QVariant stored = converted(columns_[c], value);
    QVariant &cell = rows_[row][field];
    if (cell == stored)
        return;
    cell = stored;
    emit dataChanged(index(row, c), index(row, c));
}

void FixedTableModel::setRow(int r, const QVariantMap &values)
{
    // Each changed field emits its own dataChanged; keys that name no column are ignored.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setValue(r, it.key(), it.value());
}

QStringList FixedTableModel::sizingTexts(int c) const
{
    if (c < 0 || c >= columns_.size())
        return {};
    const TableColumn &column = columns_[c];
    QStringList texts;
    if (column.kind == TableColumn::Kind::Boolean)
        return texts;
    if (!column.readOnly) {
        switch (column.kind) {
        case TableColumn::Kind::Integer:
            // Returns early: a column with a positive maximum and suffix " s" yields only "9999 s"
            // for maximum 9999. Its current values and widest are not added.
            if (column.maximum > 0)
                return {QString::number(column.maximum) + column.suffix};
            break;
        case TableColumn::Kind::Code:
        case TableColumn::Kind::Digits:
            // A full-length code, such as "0000" for size 4, with nothing else added.
            return {QString(column.size, u'0')};
        case TableColumn::Kind::PickList:
            for (const QString &item : column.items)
                texts.append(shownText(c, item));
            break;
        case TableColumn::Kind::Text: // free text: as wide as what it holds
            break;
        case TableColumn::Kind::Boolean:
            break;
        }
    }
    // Read-only and free-text columns, and pick lists, size to widest plus every row's displayed
    // text.
    if (!column.widest.isEmpty())
        texts.append(column.widest);
    for (int r = 0; r < rows_.size(); ++r)
        texts.append(data(index(r, c), Qt::DisplayRole).toString());
    return texts;
}

bool FixedTableModel::toggle(const QModelIndex &index)
{
    if (!index.isValid() || index.column() >= columns_.size())
        return false;
    const TableColumn &column = columns_[index.column()];
    if (column.kind != TableColumn::Kind::Boolean || column.readOnly)
        return false;
    // Goes through setData, so the read-only rule and the dataChanged signal work as for an edit
    // from a view.
    return setData(index, !rows_[index.row()].value(column.field).toBool(), Qt::EditRole);
}

void FixedTableModel::setSetTextHandler(const QString &field, SetTextHandler handler)
{
    // Replaces any handler already set for the field. It is used only for EditRole edits of
    // non-Boolean columns.
    setTextHandlers_.insert(field, std::move(handler));
}

void FixedTableModel::setItems(const QString &field, const QStringList &items)
{
    const int c = columnOf(field);
    // Emits no signal; views pick up the new items the next time they ask through headerData or
    // sizingTexts.
    if (c >= 0)
        columns_[c].items = items;
}

void FixedTableModel::restoreDefaults()
{
    // A reset, not dataChanged, because every cell may change at once; the row count stays the
    // same.
    beginResetModel();
    rows_ = defaults_;
    endResetModel();
}

} // namespace aviary
