#include "Layout.h"

#include "Codec.h"
#include "ConfigFile.h"
#include "ProgramText.h"

namespace aviary {

namespace {

const ProgramText kNotDecimal("ValueNotDecimal", "\"%1\" is not a decimal number");
const ProgramText kOutOfRange("ValueOutOfRange", "%1 is out of range %2..%3");
const ProgramText kNotHexDigits("ValueNotHexDigits", "\"%1\" is not %2 hexadecimal digits 0-9, A-F");
const ProgramText kOneOrTwo("ValueOneOrTwo", "1 or 2");

QString kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Check: return QStringLiteral("true or false");
    case ValueKind::Index: return QStringLiteral("an item index");
    case ValueKind::Integer: return QStringLiteral("an integer");
    case ValueKind::Text: return QStringLiteral("a text");
    }
    return {};
}

// A decimal text: digits only, after a minus sign where the field shows a
// signed number. Numbers too long for any field count as out of range
// rather than as no number at all.
struct ParsedDecimal {
    bool isNumber = false;
    std::optional<qint64> value; // unset: more digits than any field holds
};

ParsedDecimal parseDecimal(const QString &text, bool allowMinus)
{
    ParsedDecimal parsed;
    const bool negative = allowMinus && text.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
    if (digits.isEmpty())
        return parsed;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return parsed;
        if (value >= 0 && value <= (std::numeric_limits<qint64>::max() - 9) / 10)
            value = value * 10 + (c.unicode() - '0');
        else
            value = -1; // overflow: keep reading, the text may still not be a number
    }
    parsed.isNumber = true;
    if (value >= 0)
        parsed.value = negative ? -value : value;
    return parsed;
}

// The number a decimal text holds within the field's range, or why not.
QString decimalError(const FieldDescriptor &spec, const QString &text, qint64 *number = nullptr)
{
    const ParsedDecimal parsed = parseDecimal(text, spec.signedRead);
    if (!parsed.isNumber)
        return kNotDecimal.arg(text);
    if (!parsed.value || *parsed.value < spec.minimum || *parsed.value > spec.maximum)
        return kOutOfRange.arg(text).arg(spec.minimum).arg(spec.maximum);
    if (number)
        *number = *parsed.value;
    return {};
}

int hexValue(QChar c) { return c.unicode() > 0x7F ? -1 : HexDigitValue(char(c.unicode())); }

bool isUpperHex(const QString &text)
{
    for (QChar c : text)
        if (hexValue(c) < 0)
            return false;
    return true;
}

quint64 readUnsigned(const QByteArray &image, int offset, int width, bool bigEndian)
{
    quint64 v = 0;
    for (int i = 0; i < width; ++i) {
        const int at = bigEndian ? offset + i : offset + width - 1 - i;
        v = (v << 8) | uint8_t(image[at]);
    }
    return v;
}

void writeUnsigned(char *image, int offset, int width, quint64 v, bool bigEndian)
{
    for (int i = 0; i < width; ++i) {
        const int at = bigEndian ? offset + width - 1 - i : offset + i;
        image[at] = char(v & 0xFF);
        v >>= 8;
    }
}

void writeBit(char *image, int byteOffset, int bit, bool set)
{
    const uint8_t mask = uint8_t(1u << bit);
    const uint8_t b = uint8_t(image[byteOffset]);
    image[byteOffset] = char(set ? (b | mask) : (b & ~mask));
}

bool readBit(const QByteArray &image, int byteOffset, int bit) { return (uint8_t(image[byteOffset]) >> bit) & 1; }

// Characters up to the first NUL within width bytes, one per byte.
int textLength(const QByteArray &image, int offset, int width)
{
    return int(qstrnlen(image.constData() + offset, size_t(width)));
}

// As QString::toLatin1 would give them: a character beyond Latin-1 is '?'.
void writeText(char *image, int offset, int room, const QString &text)
{
    const int n = qMin(int(text.size()), room);
    const QChar *chars = text.constData();
    for (int i = 0; i < n; ++i)
        image[offset + i] = chars[i].unicode() > 0xFF ? '?' : char(chars[i].unicode());
    std::fill(image + offset + n, image + offset + room, '\0');
}

