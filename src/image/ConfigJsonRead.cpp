// ConfigJson's reading: JSON text to a value, through the one-pass reader
// where it can and QJsonDocument where it cannot.
#include "ConfigJson.h"
#include "JsonScalar.h"
#include "PlainJsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace aviary {

namespace {

using configjson::fromScalar;
using configjson::Scalar;
using configjson::scalarText;

bool isDecimalEncoding(Encoding e) { return e == Encoding::Decimal || e == Encoding::DecimalBE; }

// Takes only a JSON number that is integral and within int's range: 3.0 gives 3, while 3.5, 3e10
// and the string "3" give nothing.
std::optional<int> wholeNumber(const Scalar &json)
{
    if (json.type != QJsonValue::Double)
        return std::nullopt;
    const double d = json.number;
    // floor(d) != d also refuses NaN, which compares unequal to itself; infinities fail the range
    // test.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

// Names the JSON type for error messages such as "must be a string, not a number".
QString jsonTypeName(const Scalar &json)
{
    switch (json.type) {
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

// Converts one JSON scalar into a value of the field's kind, or returns nothing and sets *error,
// so error must be non-null whenever the input can be refused.
std::optional<FieldValue> configjson::fromScalar(const FieldDescriptor &spec, const Scalar &json, QString *error)
{
    switch (spec.kind) {
    case ValueKind::Check:
        if (json.type == QJsonValue::Bool)
            return FieldValue(json.boolean);
        *error = QStringLiteral("must be true or false, not %1").arg(jsonTypeName(json));
        return std::nullopt;
    case ValueKind::Index: {
        // null means no item and is stored as -1, the value the writer turns back into null.
        if (json.type == QJsonValue::Null)
            return FieldValue(-1);
        // A whole number is taken as the index without checking it against the item count; limits
        // are left to Layout::validate.
        if (const auto n = wholeNumber(json))
            return FieldValue(*n);
        if (json.type == QJsonValue::String) {
            // Items are compared case-insensitively in order, so of two items differing only in
            // case the first wins; e.g. "low" picks an item "Low".
            for (int i = 0; i < spec.items.size(); ++i)
                if (spec.items[i].compare(json.text, Qt::CaseInsensitive) == 0)
                    return FieldValue(i);
            *error = QStringLiteral("\"%1\" is not one of \"%2\"").arg(json.text, spec.items.join(QStringLiteral("\", \"")));
            return std::nullopt;
        }
        *error = QStringLiteral("must be an item text, an item index or null, not %1").arg(jsonTypeName(json));
        return std::nullopt;
    }
    case ValueKind::Integer:
        if (const auto n = wholeNumber(json))
            return FieldValue(*n);
        // An item-code field also takes an item's text and stores that item's code, not its index:
        // items {"Off", "On"} with codes {0, 5} read "on" as 5. codes must be at least as long as
        // items.
        if (spec.encoding == Encoding::ItemCode && json.type == QJsonValue::String) {
            for (int i = 0; i < spec.items.size(); ++i)
                if (spec.items[i].compare(json.text, Qt::CaseInsensitive) == 0)
                    return FieldValue(spec.codes[i]);
            *error = QStringLiteral("\"%1\" is not one of \"%2\"").arg(json.text, spec.items.join(QStringLiteral("\", \"")));
            return std::nullopt;
        }
        *error = QStringLiteral("must be a whole number, not %1").arg(jsonTypeName(json));
        return std::nullopt;
    case ValueKind::Text:
        if (json.type == QJsonValue::String)
            return FieldValue(json.text);
        // A decimal-encoded text field also takes a whole number not below 0 and keeps its digits
        // as text, e.g. 42 becomes "42"; -1 and 1.5 are refused.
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
    // Reached only if kind holds none of the enumerators handled above.
    return std::nullopt;
}

ConfigValue ConfigJson::fromJson(const Layout &layout, const QByteArray &json, QVector<FieldError> *errors,
                                 const ConfigValue *start)
{
    // The one-pass reader returns a value only when it reads the whole text itself and appends no
    // errors; when it gives up, the text is read again from the start through QJsonDocument, which
    // also reports the errors.
    if (std::optional<ConfigValue> value = configjson::readPlainJson(layout, json, start))
        return *value;
    return fromJsonDocument(layout, json, errors, start);
}

ConfigValue ConfigJson::fromJsonDocument(const Layout &layout, const QByteArray &json, QVector<FieldError> *errors,
                                         const ConfigValue *start)
{
    // Anything the JSON does not mention keeps its value in start, or the form defaults, bound to
    // the layout so layout positions address it.
    ConfigValue value = layout.bound(start ? *start : layout.defaults());
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A parse error, or valid JSON that is not an object, ends the read with one "(document)"
    // error and the start value unchanged.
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
            // Anything but this model's id as a string is refused, including a number or null,
            // since toString gives an empty string for those; the message quotes the value as
            // JSON.
            if (it->toString() != modelId(layout.model()))
                errors->append(FieldError{key, {}, {},
                                          QStringLiteral("is %1, not \"%2\"").arg(QString::fromUtf8(scalarText(*it)),
                                                                                   modelId(layout.model()))});
            continue;
        }
        // A key is looked up as a field before a table, so a key naming both is read as the field.
        if (const int i = layout.fieldIndex(key); i >= 0) {
            const FieldDescriptor &f = layout.fields()[i];
            QString why;
            // A refused value leaves the field's start value in place and records an error.
            if (auto v = fromScalar(f, Scalar::of(*it), &why))
                value.setFieldAt(i, std::move(*v));
            else
                errors->append(FieldError{key, f.control, f.label, why});
            continue;
        }
        const int t = layout.tableIndex(key);
        if (t < 0) {
            errors->append(FieldError{key, {}, {}, QStringLiteral("is not a field or table of this model")});
            continue;
        }
        const TableDescriptor &spec = layout.tables()[t];
        if (!it->isArray()) {
            errors->append(FieldError{key, spec.control, {}, QStringLiteral("must be an array of rows")});
            continue;
        }
        const QJsonArray rows = it->toArray();
        // A table with more rows than the layout has is refused whole; none of its rows is read.
        if (rows.size() > spec.rowCount) {
            errors->append(FieldError{key, spec.control, {},
                                      QStringLiteral("has %1 rows; the table has %2").arg(rows.size()).arg(spec.rowCount)});
            continue;
        }
        // Keys of rows and cells are spelt out only for an error.
        const auto rowKey = [&key](int r) { return QStringLiteral("%1[%2]").arg(key).arg(r); };
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonValue rowValue = rows[r];
            // A row that is not an object is skipped, its cells keeping their start values, as do
            // rows and cells the JSON does not give.
            if (!rowValue.isObject()) {
                errors->append(FieldError{rowKey(r), {}, {}, QStringLiteral("must be an object")});
                continue;
            }
            const QJsonObject row = rowValue.toObject();
            for (auto c = row.constBegin(); c != row.constEnd(); ++c) {
                const QString columnKey = c.key();
                const int column = layout.columnIndex(t, columnKey);
                if (column < 0) {
                    errors->append(FieldError{rowKey(r) + QLatin1Char('.') + columnKey, {}, {},
                                              QStringLiteral("is not a column of this table")});
                    continue;
                }
                const FieldDescriptor &spec = layout.tables()[t].columns[column];
                QString why;
                // setCellAt grows the row count when r passes it, so a start value with fewer rows
                // gains the rows the JSON gives.
                if (auto v = fromScalar(spec, Scalar::of(*c), &why))
                    value.setCellAt(t, r, column, std::move(*v));
                else
                    errors->append(FieldError{rowKey(r) + QLatin1Char('.') + columnKey, spec.control, spec.label, why});
            }
        }
    }
    // The value is returned even when errors were appended; the caller must check errors before
    // using it.
    return value;
}

} // namespace aviary
