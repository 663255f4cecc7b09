// ConfigJson's writing: a value as JSON text (reading is in ConfigJsonRead.cpp).
#include "ConfigJson.h"
#include "JsonScalar.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <string>
#include <vector>

namespace aviary {

// Returns the text QJsonDocument gives for a single value, e.g. the string a"b comes back as
// "a\"b" with its quotes, so hand-written output can match Qt's spelling.
QByteArray configjson::scalarText(const QJsonValue &v)
{
    // The value is wrapped in a one-element array because QJsonDocument writes only arrays and
    // objects; compact output of [v] has nothing around the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // Drops the leading '[' and the trailing ']', leaving the value's own text.
    return array.mid(1, array.size() - 2);
}

namespace {

using configjson::scalarText;

// A string as QJsonDocument writes it. Printable ASCII stands as it is, the
// quote and the backslash escaped; anything else is left to Qt's writer.
void appendString(std::string &out, const QString &text)
{
    const QChar *chars = text.constData();
    const qsizetype n = text.size();
    qsizetype escaped = 0;
    // First pass: one character outside 0x20..0x7E hands the whole string to Qt's writer, so
    // control and non-ASCII characters get Qt's escaping; otherwise it counts quotes and
    // backslashes so the exact output length is known.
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
    // Grows by the length, one backslash per escaped character and two quotes: for ab"c, n is 4
    // and escaped is 1, so 7 bytes are added for "ab\"c".
    out.resize(at + size_t(n + escaped + 2));
    char *to = out.data() + at;
    *to++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        // The narrowing is exact, as the first pass proved every unit is printable ASCII.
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
            // Picks the item the number names: for an item-code field the item that carries the
            // code, for an index field the index itself, otherwise none (-1). E.g. codes {10, 20}
            // and value 20 give item 1.
            const int item = spec.encoding == Encoding::ItemCode ? spec.itemOfCode(*i)
                             : spec.kind == ValueKind::Index     ? *i
                                                                 : -1;
            // A negative index means no item and is written as null; a code or index with no item
            // in range stays a plain number.
            if (spec.kind == ValueKind::Index && *i < 0) {
                type = Null;
            } else if (item >= 0 && item < spec.items.size()) {
                type = Text;
                // Points into the descriptor's items (or, below, into the value's string), so both
                // must outlive this object.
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

} // namespace

// Makes the same choice as appendValue but returns a QJsonValue; the final return is reached only
// if type holds none of the four cases.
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
    // The loops below address the value by the layout's field and table positions, so the given
    // value is first passed through layout.bound.
    const ConfigValue value = layout.bound(given);
    std::string out;
    out.reserve(64 * 1024);
    // "model" comes first, then each field that holds a value; a field with no value is left out,
    // not written as null.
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
            // Each row begins on its own line, indented eight spaces, with a comma before all but
            // the first; a row's cells stay on one line.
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
        // An empty table is written as [] on one line; otherwise the closing bracket goes on its
        // own line.
        out += rows ? "\n    ]" : "]";
    }
    out += "\n}\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace aviary