QString hexText(quint64 value, int digits)
{
    QString text(digits, Qt::Uninitialized);
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[i] = QLatin1Char(HexDigit(int(value & 0xF)));
    return text;
}

int pickPosition(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Writes one value at base into image; returns a reason when it cannot be
// converted. Without an image it only says whether it can (not for Custom,
// whose conversion needs one).
QString encodeOne(const FieldDescriptor &spec, const FieldValue &v, QByteArray *image, int base, int row)
{
    if (!holdsKind(v, spec.kind))
        return QStringLiteral("must be %1").arg(kindName(spec.kind));
    char *out = image && spec.encoding != Encoding::Custom ? image->data() : nullptr;
    switch (spec.encoding) {
    case Encoding::None: return {};
    case Encoding::Flag:
        if (out)
            out[base] = std::get<bool>(v) ? 1 : 0;
        return {};
    case Encoding::Bit:
        if (out)
            writeBit(out, base, spec.bit, std::get<bool>(v));
        return {};
    case Encoding::RowBit: {
        const int n = spec.bit + row;
        if (out)
            writeBit(out, spec.offset + n / 8, n % 8, std::get<bool>(v));
        return {};
    }
    case Encoding::ItemIndex:
    case Encoding::ItemCode:
        if (out)
            out[base] = char(std::get<int>(v) & 0xFF);
        return {};
    case Encoding::IndexBit:
        if (out)
            writeBit(out, base, spec.bit, std::get<int>(v) != 0);
        return {};
    case Encoding::Decimal:
    case Encoding::DecimalBE: {
        qint64 n = 0;
        if (spec.kind == ValueKind::Integer) {
            n = std::get<int>(v);
        } else if (const QString error = decimalError(spec, std::get<QString>(v), &n); !error.isEmpty()) {
            return error;
        }
        // A field whose range goes beyond its width keeps the low bytes.
        if (out)
            writeUnsigned(out, base, spec.width, quint64(n), spec.encoding == Encoding::DecimalBE);
        return {};
    }
    case Encoding::HexWord: {
        const QString &t = std::get<QString>(v);
        if (t.size() != 4 || !isUpperHex(t))
            return QStringLiteral("\"%1\" is not four hexadecimal digits 0-9, A-F").arg(t);
        if (out) {
            quint64 word = 0;
            for (QChar c : t)
                word = (word << 4) | quint64(hexValue(c));
            writeUnsigned(out, base, 2, word, false);
        }
        return {};
    }
    case Encoding::HexBytes: {
        const QString &t = std::get<QString>(v);
        const bool fits = spec.width == 1 ? (t.size() == 1 || t.size() == 2) : t.size() == 2 * spec.width;
        if (!fits || !isUpperHex(t))
            return kNotHexDigits.arg(t, spec.width == 1 ? kOneOrTwo.text() : QString::number(2 * spec.width));
        if (out) {
            // One digit alone is the low half of its byte.
            const int pad = int(t.size() % 2);
            const auto digit = [&t, pad](int k) { return k < pad ? 0 : hexValue(t[k - pad]); };
            for (int i = 0; i < spec.width; ++i)
                out[base + i] = char((digit(2 * i) << 4) | digit(2 * i + 1));
        }
        return {};
    }
    case Encoding::Text:
    case Encoding::FixedText:
        if (out)
            writeText(out, base, spec.width, std::get<QString>(v));
        return {};
    case Encoding::PickText:
        if (out) {
            const int pos = pickPosition(spec.items, std::get<QString>(v));
            out[base] = char(pos < 0 ? 0xFF : pos);
        }
        return {};
    case Encoding::Custom: return spec.encodeCustom && image ? spec.encodeCustom(v, *image, base) : QString();
    }
    return {};
}

// What the image holds for a field or cell, nullopt where it leaves the value
// as it was. A text equal to the one shown now is that one, shared.
// rowDefault: the text a table row starts with, where the column has one.
std::optional<FieldValue> decodeOne(const FieldDescriptor &spec, const QByteArray &image, int base, int row,
                                    const std::optional<FieldValue> &now = std::nullopt,
                                    const FieldValue *rowDefault = nullptr)
{
    switch (spec.encoding) {
    case Encoding::None: return std::nullopt;
    case Encoding::Flag: return FieldValue(image[base] != 0);
    case Encoding::Bit: return FieldValue(readBit(image, base, spec.bit));
    case Encoding::RowBit: {
        const int n = spec.bit + row;
        return FieldValue(readBit(image, spec.offset + n / 8, n % 8));
    }
    case Encoding::ItemIndex: {
        const int index = int8_t(image[base]);
        return FieldValue(index >= 0 && index < spec.items.size() ? index : -1);
    }
    case Encoding::IndexBit: return FieldValue(readBit(image, base, spec.bit) ? 1 : 0);
    case Encoding::Decimal:
    case Encoding::DecimalBE: {
        qint64 n = qint64(readUnsigned(image, base, spec.width, spec.encoding == Encoding::DecimalBE));
        if (spec.signedRead && spec.width == 1)
            n = int8_t(n);
        if (spec.kind == ValueKind::Integer)
            return FieldValue(int(n));
        return FieldValue(QString::number(n));
    }
    case Encoding::HexWord: return FieldValue(hexText(readUnsigned(image, base, 2, false), 4));
    case Encoding::HexBytes: {
        QString text(2 * spec.width, Qt::Uninitialized);
        for (int i = 0; i < spec.width; ++i) {
            const uint8_t b = uint8_t(image[base + i]);
            text[2 * i] = QLatin1Char(HexDigit(b >> 4));
            text[2 * i + 1] = QLatin1Char(HexDigit(b & 0xF));
        }
        return FieldValue(text);
    }
    case Encoding::Text:
    case Encoding::FixedText: {
        const int length = textLength(image, base, spec.width);
        if (spec.textRead == TextRead::UnlessEmpty && length == 0)
            return std::nullopt;
        if (spec.textRead == TextRead::IfTerminated && length >= spec.width - 1)
            return std::nullopt;
        const QLatin1StringView text(image.constData() + base, length);
        if (const QString *shown = now ? std::get_if<QString>(&*now) : nullptr; shown && *shown == text)
            return now;
        return FieldValue(QString(text));
    }
    case Encoding::PickText: {
        const int pos = uint8_t(image[base]);
        if (pos < spec.items.size())
            return FieldValue(spec.items[pos]);
        // A row that starts on a text outside the list ("PGM") is written
        // as 0xFF, and 0xFF reads back as that text: a new window, and the
        // default file made from it, show the row as it started.
        if (pos == 0xFF && rowDefault && std::holds_alternative<QString>(*rowDefault)
            && pickPosition(spec.items, std::get<QString>(*rowDefault)) < 0)
            return *rowDefault;
        return FieldValue(spec.outOfRangeText);
    }
    case Encoding::ItemCode: return FieldValue(int(uint8_t(image[base])));
    case Encoding::Custom: return spec.decodeCustom ? spec.decodeCustom(image, base) : std::nullopt;
    }
    return std::nullopt;
}

FieldValue emptyOf(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Check: return false;
    case ValueKind::Index: return -1;
    case ValueKind::Integer: return 0;
    case ValueKind::Text: return QString();
    }
    return QString();
}

