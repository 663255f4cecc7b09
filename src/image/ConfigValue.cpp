/*
 * Holds a configuration as values in places: a Shape maps field, table and column keys to
 * positions, and a ConfigValue keeps one optional slot per field and a row-major cell grid per
 * table, indexed by those positions. A shape built from a layout is flagged layouts_ and may be
 * shared; when a key-based setter meets an unknown key, ownShape first copies any layout or shared
 * shape, and the place methods then grow fields_, tables_ or the grids to match. Position-based
 * setters such as setCellAt expect the positions to exist, while key-based setters create them.
 * Values of different shapes are compared through their keyed form.
 */
#include "ConfigValue.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

namespace aviary {

namespace {

// Puts place `at` into `sorted` so that the keys stay in order.
void insertSorted(QVector<int> &sorted, const QVector<QString> &keys, int at)
{
    // lower_bound needs sorted to be ordered by keys already; the new place goes where its key
    // keeps that order.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), at,
                                     [&keys](int a, int b) { return keys[a] < keys[b]; });
    sorted.insert(it, at);
}

} // namespace

// ---- Shape -----------------------------------------------------------------

std::shared_ptr<const ConfigValue::Shape> ConfigValue::Shape::ofLayout(const QVector<FieldDescriptor> &fields,
                                                                       const QVector<TableDescriptor> &tables)
{
    // One place per descriptor, so that descriptor i is place i; a key a
    // layout gives twice is found at its first place.
    auto shape = std::make_shared<Shape>();
    for (const FieldDescriptor &f : fields) {
        if (!shape->fieldIndex_.contains(f.key))
            shape->fieldIndex_.insert(f.key, int(shape->fields_.size()));
        shape->fields_.append(f.key);
    }
    for (const TableDescriptor &t : tables) {
        Table table{t.key, {}, {}, {}};
        for (const FieldDescriptor &c : t.columns) {
            if (!table.columnIndex.contains(c.key))
                table.columnIndex.insert(c.key, int(table.columns.size()));
            table.columns.append(c.key);
        }
        if (!shape->tableIndex_.contains(t.key))
            shape->tableIndex_.insert(t.key, int(shape->tables_.size()));
        shape->tables_.append(table);
    }
    const auto sorted = [](const QVector<QString> &keys) {
        QVector<int> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        // stable_sort keeps equal keys in descriptor order: keys {b, a, b} give the order {1, 0,
        // 2}.
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
        return order;
    };
    shape->sortedFields_ = sorted(shape->fields_);
    QVector<QString> tableKeys;
    for (Table &t : shape->tables_) {
        t.sortedColumns = sorted(t.columns);
        tableKeys.append(t.key);
    }
    shape->sortedTables_ = sorted(tableKeys);
    // Flags the shape as a layout's, so ownShape copies it instead of changing it.
    shape->layouts_ = true;
    return shape;
}

int ConfigValue::Shape::addField(const QString &key)
{
    // A key already present returns its place, so adding the same key twice is harmless.
    if (const int at = fieldIndex(key); at >= 0)
        return at;
    const int at = int(fields_.size());
    fields_.append(key);
    fieldIndex_.insert(key, at);
    insertSorted(sortedFields_, fields_, at);
    return at;
}

int ConfigValue::Shape::addTable(const QString &key)
{
    if (const int at = tableIndex(key); at >= 0)
        return at;
    const int at = int(tables_.size());
    tables_.append(Table{key, {}, {}, {}});
    tableIndex_.insert(key, at);
    // insertSorted compares through a key vector, and tables_ holds Table objects, so the table
    // keys are gathered first.
    QVector<QString> keys;
    for (const Table &t : tables_)
        keys.append(t.key);
    insertSorted(sortedTables_, keys, at);
    return at;
}

int ConfigValue::Shape::addColumn(int table, const QString &key)
{
    Table &t = tables_[table];
    if (const int at = t.columnIndex.value(key, -1); at >= 0)
        return at;
    const int at = int(t.columns.size());
    t.columns.append(key);
    t.columnIndex.insert(key, at);
    insertSorted(t.sortedColumns, t.columns, at);
    return at;
}

// ---- places ----------------------------------------------------------------

ConfigValue::ConfigValue(std::shared_ptr<const Shape> shape) : shape_(std::move(shape))
{
    fields_.resize(shape_->fieldCount());
    tables_.resize(shape_->tableCount());
    for (int t = 0; t < tables_.size(); ++t)
        tables_[t].columns = int(shape_->table(t).columns.size());
}

