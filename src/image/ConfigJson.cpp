#include "ConfigJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <string>
#include <vector>

namespace aviary {

namespace {

// JSON text of one scalar, as QJsonDocument writes it.
QByteArray scalarText(const QJsonValue &v)
{
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// A string as QJsonDocument writes it. Printable ASCII stands as it is, the
// quote and the backslash escaped; anything else is left to Qt's writer.
void appendString(std::string &out, const QString &text)
{
    const QChar *chars = text.constData();
    const qsizetype n = text.size();
    qsizetype escaped = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = chars[i].unicode();
        if (c < 0x20 || c > 0x7E) {
            const QByteArray written = scalarText(QJsonValue(text));
            out.append(written.constData(), size_t(written.size()));
            return;
        }
        escaped += c == u'"' || c == u'\\';
    }
    const size_t at = out.size();
    out.resize(at + size_t(n + escaped + 2));
    char *to = out.data() + at;
    *to++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char c = char(chars[i].unicode());
        if (c == '"' || c == '\\')
            *to++ = '\\';
        *to++ = c;
    }
    *to = '"';
}

std::string quoted(const QString &key)
{
    std::string out;
    appendString(out, key);
    return out;
}

// What a field's or cell's value is in JSON: an item index or code stands
// for its item's text where there is one.
struct JsonScalarOf {
    enum { Boolean, Number, Null, Text } type;
    bool boolean = false;
    int number = 0;
    const QString *text = nullptr;

    JsonScalarOf(const FieldDescriptor &spec, const FieldValue &value)
    {
        if (const bool *b = std::get_if<bool>(&value)) {
            type = Boolean;
            boolean = *b;
        } else if (const int *i = std::get_if<int>(&value)) {
            type = Number;
            number = *i;
            const int item = spec.encoding == Encoding::ItemCode ? spec.itemOfCode(*i)
                             : spec.kind == ValueKind::Index     ? *i
                                                                 : -1;
            if (spec.kind == ValueKind::Index && *i < 0) {
                type = Null;
            } else if (item >= 0 && item < spec.items.size()) {
                type = Text;
                text = &spec.items[item];
            }
        } else {
            type = Text;
            text = &std::get<QString>(value);
        }
    }
};

// One field's or cell's value as QJsonDocument writes it.
void appendValue(std::string &out, const FieldDescriptor &spec, const FieldValue &value)
{
    const JsonScalarOf json(spec, value);
    switch (json.type) {
    case JsonScalarOf::Boolean: out += json.boolean ? "true" : "false"; return;
    case JsonScalarOf::Number: out += std::to_string(json.number); return;
    case JsonScalarOf::Null: out += "null"; return;
    case JsonScalarOf::Text: appendString(out, *json.text); return;
    }
}

bool isDecimalEncoding(Encoding e) { return e == Encoding::Decimal || e == Encoding::DecimalBE; }

// A JSON value as the conversion reads it: its type and, for a scalar, its
// content. Both readers give one per field and cell.
struct Scalar {
    QJsonValue::Type type = QJsonValue::Undefined;
    bool boolean = false;
    double number = 0;
    QString text;