// Whether the image can store a value as it stands; empty when it can. The
// limits of typing are the window's: a value read from a device or a file
// passes here whatever a box would let one type. A model's own conversion
// is tried on scratch, an image made on first need.
QString checkOne(const FieldDescriptor &spec, const FieldValue &v, int imageSize, int row, QByteArray &scratch)
{
    if (!holdsKind(v, spec.kind))
        return QStringLiteral("must be %1").arg(kindName(spec.kind));
    if (spec.kind == ValueKind::Index) {
        const int i = std::get<int>(v);
        if (i < -1 || i >= spec.items.size())
            return QStringLiteral("item index %1 is out of range -1..%2").arg(i).arg(spec.items.size() - 1);
        return {};
    }
    if (spec.kind == ValueKind::Integer) {
        const int n = std::get<int>(v);
        return n < spec.minimum || n > spec.maximum
                   ? QStringLiteral("%1 is out of range %2..%3").arg(n).arg(spec.minimum).arg(spec.maximum)
                   : QString();
    }
    if (spec.kind != ValueKind::Text)
        return {};

    const QString &t = std::get<QString>(v);
    if (spec.encoding == Encoding::Text || spec.encoding == Encoding::FixedText) {
        if (t.size() > spec.width)
            return QStringLiteral("\"%1\" is longer than %2 characters").arg(t).arg(spec.width);
        for (QChar c : t)
            if (c.unicode() > 0xFF || c.unicode() == 0)
                return QStringLiteral("\"%1\" holds a character that cannot be stored").arg(t);
        return {};
    }
    // Whatever cannot be converted at all is out of limits too.
    if (spec.encoding != Encoding::Custom)
        return encodeOne(spec, v, nullptr, spec.offset + spec.stride * row, row);
    if (scratch.isEmpty())
        scratch = QByteArray(imageSize, '\0');
    return encodeOne(spec, v, &scratch, spec.offset + spec.stride * row, row);
}

