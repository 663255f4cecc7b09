#include "ConfigValue.h"

#include <QStringList>

namespace aviary {

std::optional<FieldValue> ConfigValue::field(const QString &key) const
{
    const auto it = fields_.constFind(key);
    if (it == fields_.constEnd())
        return std::nullopt;
    return *it;
}

QString ConfigValue::text(const QString &key) const
{
    const auto v = field(key);
    const QString *s = v ? std::get_if<QString>(&*v) : nullptr;
    return s ? *s : QString();
}

bool ConfigValue::checked(const QString &key) const
{
    const auto v = field(key);
    const bool *b = v ? std::get_if<bool>(&*v) : nullptr;
    return b && *b;
}

int ConfigValue::index(const QString &key) const
{
    const auto v = field(key);
    const int *i = v ? std::get_if<int>(&*v) : nullptr;
    return i ? *i : -1;
}

std::optional<FieldValue> ConfigValue::cell(const QString &table, int row, const QString &column) const
{
    const auto t = tables_.constFind(table);
    if (t == tables_.constEnd() || row < 0 || row >= t->size())
        return std::nullopt;
    const auto c = t->at(row).constFind(column);
    if (c == t->at(row).constEnd())
        return std::nullopt;
    return *c;
}

void ConfigValue::setCell(const QString &table, int row, const QString &column, const FieldValue &value)
{
    QVector<TableRow> &t = tables_[table];
    if (row >= t.size())
        t.resize(row + 1);
    t[row].insert(column, value);
}

QString ConfigValue::dump() const
{
    QStringList lines;
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it)
        lines << it.key() + QStringLiteral(" = ") + toDisplayString(it.value());
    for (auto t = tables_.constBegin(); t != tables_.constEnd(); ++t)
        for (int r = 0; r < t->size(); ++r)
            for (auto c = t->at(r).constBegin(); c != t->at(r).constEnd(); ++c)
                lines << QStringLiteral("%1[%2].%3 = %4").arg(t.key()).arg(r).arg(c.key(), toDisplayString(c.value()));
    return lines.join(QLatin1Char('\n'));
}

} // namespace aviary