    static Scalar of(const QJsonValue &json)
    {
        Scalar s;
        s.type = json.type();
        s.boolean = json.toBool();
        s.number = json.toDouble();
        if (json.isString())
            s.text = json.toString();
        return s;
    }
};

std::optional<int> wholeNumber(const Scalar &json)
{
    if (json.type != QJsonValue::Double)
        return std::nullopt;
    const double d = json.number;
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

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

std::optional<FieldValue> fromScalar(const FieldDescriptor &spec, const Scalar &json, QString *error)
{
    switch (spec.kind) {
    case ValueKind::Check:
        if (json.type == QJsonValue::Bool)
            return FieldValue(json.boolean);
        *error = QStringLiteral("must be true or false, not %1").arg(jsonTypeName(json));
        return std::nullopt;
    case ValueKind::Index: {
        if (json.type == QJsonValue::Null)
            return FieldValue(-1);
        if (const auto n = wholeNumber(json))
            return FieldValue(*n);
        if (json.type == QJsonValue::String) {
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

// JSON as this class writes it, read in one pass without QJsonDocument: the
// root object's members are fields (scalars) or tables (arrays of row
// objects of scalars), keys plain ASCII, texts ASCII with the short escapes,
// numbers whole and of at most nine digits; white space as JSON has it.
// Reading gives up (nullopt) at anything else, at a key given twice and at
// anything the conversion refuses; the document is then read through
// QJsonDocument. Where it finishes, the order of the keys makes no
// difference (each sets its own field or cell), so the value is the one
// QJsonDocument's sorted keys give.
class PlainJsonReader
{
public:
    PlainJsonReader(const Layout &layout, const QByteArray &json, const ConfigValue *start)
        : layout_(layout), start_(start), at_(json.constData()), end_(json.constData() + json.size())
    {
    }

    std::optional<ConfigValue> read()
    {
        ConfigValue value = layout_.bound(start_ ? *start_ : layout_.defaults());
        const QVector<FieldDescriptor> &fields = layout_.fields();
        QVector<bool> seenFields(fields.size()), seenTables(layout_.tables().size());
        bool seenModel = false;
        int nextField = 0;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (!take('}')) {
            do {
                QLatin1StringView key;
                if (!readName(&key))
                    return std::nullopt;
                if (key == QLatin1StringView("model")) {
                    Scalar model;
                    if (seenModel || !readScalar(&model) || model.type != QJsonValue::String
                        || model.text != modelId(layout_.model()))
                        return std::nullopt;
                    seenModel = true;
                } else if (const int i = find(fields, key, nextField); i >= 0) {
                    Scalar json;
                    QString why;
                    if (seenFields[i] || !readScalar(&json))
                        return std::nullopt;
                    auto v = fromScalar(fields[i], json, &why);
                    if (!v)
                        return std::nullopt;
                    seenFields[i] = true;
                    value.setFieldAt(i, std::move(*v));
                    nextField = i + 1;
                } else if (const int t = findTable(key); t >= 0) {
                    if (seenTables[t] || !readRows(t, value))
                        return std::nullopt;
                    seenTables[t] = true;
                } else {
                    return std::nullopt;
                }
                skipSpace();
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
        }
        skipSpace();
        if (at_ != end_)
            return std::nullopt;
        return value;
    }

private:
    // The descriptor named key, looked for first where the last one was
    // followed (JSON written by this class comes in layout order).
    static int find(const QVector<FieldDescriptor> &descriptors, QLatin1StringView key, int next)
    {
        if (next < descriptors.size() && descriptors[next].key == key)
            return next;
        for (int i = 0; i < descriptors.size(); ++i)
            if (descriptors[i].key == key)
                return i;
        return -1;
    }

    int findTable(QLatin1StringView key) const
    {
        for (int t = 0; t < layout_.tables().size(); ++t)
            if (layout_.tables()[t].key == key)
                return t;
        return -1;
    }

    bool readRows(int t, ConfigValue &value)
    {
        const TableDescriptor &spec = layout_.tables()[t];
        const QVector<FieldDescriptor> &columns = spec.columns;
        if (!take('['))
            return false;
        skipSpace();
        if (take(']'))
            return true;
        QVector<bool> seen(columns.size());
        int row = 0;
        do {
            skipSpace();
            if (row >= spec.rowCount || !take('{'))
                return false;
            seen.fill(false);
            int next = 0;
            skipSpace();
            if (!take('}')) {
                do {
                    QLatin1StringView key;
                    if (!readName(&key))
                        return false;
                    const int c = find(columns, key, next);
                    Scalar json;
                    QString why;
                    if (c < 0 || seen[c] || !readScalar(&json))
                        return false;
                    auto v = fromScalar(columns[c], json, &why);
                    if (!v)
                        return false;
                    seen[c] = true;
                    value.setCellAt(t, row, c, std::move(*v));
                    next = c + 1;
                    skipSpace();
                } while (take(','));
                if (!take('}'))
                    return false;
            }
            ++row;
            skipSpace();
        } while (take(','));
        return take(']');
    }

    void skipSpace()
    {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
            ++at_;
    }

    bool take(char c)
    {
        if (at_ == end_ || *at_ != c)
            return false;
        ++at_;
        return true;
    }

    bool takeWord(QLatin1StringView word)
    {
        if (end_ - at_ < word.size() || QLatin1StringView(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    static bool plain(char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; }

    // A member's name and its colon, with the white space around them.
    bool readName(QLatin1StringView *key)
    {
        skipSpace();
        if (!readKey(key))
            return false;
        skipSpace();
        if (!take(':'))
            return false;
        skipSpace();
        return true;
    }

    bool readKey(QLatin1StringView *key)
    {
        if (!take('"'))
            return false;
        const char *begin = at_;
        while (at_ != end_ && plain(*at_))
            ++at_;
        *key = QLatin1StringView(begin, at_ - begin);
        return take('"');
    }

    bool readScalar(Scalar *s)
    {
        if (at_ == end_)
            return false;
        switch (*at_) {
        case '"': s->type = QJsonValue::String; return readText(&s->text);
        case 't': s->type = QJsonValue::Bool; s->boolean = true; return takeWord(QLatin1StringView("true"));
        case 'f': s->type = QJsonValue::Bool; return takeWord(QLatin1StringView("false"));
        case 'n': s->type = QJsonValue::Null; return takeWord(QLatin1StringView("null"));
        default: s->type = QJsonValue::Double; return readWholeNumber(&s->number);
        }
    }

    bool readText(QString *text)
    {
        ++at_; // the opening quote
        const char *begin = at_;
        while (at_ != end_ && plain(*at_))
            ++at_;
        if (at_ != end_ && *at_ == '"') {
            *text = QString::fromLatin1(begin, at_ - begin);
            ++at_;
            return true;
        }
        QByteArray bytes(begin, at_ - begin);
        while (at_ != end_ && *at_ != '"') {
            if (plain(*at_)) {
                bytes += *at_++;
                continue;
            }
            if (*at_ != '\\' || ++at_ == end_)
                return false;
            switch (*at_++) {
            case '"': bytes += '"'; break;
            case '\\': bytes += '\\'; break;
            case '/': bytes += '/'; break;
            case 'b': bytes += '\b'; break;
            case 'f': bytes += '\f'; break;
            case 'n': bytes += '\n'; break;
            case 'r': bytes += '\r'; break;
            case 't': bytes += '\t'; break;
            default: return false; // \u and anything else
            }
        }
        *text = QString::fromLatin1(bytes);
        return take('"');
    }

    bool readWholeNumber(double *number)
    {
        const bool negative = take('-');
        const char *begin = at_;
        qint64 n = 0;
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9' && at_ - begin < 9)
            n = 10 * n + (*at_++ - '0');
        const qsizetype digits = at_ - begin;
        // No leading zero, minus zero, fraction, exponent or tenth digit.
        if (digits == 0 || (*begin == '0' && (digits > 1 || negative)))
            return false;
        if (at_ != end_ && ((*at_ >= '0' && *at_ <= '9') || *at_ == '.' || *at_ == 'e' || *at_ == 'E'))
            return false;
        *number = double(negative ? -n : n);
        return true;
    }

    const Layout &layout_;
    const ConfigValue *start_;
    const char *at_;
    const char *end_;
};

} // namespace

QJsonValue ConfigJson::toJsonValue(const FieldDescriptor &spec, const FieldValue &value)
{
    const JsonScalarOf json(spec, value);
    switch (json.type) {
    case JsonScalarOf::Boolean: return json.boolean;
    case JsonScalarOf::Number: return json.number;
    case JsonScalarOf::Null: return QJsonValue::Null;
    case JsonScalarOf::Text: return *json.text;
    }
    return {};
}

QByteArray ConfigJson::toJson(const Layout &layout, const ConfigValue &given)
{
    const ConfigValue value = layout.bound(given);
    std::string out;
    out.reserve(64 * 1024);
    out += "{\n    \"model\": " + quoted(modelId(layout.model()));
    const QVector<FieldDescriptor> &fields = layout.fields();
    for (int i = 0; i < fields.size(); ++i)
        if (const FieldValue *v = value.fieldAt(i)) {
            out += ",\n    ";
            appendString(out, fields[i].key);
            out += ": ";
            appendValue(out, fields[i], *v);
        }
    const QVector<TableDescriptor> &tables = layout.tables();
    for (int t = 0; t < tables.size(); ++t) {
        const TableDescriptor &spec = tables[t];
        // "key": of every column, written once for all rows.
        std::vector<std::string> names;
        for (const FieldDescriptor &c : spec.columns)
            names.push_back(quoted(c.key) + ": ");
        out += ",\n    ";
        appendString(out, spec.key);
        out += ": [";
        const int rows = value.rowCountAt(t);
        for (int r = 0; r < rows; ++r) {
            out += r ? ",\n        {" : "\n        {";
            bool first = true;
            for (int c = 0; c < spec.columns.size(); ++c)
                if (const FieldValue *v = value.cellAt(t, r, c)) {
                    if (!first)
                        out += ", ";
                    first = false;
                    out += names[size_t(c)];
                    appendValue(out, spec.columns[c], *v);
                }
            out += '}';
        }
        out += rows ? "\n    ]" : "]";
    }
    out += "\n}\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}

ConfigValue ConfigJson::fromJson(const Layout &layout, const QByteArray &json, QVector<FieldError> *errors,
                                 const ConfigValue *start)
{
    if (std::optional<ConfigValue> value = PlainJsonReader(layout, json, start).read())
        return *value;
    return fromJsonDocument(layout, json, errors, start);
}

ConfigValue ConfigJson::fromJsonDocument(const Layout &layout, const QByteArray &json, QVector<FieldError> *errors,
                                         const ConfigValue *start)
{
    ConfigValue value = layout.bound(start ? *start : layout.defaults());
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
        if (const int i = layout.fieldIndex(key); i >= 0) {
            const FieldDescriptor &f = layout.fields()[i];
            QString why;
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
        if (rows.size() > spec.rowCount) {
            errors->append(FieldError{key, spec.control, {},
                                      QStringLiteral("has %1 rows; the table has %2").arg(rows.size()).arg(spec.rowCount)});
            continue;
        }
        // Keys of rows and cells are spelt out only for an error.
        const auto rowKey = [&key](int r) { return QStringLiteral("%1[%2]").arg(key).arg(r); };
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonValue rowValue = rows[r];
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
                if (auto v = fromScalar(spec, Scalar::of(*c), &why))
                    value.setCellAt(t, r, column, std::move(*v));
                else
                    errors->append(FieldError{rowKey(r) + QLatin1Char('.') + columnKey, spec.control, spec.label, why});
            }
        }
    }
    return value;
}

} // namespace aviary