// Returns a shape this value may change: an empty new one when there is none, otherwise a copy
// whenever the shape is a layout's or another holder shares it. A copy of a layout's shape keeps
// it in origin_.
ConfigValue::Shape &ConfigValue::ownShape()
{
    if (!shape_) {
        shape_ = std::make_shared<Shape>();
    } else if (shape_->layouts_ || shape_.use_count() > 1) {
        auto copy = std::make_shared<Shape>(*shape_);
        copy->layouts_ = false;
        if (shape_->layouts_)
            copy->origin_ = shape_;
        shape_ = std::move(copy);
    }
    // Made here, never a layout's, and held by this value alone.
    return const_cast<Shape &>(*shape_);
}

int ConfigValue::placeOfField(const QString &key)
{
    if (shape_)
        if (const int at = shape_->fieldIndex(key); at >= 0)
            return at;
    const int at = ownShape().addField(key);
    // The value's field slots grow to the new count; the new slot is empty.
    fields_.resize(shape_->fieldCount());
    return at;
}

int ConfigValue::placeOfTable(const QString &key)
{
    if (shape_)
        if (const int at = shape_->tableIndex(key); at >= 0)
            return at;
    const int at = ownShape().addTable(key);
    tables_.resize(shape_->tableCount());
    // The new table's grid width is set from the shape, so later cells land in the right row
    // stride.
    tables_[at].columns = int(shape_->table(at).columns.size());
    return at;
}

int ConfigValue::placeOfColumn(int table, const QString &key)
{
    if (const int at = shape_->columnIndex(table, key); at >= 0)
        return at;
    const int at = ownShape().addColumn(table, key);
    // The rows get a place for the new column.
    Table &t = tables_[table];
    const int before = t.columns;
    // Cells are row-major, so a new column moves every cell from r*before+c to r*(before+1)+c:
    // with 2 rows of 2 columns, cell (1,0) moves from 2 to 3, and the new column's cells start
    // empty.
    QVector<Slot> cells(qsizetype(t.rows) * (before + 1));
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < before; ++c)
            cells[r * (before + 1) + c] = std::move(t.cells[r * before + c]);
    t.cells = std::move(cells);
    t.columns = before + 1;
    return at;
}

void ConfigValue::resizeRows(int table, int rows)
{
    Table &t = tables_[table];
    // Any resize, even to zero rows, marks the table present, so keyed and reshaped carry it over.
    t.present = true;
    t.rows = rows;
    // The grid is row-major, so shrinking drops whole trailing rows and growing appends empty
    // ones.
    t.cells.resize(qsizetype(rows) * t.columns);
}

const ConfigValue::Slot *ConfigValue::fieldSlot(const QString &key) const
{
    const int at = shape_ ? shape_->fieldIndex(key) : -1;
    // An empty slot counts as absent, the same as an unknown key.
    return at >= 0 && fields_[at] ? &fields_[at] : nullptr;
}

void ConfigValue::setRowCountAt(int table, int rows) { resizeRows(table, rows); }

void ConfigValue::setCellAt(int table, int row, int column, FieldValue value)
{
    // A row at or past the count grows the table to row + 1 rows, the rows between getting empty
    // cells.
    if (row >= std::as_const(tables_)[table].rows)
        resizeRows(table, row + 1);
    Table &t = tables_[table];
    t.present = true;
    t.cells[qsizetype(row) * t.columns + column] = std::move(value);
}

// ---- by key ----------------------------------------------------------------

std::optional<FieldValue> ConfigValue::field(const QString &key) const
{
    const Slot *slot = fieldSlot(key);
    return slot ? *slot : std::nullopt;
}

void ConfigValue::setField(const QString &key, const FieldValue &value)
{
    // An unknown key gets a new place here, copying a layout or shared shape first.
    const int at = placeOfField(key);
    // A model's rule setting what is there already keeps the storage shared.
    if (const Slot &now = std::as_const(fields_)[at]; now && *now == value)
        return;
    setFieldAt(at, value);
}

QString ConfigValue::text(const QString &key) const
{
    const Slot *slot = fieldSlot(key);
    // A missing field, or one that is not a string, reads as an empty string; checked and index
    // below read false and -1 in the same cases.
    const QString *s = slot ? std::get_if<QString>(&**slot) : nullptr;
    return s ? *s : QString();
}

bool ConfigValue::checked(const QString &key) const
{
    const Slot *slot = fieldSlot(key);
    const bool *b = slot ? std::get_if<bool>(&**slot) : nullptr;
    return b && *b;
}

int ConfigValue::index(const QString &key) const
{
    const Slot *slot = fieldSlot(key);
    const int *i = slot ? std::get_if<int>(&**slot) : nullptr;
    return i ? *i : -1;
}

bool ConfigValue::hasTable(const QString &table) const
{
    return shape_ && hasTableAt(shape_->tableIndex(table));
}