FieldError errorFor(const FieldDescriptor &spec, const QString &key, const QString &message)
{
    return FieldError{key, spec.control, spec.label, message};
}

QString cellKey(const QString &table, int row, const QString &column)
{
    return QStringLiteral("%1[%2].%3").arg(table).arg(row).arg(column);
}

} // namespace

QString FieldError::text() const
{
    QString where = key;
    if (!control.isEmpty() && control != key)
        where += label.isEmpty() ? QStringLiteral(" (%1)").arg(control)
                                 : QStringLiteral(" (%1 \"%2\")").arg(control, label);
    return where + QStringLiteral(": ") + message;
}

Layout::Layout(Model model, int imageSize, bool innerChecksum, QVector<FieldDescriptor> fields, QVector<TableDescriptor> tables,
               Quirks quirks)
    : model_(model), imageSize_(imageSize), innerChecksum_(innerChecksum), fields_(std::move(fields)),
      tables_(std::move(tables)), quirks_(std::move(quirks)), shape_(ConfigValue::Shape::ofLayout(fields_, tables_))
{
    for (const FieldDescriptor &f : fields_)
        switchIndex_.append(f.enabledBy.isEmpty() ? -1 : fieldIndex(f.enabledBy));
    defaults_ = emptyValue();
    for (int i = 0; i < fields_.size(); ++i)
        defaults_.setFieldAt(i, fields_[i].defaultValue);
    for (const TableDescriptor &t : tables_) {
        QVector<TableRow> rows = t.defaultRows;
        rows.resize(t.rowCount);
        defaults_.setRows(t.key, rows);
    }
}

const FieldDescriptor *Layout::field(const QString &key) const
{
    const int i = fieldIndex(key);
    return i >= 0 ? &fields_[i] : nullptr;
}

const FieldDescriptor *Layout::fieldByControl(const QString &objectName) const
{
    return findByName(fields_, &FieldDescriptor::control, objectName);
}

const TableDescriptor *Layout::table(const QString &key) const
{
    const int t = tableIndex(key);
    return t >= 0 ? &tables_[t] : nullptr;
}

const TableDescriptor *Layout::tableByControl(const QString &objectName) const
{
    return findByName(tables_, &TableDescriptor::control, objectName);
}

ConfigValue Layout::bound(const ConfigValue &value) const
{
    if (value.shape() && value.shape()->extends(shape_.get()))
        return value;
    return value.reshaped(shape_);
}

bool Layout::switchedOff(int i, const ConfigValue &value) const
{
    const FieldDescriptor &f = fields_[i];
    if (f.enabledBy.isEmpty())
        return false;
    const int box = switchIndex_[i];
    std::optional<FieldValue> elsewhere; // a check box the layout does not have
    const FieldValue *on = nullptr;
    if (box >= 0) {
        on = value.fieldAt(box);
    } else if ((elsewhere = value.field(f.enabledBy))) {
        on = &*elsewhere;
    }
    if (on && std::holds_alternative<bool>(*on))
        return !std::get<bool>(*on);
    return box >= 0 && !std::get<bool>(fields_[box].defaultValue);
}

