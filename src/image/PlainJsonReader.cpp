/*
 * Reads ConfigJson-style JSON straight into a ConfigValue, walking the bytes once with the cursor
 * at_ up to end_. readPlainJson builds a PlainJsonReader and calls read. read starts from a bound
 * copy of start, or of the layout defaults, and sets each field or cell as soon as its member has
 * been read. Member names are matched to descriptor indexes by find and findTable. Values go
 * through readScalar and then fromScalar, and table arrays go through readRows. Any step that
 * fails makes the whole read return nullopt, never a partly filled value.
 */
#include "PlainJsonReader.h"
#include "JsonScalar.h"

namespace aviary::configjson {

namespace {

// JSON as ConfigJson writes it, read in one pass without QJsonDocument: the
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
        // bound puts the value in the layout's places so that setFieldAt and setCellAt can address
        // it by descriptor index. A field or cell the JSON leaves out keeps what start or the
        // defaults held.
        ConfigValue value = layout_.bound(start_ ? *start_ : layout_.defaults());
        const QVector<FieldDescriptor> &fields = layout_.fields();
        // One flag per field and per table, so a key given a second time makes the read give up
        // instead of overwriting the first.
        QVector<bool> seenFields(fields.size()), seenTables(layout_.tables().size());
        // "model" may be left out. When present it must be a string equal to the layout's id,
        // compared exactly: for a Lark layout "lark" passes but "Lark" fails, since nothing
        // lower-cases it here.
        bool seenModel = false;
        // Index just after the last field read, passed to find as the first place to look.
        int nextField = 0;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        // An empty object "{}" gives the start value unchanged.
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
        // Anything but white space after the closing brace, such as a second object, rejects the
        // whole text.
        if (at_ != end_)
            return std::nullopt;
        return value;
    }

private:
    // The descriptor named key, looked for first where the last one was
    // followed (JSON written by this class comes in layout order).
    static int find(const QVector<FieldDescriptor> &descriptors, QLatin1StringView key, int next)
    {
        // When the JSON lists fields in layout order, each lookup costs one comparison; otherwise
        // it falls back to a linear scan.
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
        // An empty array leaves every row as it was in the start value.
        if (take(']'))
            return true;
        QVector<bool> seen(columns.size());
        int row = 0;
        do {
            skipSpace();
            // More rows than rowCount fail. Fewer rows leave the remaining rows as they were in
            // the start value.
            if (row >= spec.rowCount || !take('{'))
                return false;
            // The flags are reset for each row, so each column may appear once per row.
            seen.fill(false);
            int next = 0;
            skipSpace();
            // An empty row object "{}" still counts as a row and leaves that row unchanged.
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
        // After the last row only ']' may follow. A trailing comma fails at take('{') on the next
        // pass.
        return take(']');
    }

    void skipSpace()
    {
        // Only JSON's four white-space characters are skipped.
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
        // The length check comes first, so the comparison never reads past end_.
        if (end_ - at_ < word.size() || QLatin1StringView(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }

    // A byte at 0x80 or above fails this test whether char is signed or not, so non-ASCII text
    // always leaves the fast path.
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
        // Keys take no escapes. A backslash stops the scan, and the closing-quote check then
        // fails.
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
        // The first character picks the kind. Anything unexpected is handed to readWholeNumber,
        // which rejects whatever is not a digit or minus sign.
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
        // Fast case: a text without escapes is taken directly once its closing quote is found.
        while (at_ != end_ && plain(*at_))
            ++at_;
        if (at_ != end_ && *at_ == '"') {
            *text = QString::fromLatin1(begin, at_ - begin);
            ++at_;
            return true;
        }
        // Slow case: the part already scanned is copied, and the rest is decoded one character at
        // a time with the short escapes.
        QByteArray bytes(begin, at_ - begin);
        while (at_ != end_ && *at_ != '"') {
            if (plain(*at_)) {
                bytes += *at_++;
                continue;
            }
            // A raw control character, a non-ASCII byte, or a backslash at the very end rejects
            // the text.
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
        // At most nine digits are read, so n stays at or below 999999999 and converts to double
        // exactly.
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9' && at_ - begin < 9)
            n = 10 * n + (*at_++ - '0');
        const qsizetype digits = at_ - begin;
        // No leading zero, minus zero, fraction, exponent or tenth digit.
        if (digits == 0 || (*begin == '0' && (digits > 1 || negative)))
            return false;
        // Catches the tenth digit of "1234567890", as well as "1.5" and "2e3".
        if (at_ != end_ && ((*at_ >= '0' && *at_ <= '9') || *at_ == '.' || *at_ == 'e' || *at_ == 'E'))
            return false;
        *number = double(negative ? -n : n);
        return true;
    }

    // Held by reference: the reader lives only inside readPlainJson, while its caller's Layout is
    // still alive.
    const Layout &layout_;
    const ConfigValue *start_;
    const char *at_;
    const char *end_;
};

} // namespace

std::optional<ConfigValue> readPlainJson(const Layout &layout, const QByteArray &json, const ConfigValue *start)
{
    return PlainJsonReader(layout, json, start).read();
}

} // namespace aviary::configjson
