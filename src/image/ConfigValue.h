#pragma once
// A configuration as the window holds it: named fields (edit texts, check
// states, item indexes) and fixed-size tables of rows. Keys are the layout's
// readable names; the layout says which control shows each one.
//
// A value keeps its fields and cells in places, one per key, in the order of
// its shape. A value a layout made (defaults(), decode(), JSON read through
// it) has the layout's shape: the layout reads and writes it by descriptor
// index (fieldAt, cellAt), and a key is looked up only where one is named.
// Keys the layout does not know are kept after its own, so that its checks
// can name them. Copies share their storage until one of them is changed.
#include "TableDescriptor.h"

#include <QHash>
#include <QMap>
#include <QVector>
#include <memory>
#include <optional>

namespace aviary {

class ConfigValue
{
public:
    // The keys of a value and their places: the fields, then per table its
    // columns. A layout's shape lists its descriptors' keys in order; a value
    // given keys beyond it gets a shape of its own that extends the layout's.
    class Shape
    {
    public:
        struct Table {
            QString key;
            QVector<QString> columns;
            QHash<QString, int> columnIndex;
            QVector<int> sortedColumns; // column places in key order
        };

        static std::shared_ptr<const Shape> ofLayout(const QVector<FieldDescriptor> &fields,
                                                     const QVector<TableDescriptor> &tables);

        int fieldIndex(const QString &key) const { return fieldIndex_.value(key, -1); }
        int tableIndex(const QString &key) const { return tableIndex_.value(key, -1); }
        int columnIndex(int table, const QString &key) const { return tables_[table].columnIndex.value(key, -1); }
        int fieldCount() const { return int(fields_.size()); }
        int tableCount() const { return int(tables_.size()); }
        const QString &fieldKey(int field) const { return fields_[field]; }
        const Table &table(int table) const { return tables_[table]; }
        const QVector<int> &sortedFields() const { return sortedFields_; }
        const QVector<int> &sortedTables() const { return sortedTables_; }

        // Whether a value of this shape holds the layout shape's keys in
        // its places (it is that shape or extends it).
        bool extends(const Shape *layoutShape) const { return this == layoutShape || origin_.get() == layoutShape; }

    private:
        friend class ConfigValue;
        int addField(const QString &key);
        int addTable(const QString &key);
        int addColumn(int table, const QString &key);

        QVector<QString> fields_;
        QHash<QString, int> fieldIndex_;
        QVector<int> sortedFields_;
        QVector<Table> tables_;
        QHash<QString, int> tableIndex_;
        QVector<int> sortedTables_;
        bool layouts_ = false;                // a layout's own shape: never changed
        std::shared_ptr<const Shape> origin_; // the layout's shape this one extends
    };

    ConfigValue() = default;
    // A value of the shape with nothing set.
    explicit ConfigValue(std::shared_ptr<const Shape> shape);

    bool hasField(const QString &key) const { return fieldSlot(key) != nullptr; }
    std::optional<FieldValue> field(const QString &key) const;
    void setField(const QString &key, const FieldValue &value);

    // Typed reads; an absent field or one of another kind gives "", false or -1.
    QString text(const QString &key) const;
    bool checked(const QString &key) const;
    int index(const QString &key) const;

    bool hasTable(const QString &table) const;
    int rowCount(const QString &table) const;
    // The rows of a table, each with the cells it has.
    QVector<TableRow> rows(const QString &table) const;
    // Replaces the table's rows (the table is there afterwards, even with none).
    void setRows(const QString &table, const QVector<TableRow> &rows);
    std::optional<FieldValue> cell(const QString &table, int row, const QString &column) const;
    void setCell(const QString &table, int row, const QString &column, const FieldValue &value);

    // By place, for a value whose shape extends the caller's layout shape:
    // nullptr where nothing is set. Setting a cell beyond the rows adds rows.
    const Shape *shape() const { return shape_.get(); }
    const FieldValue *fieldAt(int field) const
    {
        const Slot &slot = fields_.at(field);
        return slot ? &*slot : nullptr;
    }
    void setFieldAt(int field, FieldValue value) { fields_[field] = std::move(value); }
    bool hasTableAt(int table) const { return table < tables_.size() && tables_.at(table).present; }
    int rowCountAt(int table) const { return table < tables_.size() ? tables_.at(table).rows : 0; }
    const FieldValue *cellAt(int table, int row, int column) const
    {
        if (table >= tables_.size())
            return nullptr;
        const Table &t = tables_.at(table);
        if (row < 0 || row >= t.rows)
            return nullptr;
        const Slot &slot = t.cells.at(qsizetype(row) * t.columns + column);
        return slot ? &*slot : nullptr;
    }
    void setCellAt(int table, int row, int column, FieldValue value);
    // The table's rows cut or grown (with rows of nothing set) to `rows`;
    // the table is there afterwards.
    void setRowCountAt(int table, int rows);

    // The same fields and cells in the places of another shape.
    ConfigValue reshaped(std::shared_ptr<const Shape> shape) const;

    // Equal when they hold the same keys with the same values.
    bool operator==(const ConfigValue &other) const;

    // One "key = value" line per field and cell, for test failures and logs.
    QString dump() const;

private:
    // The layout reads and writes whole tables in place.
    friend class Layout;

    using Slot = std::optional<FieldValue>;
    struct Table {
        bool present = false;
        int rows = 0;
        int columns = 0;     // of the table in the shape
        QVector<Slot> cells; // row by row, one place per column
        bool operator==(const Table &) const = default;
    };
    struct Keyed {
        QMap<QString, FieldValue> fields;
        QMap<QString, QVector<TableRow>> tables;
        bool operator==(const Keyed &) const = default;
    };

    const Slot *fieldSlot(const QString &key) const;
    // The shape, made this value's own before a key is added to it.
    Shape &ownShape();
    int placeOfField(const QString &key);
    int placeOfTable(const QString &key);
    int placeOfColumn(int table, const QString &key);
    void resizeRows(int table, int rows);
    Keyed keyed() const;

    std::shared_ptr<const Shape> shape_;
    QVector<Slot> fields_;  // one per field of the shape
    QVector<Table> tables_; // one per table of the shape
};

} // namespace aviary