void Layout::applySwitches(ConfigValue &value) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (switchedOff(i, value))
            value.setFieldAt(i, emptyOf(fields_[i].kind));
}

ConfigValue Layout::normalized(const ConfigValue &value) const
{
    ConfigValue v = bound(value);
    applySwitches(v);
    if (quirks_.normalize)
        quirks_.normalize(v);
    return v;
}

ConfigValue Layout::decode(const QByteArray &source) const { return decodeOnto(source, defaults_); }

ConfigValue Layout::decodeOnto(const QByteArray &source, ConfigValue base) const
{
    QByteArray image = source;
    if (image.size() != imageSize_) {
        image = source.left(imageSize_);
        image.append(QByteArray(imageSize_ - image.size(), '\0'));
    }

    ConfigValue value = bound(base);
    base = ConfigValue(); // so that value alone may hold its storage
    // Each field and cell is what the image holds or what it was: built
    // anew where the storage is shared (with the defaults, say), so that
    // nothing is copied only to be overwritten.
    const auto decodeAll = [](QVector<ConfigValue::Slot> &places, qsizetype count, const auto &decodeAt) {
        if (places.isDetached()) {
            for (qsizetype i = 0; i < count; ++i)
                if (auto v = decodeAt(i, places[i]))
                    places[i] = std::move(v);
            return;
        }
        QVector<ConfigValue::Slot> fresh;
        fresh.reserve(places.size());
        for (qsizetype i = 0; i < places.size(); ++i) {
            std::optional<FieldValue> v = i < count ? decodeAt(i, places.at(i)) : std::nullopt;
            fresh.append(v ? std::move(v) : places.at(i));
        }
        places = std::move(fresh);
    };
    decodeAll(value.fields_, fields_.size(), [&](qsizetype i, const ConfigValue::Slot &now) {
        const FieldDescriptor &f = fields_[i];
        return decodeOne(f, image, f.offset, 0, now);
    });
    for (int t = 0; t < tables_.size(); ++t) {
        const TableDescriptor &spec = tables_[t];
        const int columns = int(spec.columns.size());
        if (value.rowCountAt(t) >= spec.rowCount) {
            ConfigValue::Table &table = value.tables_[t];
            const int stride = table.columns;
            decodeAll(table.cells, qsizetype(spec.rowCount) * stride, [&](qsizetype at, const ConfigValue::Slot &now) {
                const int row = int(at / stride);
                const int c = int(at % stride);
                if (c >= columns)
                    return std::optional<FieldValue>();
                const FieldDescriptor &column = spec.columns[c];
                return decodeOne(column, image, column.offset + column.stride * row, row, now,
                                 defaults_.cellAt(t, row, c));
            });
            continue;
        }
        // Rows are added as cells are read into them.
        for (int row = 0; row < spec.rowCount; ++row)
            for (int c = 0; c < columns; ++c) {
                const FieldDescriptor &column = spec.columns[c];
                if (auto v = decodeOne(column, image, column.offset + column.stride * row, row, std::nullopt,
                                       defaults_.cellAt(t, row, c)))
                    value.setCellAt(t, row, c, std::move(*v));
            }
    }
    applySwitches(value);
    if (quirks_.afterDecode)
        quirks_.afterDecode(image, value);
    if (quirks_.normalize)
        quirks_.normalize(value);
    return value;
}

ConfigValue Layout::completed(const ConfigValue &given) const
{
    ConfigValue value = bound(given);
    for (int i = 0; i < fields_.size(); ++i)
        if (!value.fields_.at(i))
            value.fields_[i] = defaults_.fields_.at(i);
    for (int t = 0; t < tables_.size(); ++t) {
        const TableDescriptor &spec = tables_[t];
        if (!value.hasTableAt(t) || value.rowCountAt(t) < spec.rowCount)
            value.setRowCountAt(t, qMax(spec.rowCount, value.rowCountAt(t)));
        const ConfigValue::Table &from = defaults_.tables_.at(t);
        const int stride = value.tables_.at(t).columns;
        for (int row = 0; row < spec.rowCount; ++row)
            for (int c = 0; c < spec.columns.size(); ++c)
                if (!value.tables_.at(t).cells.at(qsizetype(row) * stride + c))
                    if (const auto &d = from.cells.at(qsizetype(row) * from.columns + c))
                        value.tables_[t].cells[qsizetype(row) * stride + c] = d;
    }
    return value;
}