int ConfigValue::rowCount(const QString &table) const
{
    const int at = shape_ ? shape_->tableIndex(table) : -1;
    return at >= 0 ? rowCountAt(at) : 0;
}

QVector<TableRow> ConfigValue::rows(const QString &table) const
{
    const int at = shape_ ? shape_->tableIndex(table) : -1;
    // An unknown table gives no rows rather than creating a place for it.
    if (at < 0)
        return {};
    const Shape::Table &columns = shape_->table(at);
    QVector<TableRow> rows(rowCountAt(at));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.columns.size(); ++c)
            if (const FieldValue *v = cellAt(at, r, c))
                rows[r].insert(columns.columns[c], *v);
    return rows;
}

void ConfigValue::setRows(const QString &table, const QVector<TableRow> &rows)
{
    const int at = placeOfTable(table);
    // Clearing first makes resizeRows build a grid of empty cells, so no old cell survives; each
    // column placeOfColumn adds later rebuilds the grid with the row count set here.
    tables_[at].cells.clear();
    resizeRows(at, int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (auto c = rows[r].constBegin(); c != rows[r].constEnd(); ++c)
            setCellAt(at, r, placeOfColumn(at, c.key()), c.value());
}

std::optional<FieldValue> ConfigValue::cell(const QString &table, int row, const QString &column) const
{
    const int t = shape_ ? shape_->tableIndex(table) : -1;
    const int c = t >= 0 ? shape_->columnIndex(t, column) : -1;
    // Unlike setCell, reading an unknown table or column creates nothing and gives nullopt.
    const FieldValue *v = c >= 0 ? cellAt(t, row, c) : nullptr;
    return v ? std::optional<FieldValue>(*v) : std::nullopt;
}

void ConfigValue::setCell(const QString &table, int row, const QString &column, const FieldValue &value)
{
    const int t = placeOfTable(table);
    setCellAt(t, row, placeOfColumn(t, column), value);
}

// ---- whole values ------------------------------------------------------------

ConfigValue ConfigValue::reshaped(std::shared_ptr<const Shape> shape) const
{
    // The given shape is not changed: keys it lacks are added through ownShape, which copies it
    // first. Tables that are not present are not copied, even when they have a place.
    ConfigValue to(std::move(shape));
    if (!shape_)
        return to;
    for (int f = 0; f < fields_.size(); ++f)
        if (fields_[f])
            to.setFieldAt(to.placeOfField(shape_->fieldKey(f)), *fields_[f]);
    for (int t = 0; t < tables_.size(); ++t) {
        if (!tables_[t].present)
            continue;
        const Shape::Table &from = shape_->table(t);
        const int at = to.placeOfTable(from.key);
        // Rows are set before cells, so a present table with empty cells still keeps its row
        // count.
        to.resizeRows(at, tables_[t].rows);
        for (int c = 0; c < from.columns.size(); ++c) {
            const int column = to.placeOfColumn(at, from.columns[c]);
            for (int r = 0; r < tables_[t].rows; ++r)
                if (const FieldValue *v = cellAt(t, r, c))
                    to.setCellAt(at, r, column, *v);
        }
    }
    return to;
}

ConfigValue::Keyed ConfigValue::keyed() const
{
    Keyed k;
    if (!shape_)
        return k;
    for (int f = 0; f < fields_.size(); ++f)
        if (fields_[f])
            k.fields.insert(shape_->fieldKey(f), *fields_[f]);
    // Only present tables are listed; one set to zero rows appears with an empty row list.
    for (int t = 0; t < tables_.size(); ++t)
        if (tables_[t].present)
            k.tables.insert(shape_->table(t).key, rows(shape_->table(t).key));
    return k;
}

bool ConfigValue::operator==(const ConfigValue &other) const
{
    // With the same shape, positions mean the same keys, so the slot vectors compare directly;
    // otherwise the comparison is by key and ignores positions.
    if (shape_ == other.shape_)
        return fields_ == other.fields_ && tables_ == other.tables_;
    return keyed() == other.keyed();
}

QString ConfigValue::dump() const
{
    const Keyed k = keyed();
    QStringList lines;
    for (auto it = k.fields.constBegin(); it != k.fields.constEnd(); ++it)
        lines << it.key() + QStringLiteral(" = ") + toDisplayString(it.value());
    for (auto t = k.tables.constBegin(); t != k.tables.constEnd(); ++t)
        for (int r = 0; r < t->size(); ++r)
            for (auto c = t->at(r).constBegin(); c != t->at(r).constEnd(); ++c)
                lines << QStringLiteral("%1[%2].%3 = %4").arg(t.key()).arg(r).arg(c.key(), toDisplayString(c.value()));
    // One line per field as "key = value", then one per cell as "table[row].column = value".
    return lines.join(QLatin1Char('\n'));
}

} // namespace aviary
