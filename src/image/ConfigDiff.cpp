/*
 * Compares two configurations of one layout and lists what differs. Each side is normalized, and
 * every stored field and table cell is compared with absent values replaced by their defaults.
 * Each difference gets a key, a caption and JSON values. Field captions are made unique across the
 * layout, while cells use their column caption plus table and row. The list can be turned into
 * readable text or an indented JSON document.
 */
#include "ConfigDiff.h"

#include "ConfigJson.h"
#include "ProgramText.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace aviary {

namespace {

const ProgramText kCellWhere("DifferenceCellWhere", "%1 row %2: %3");
const ProgramText kChecked("ValueChecked", "checked");
const ProgramText kUnchecked("ValueUnchecked", "unchecked");
const ProgramText kEmpty("ValueEmpty", "(empty)");
const ProgramText kNone("ValueNone", "(none)");

QString captionOf(const FieldDescriptor &spec)
{
    // " Remote IP 1: " becomes "Remote IP 1"; a label that is blank after trimming falls back to
    // the field's key.
    QString caption = spec.label.trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    caption = caption.trimmed();
    return caption.isEmpty() ? spec.key : caption;
}

// Captions of the layout's fields; boxes that share one caption (the four
// octets of an address) are told apart by their place: "Remote IP 1 [2]".
QHash<QString, QString> fieldCaptions(const Layout &layout)
{
    // The first pass counts each caption; the second numbers, in layout order, only captions seen
    // more than once. Four "Remote IP 1:" boxes become "Remote IP 1 [1]" to "[4]", and a unique
    // caption stays bare.
    QHash<QString, int> count;
    for (const FieldDescriptor &f : layout.fields())
        ++count[captionOf(f)];
    QHash<QString, int> seen;
    QHash<QString, QString> captions;
    for (const FieldDescriptor &f : layout.fields()) {
        const QString caption = captionOf(f);
        captions.insert(f.key, count.value(caption) > 1 ? QStringLiteral("%1 [%2]").arg(caption).arg(++seen[caption])
                                                         : caption);
    }
    return captions;
}

} // namespace

QString ConfigDifference::where() const
{
    if (table.isEmpty())
        return caption;
    // Rows are shown from 1, so row 2 of "inputs" reads "inputs row 3: Alarm Code".
    return kCellWhere.arg(table).arg(row + 1).arg(caption);
}

QString ConfigDifference::valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool() ? kChecked.text() : kUnchecked.text();
    case QJsonValue::Double: return QString::number(value.toInteger());
    case QJsonValue::String: return value.toString().isEmpty() ? kEmpty.text() : value.toString();
    // A null, array, object or undefined value reads "(none)".
    default: return kNone;
    }
}

QVector<ConfigDifference> configDifferences(const Layout &layout, const ConfigValue &a, const ConfigValue &b)
{
    // Both sides are normalized first, so values the model's rules store identically do not show
    // as differences.
    const ConfigValue left = layout.normalized(a);
    const ConfigValue right = layout.normalized(b);
    const QHash<QString, QString> captions = fieldCaptions(layout);
    QVector<ConfigDifference> out;
    const auto compare = [&out, &captions](const FieldDescriptor &spec, const std::optional<FieldValue> &x,
                                const std::optional<FieldValue> &y, ConfigDifference where) {
        // An absent value takes the form default, so a value missing on one side and the default
        // on the other compare equal.
        const FieldValue vx = x.value_or(spec.defaultValue);
        const FieldValue vy = y.value_or(spec.defaultValue);
        if (vx == vy)
            return;
        where.control = spec.control;
        where.caption = where.table.isEmpty() ? captions.value(spec.key) : captionOf(spec);
        where.a = ConfigJson::toJsonValue(spec, vx);
        where.b = ConfigJson::toJsonValue(spec, vy);
        out.append(where);
    };
    for (const FieldDescriptor &f : layout.fields())
        if (f.stored())
            compare(f, left.field(f.key), right.field(f.key), ConfigDifference{f.key});
    for (const TableDescriptor &t : layout.tables()) {
        for (int r = 0; r < t.rowCount; ++r) {
            const TableRow defaults = t.defaultRows.value(r);
            for (const FieldDescriptor &c : t.columns) {
                if (!c.stored())
                    continue;
                // A cell is looked up in the value itself, then in the table's default row;
                // failing both, compare falls back to the column's form default.
                const auto cellOr = [&](const ConfigValue &v) -> std::optional<FieldValue> {
                    if (auto cell = v.cell(t.key, r, c.key))
                        return cell;
                    if (defaults.contains(c.key))
                        return defaults.value(c.key);
                    return std::nullopt;
                };
                ConfigDifference where;
                where.key = QStringLiteral("%1[%2].%3").arg(t.key).arg(r).arg(c.key);
                where.table = t.key;
                where.row = r;
                compare(c, cellOr(left), cellOr(right), where);
            }
        }
    }
    return out;
}

QVector<ConfigDifference> imageDifferences(const Layout &layout, const QByteArray &a, const QByteArray &b)
{
    // Decoded by the layout: these are plain images, not scrambled files.
    return configDifferences(layout, layout.decode(a), layout.decode(b));
}

QByteArray differencesJson(const Layout &layout, const QVector<ConfigDifference> &differences)
{
    QJsonArray list;
    for (const ConfigDifference &d : differences) {
        QJsonObject row{{QStringLiteral("key"), d.key}, {QStringLiteral("caption"), d.caption}};
        if (!d.table.isEmpty()) {
            row.insert(QStringLiteral("table"), d.table);
            row.insert(QStringLiteral("row"), d.row);
        }
        // page is written only when set; nothing here sets it.
        if (!d.page.isEmpty())
            row.insert(QStringLiteral("page"), d.page);
        row.insert(QStringLiteral("a"), d.a);
        row.insert(QStringLiteral("b"), d.b);
        list.append(row);
    }
    // The root holds the model id and the list in order.
    const QJsonObject root{{QStringLiteral("model"), modelId(layout.model())}, {QStringLiteral("differences"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace aviary