Layout::Encoded Layout::encode(const ConfigValue &given) const
{
    // Missing fields and rows take their defaults.
    ConfigValue value = completed(given);
    if (quirks_.normalize)
        quirks_.normalize(value);

    Encoded result;
    QByteArray image(imageSize_, '\0');
    for (int i = 0; i < fields_.size(); ++i) {
        const FieldDescriptor &f = fields_[i];
        if (switchedOff(i, value))
            continue; // its bytes stay 0
        const QString error = encodeOne(f, *value.fieldAt(i), &image, f.offset, 0);
        if (!error.isEmpty())
            result.errors << errorFor(f, f.key, error);
    }
    for (int t = 0; t < tables_.size(); ++t) {
        const TableDescriptor &spec = tables_[t];
        const ConfigValue::Table &table = value.tables_.at(t);
        for (int row = 0; row < spec.rowCount; ++row)
            for (int col = 0; col < spec.columns.size(); ++col) {
                const FieldDescriptor &c = spec.columns[col];
                const ConfigValue::Slot &v = table.cells.at(qsizetype(row) * table.columns + col);
                const QString error = v ? encodeOne(c, *v, &image, c.offset + c.stride * row, row)
                                        : (c.stored() ? QStringLiteral("has no value") : QString());
                if (!error.isEmpty()) {
                    result.errors << errorFor(c, cellKey(spec.key, row, c.key), error);
                    result.errors.last().table = spec.key;
                    result.errors.last().row = row;
                }
            }
    }
    if (!result.ok())
        return result;
    if (quirks_.afterEncode)
        quirks_.afterEncode(value, image);
    if (innerChecksum_)
        ConfigFile::setInnerChecksum(image);
    result.image = image;
    return result;
}

QVector<FieldError> Layout::validate(const ConfigValue &given) const
{
    const ConfigValue value = bound(given);
    const ConfigValue::Shape &shape = *value.shape();
    QVector<FieldError> errors;
    QByteArray scratch;
    for (int i : shape.sortedFields()) {
        const FieldValue *v = value.fieldAt(i);
        if (!v)
            continue;
        if (i >= fields_.size()) {
            errors << FieldError{shape.fieldKey(i), {}, {}, QStringLiteral("is not a field of this model")};
            continue;
        }
        const FieldDescriptor &f = fields_[i];
        const QString error = switchedOff(i, value) ? QString() : checkOne(f, *v, imageSize_, 0, scratch);
        if (!error.isEmpty())
            errors << errorFor(f, f.key, error);
    }
    for (int t : shape.sortedTables()) {
        if (!value.hasTableAt(t))
            continue;
        const ConfigValue::Shape::Table &columns = shape.table(t);
        if (t >= tables_.size()) {
            errors << FieldError{columns.key, {}, {}, QStringLiteral("is not a table of this model")};
            continue;
        }
        const TableDescriptor &spec = tables_[t];
        const int rows = value.rowCountAt(t);
        if (rows > spec.rowCount)
            errors << FieldError{spec.key, spec.control, {},
                                 QStringLiteral("has %1 rows; the table has %2").arg(rows).arg(spec.rowCount)};
        for (int row = 0; row < qMin(rows, spec.rowCount); ++row)
            for (int c : columns.sortedColumns) {
                const FieldValue *v = value.cellAt(t, row, c);
                if (!v)
                    continue;
                if (c >= spec.columns.size()) {
                    errors << FieldError{cellKey(spec.key, row, columns.columns[c]), {}, {},
                                         QStringLiteral("is not a column of this table")};
                    continue;
                }
                const FieldDescriptor &column = spec.columns[c];
                const QString error = checkOne(column, *v, imageSize_, row, scratch);
                if (!error.isEmpty())
                    errors << errorFor(column, cellKey(spec.key, row, column.key), error);
            }
    }
    return errors;
}

} // namespace aviary
