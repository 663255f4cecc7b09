#pragma once
// A configuration as the window holds it: named fields (edit texts, check
// states, item indexes) and fixed-size tables of rows. Keys are the layout's
// readable names; the layout says which control shows each one.
#include "TableDescriptor.h"

#include <QMap>
#include <QVector>
#include <optional>

namespace aviary {

class ConfigValue
{
public:
    bool hasField(const QString &key) const { return fields_.contains(key); }
    std::optional<FieldValue> field(const QString &key) const;
    void setField(const QString &key, const FieldValue &value) { fields_.insert(key, value); }

    // Typed reads; an absent field or one of another kind gives "", false or -1.
    QString text(const QString &key) const;
    bool checked(const QString &key) const;
    int index(const QString &key) const;

    bool hasTable(const QString &table) const { return tables_.contains(table); }
    QVector<TableRow> rows(const QString &table) const { return tables_.value(table); }
    QVector<TableRow> &rows(const QString &table) { return tables_[table]; }
    std::optional<FieldValue> cell(const QString &table, int row, const QString &column) const;
    void setCell(const QString &table, int row, const QString &column, const FieldValue &value);

    const QMap<QString, FieldValue> &fields() const { return fields_; }
    const QMap<QString, QVector<TableRow>> &tables() const { return tables_; }

    bool operator==(const ConfigValue &other) const = default;

    // One "key = value" line per field and cell, for test failures and logs.
    QString dump() const;

private:
    QMap<QString, FieldValue> fields_;
    QMap<QString, QVector<TableRow>> tables_;
};

} // namespace aviary
