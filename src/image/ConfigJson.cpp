#include "ConfigJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace aviary {

namespace {

// JSON text of one scalar, as QJsonDocument writes it.
QByteArray scalarText(const QJsonValue &v)
{
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray quoted(const QString &key) { return scalarText(QJsonValue(key)); }

QByteArray rowText(const QVector<QPair<QString, QJsonValue>> &members)
{
    QByteArray out = "{";
    for (int i = 0; i < members.size(); ++i)
        out += (i ? ", " : "") + quoted(members[i].first) + ": " + scalarText(members[i].second);
    return out + "}";
}

bool isDecimalEncoding(Encoding e) { return e == Encoding::Decimal || e == Encoding::DecimalBE; }

std::optional<int> wholeNumber(const QJsonValue &json)
{
    if (!json.isDouble())
        return std::nullopt;
    const double d = json.toDouble();
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

QString jsonTypeName(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

} // namespace

QJsonValue ConfigJson::toJsonValue(const FieldDescriptor &spec, const FieldValue &value)
{
    if (const bool *b = std::get_if<bool>(&value))
        return *b;
    if (const int *i = std::get_if<int>(&value)) {
        if (spec.encoding == Encoding::ItemCode) {
            const int item = spec.itemOfCode(*i);
            return item >= 0 ? QJsonValue(spec.items[item]) : QJsonValue(*i);
        }
        if (spec.kind != ValueKind::Index)
            return *i;
        if (*i < 0)
            return QJsonValue::Null;
        return *i < spec.items.size() ? QJsonValue(spec.items[*i]) : QJsonValue(*i);
    }
    return std::get<QString>(value);
}

std::optional<FieldValue> ConfigJson::fromJsonValue(const FieldDescriptor &spec, const QJsonValue &json, QString *error)
{
    switch (spec.kind) {
    case ValueKind::Check:
        if (json.isBool())
            return FieldValue(json.toBool());
        *error = QStringLiteral("must be true or false, not %1").arg(jsonTypeName(json));
        return std::nullopt;
    case ValueKind::Index: {
        if (json.isNull())
            return FieldValue(-1);
        if (const auto n = wholeNumber(json))
            return FieldValue(*n);
        if (json.isString()) {
            for (int i = 0; i < spec.items.size(); ++i)
                if (spec.items[i].compare(json.toString(), Qt::CaseInsensitive) == 0)
                    return FieldValue(i);
            *error = QStringLiteral("\"%1\" is not one of \"%2\"").arg(json.toString(), spec.items.join(QStringLiteral("\", \"")));
            return std::nullopt;
        }
        *error = QStringLiteral("must be an item text, an item index or null, not %1").arg(jsonTypeName(json));
        return std::nullopt;
    }
    case ValueKind::Integer:
        if (const auto n = wholeNumber(json))
            return FieldValue(*n);
        if (spec.encoding == Encoding::ItemCode && json.isString()) {
            for (int i = 0; i < spec.items.size(); ++i)
                if (spec.items[i].compare(json.toString(), Qt::CaseInsensitive) == 0)
                    return FieldValue(spec.codes[i]);
            *error = QStringLiteral("\"%1\" is not one of \"%2\"").arg(json.toString(), spec.items.join(QStringLiteral("\", \"")));
            return std::nullopt;
        }
        *error = QStringLiteral("must be a whole number, not %1").arg(jsonTypeName(json));
        return std::nullopt;
    case ValueKind::Text:
        if (json.isString())
            return FieldValue(json.toString());
        if (isDecimalEncoding(spec.encoding)) {
            const auto n = wholeNumber(json);
            if (n && *n >= 0)
                return FieldValue(QString::number(*n));
            *error = QStringLiteral("must be a string of decimal digits or a whole number not below 0");
            return std::nullopt;
        }
        *error = QStringLiteral("must be a string, not %1").arg(jsonTypeName(json));
        return std::nullopt;
    }
    return std::nullopt;
}

QByteArray ConfigJson::toJson(const Layout &layout, const ConfigValue &value)
{
    QByteArray out = "{\n    \"model\": " + quoted(modelId(layout.model()));
    for (const FieldDescriptor &f : layout.fields())
        if (const auto v = value.field(f.key))
            out += ",\n    " + quoted(f.key) + ": " + scalarText(toJsonValue(f, *v));
    for (const TableDescriptor &t : layout.tables()) {
        out += ",\n    " + quoted(t.key) + ": [";
        const QVector<TableRow> rows = value.rows(t.key);
        for (int r = 0; r < rows.size(); ++r) {
            QVector<QPair<QString, QJsonValue>> members;
            for (const FieldDescriptor &c : t.columns)
                if (rows[r].contains(c.key))
                    members.append({c.key, toJsonValue(c, rows[r].value(c.key))});
            out += (r ? ",\n        " : "\n        ") + rowText(members);
        }
        out += rows.isEmpty() ? "]" : "\n    ]";
    }
    return out + "\n}\n";
}

ConfigValue ConfigJson::fromJson(const Layout &layout, const QByteArray &json, QVector<FieldError> *errors,
                                 const ConfigValue *start)
{
    ConfigValue value = start ? *start : layout.defaults();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = parseError.error != QJsonParseError::NoError
                                ? QStringLiteral("is not valid JSON (%1 at offset %2)")
                                      .arg(parseError.errorString())
                                      .arg(parseError.offset)
                                : QStringLiteral("is not a JSON object");
        errors->append(FieldError{QStringLiteral("(document)"), {}, {}, why});
        return value;
    }

    const QJsonObject root = doc.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("model")) {
            if (it->toString() != modelId(layout.model()))
                errors->append(FieldError{key, {}, {},
                                          QStringLiteral("is %1, not \"%2\"").arg(QString::fromUtf8(scalarText(*it)),
                                                                                   modelId(layout.model()))});
            continue;
        }
        if (const FieldDescriptor *f = layout.field(key)) {
            QString why;
            if (const auto v = fromJsonValue(*f, *it, &why))
                value.setField(key, *v);
            else
                errors->append(FieldError{key, f->control, f->label, why});
            continue;
        }
        const TableDescriptor *t = layout.table(key);
        if (!t) {
            errors->append(FieldError{key, {}, {}, QStringLiteral("is not a field or table of this model")});
            continue;
        }
        if (!it->isArray()) {
            errors->append(FieldError{key, t->control, {}, QStringLiteral("must be an array of rows")});
            continue;
        }
        const QJsonArray rows = it->toArray();
        if (rows.size() > t->rowCount) {
            errors->append(FieldError{key, t->control, {},
                                      QStringLiteral("has %1 rows; the table has %2").arg(rows.size()).arg(t->rowCount)});
            continue;
        }
        for (int r = 0; r < rows.size(); ++r) {
            const QString rowKey = QStringLiteral("%1[%2]").arg(key).arg(r);
            if (!rows[r].isObject()) {
                errors->append(FieldError{rowKey, {}, {}, QStringLiteral("must be an object")});
                continue;
            }
            const QJsonObject row = rows[r].toObject();
            for (auto c = row.constBegin(); c != row.constEnd(); ++c) {
                const QString cellKey = rowKey + QLatin1Char('.') + c.key();
                const FieldDescriptor *column = t->column(c.key());
                if (!column) {
                    errors->append(FieldError{cellKey, {}, {}, QStringLiteral("is not a column of this table")});
                    continue;
                }
                QString why;
                if (const auto v = fromJsonValue(*column, *c, &why))
                    value.setCell(key, r, c.key(), *v);
                else
                    errors->append(FieldError{cellKey, column->control, column->label, why});
            }
        }
    }
    return value;
}

} // namespace aviary
