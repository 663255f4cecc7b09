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

bool isUpperHex(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F || HexDigitValue(char(c.unicode())) < 0)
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

void writeUnsigned(QByteArray &image, int offset, int width, quint64 v, bool bigEndian)
{
    for (int i = 0; i < width; ++i) {
        const int at = bigEndian ? offset + width - 1 - i : offset + i;
        image[at] = char(v & 0xFF);
        v >>= 8;
    }
}

void writeBit(QByteArray &image, int byteOffset, int bit, bool set)
{
    const uint8_t mask = uint8_t(1u << bit);
    uint8_t b = uint8_t(image[byteOffset]);
    image[byteOffset] = char(set ? (b | mask) : (b & ~mask));
}

bool readBit(const QByteArray &image, int byteOffset, int bit) { return (uint8_t(image[byteOffset]) >> bit) & 1; }

QString readText(const QByteArray &image, int offset, int width)
{
    const QByteArray slot = image.mid(offset, width);
    const int nul = slot.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? slot : slot.left(nul));
}

void writeText(QByteArray &image, int offset, int room, const QString &text)
{
    const QByteArray bytes = text.toLatin1().left(room);
    for (int i = 0; i < room; ++i)
        image[offset + i] = i < bytes.size() ? bytes[i] : '\0';
}

int pickPosition(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Writes one value at base; returns a reason when it cannot be converted.
QString encodeOne(const FieldDescriptor &spec, const FieldValue &v, QByteArray &image, int base, int row)
{
    if (!holdsKind(v, spec.kind))
        return QStringLiteral("must be %1").arg(kindName(spec.kind));
    switch (spec.encoding) {
    case Encoding::None: return {};
    case Encoding::Flag: image[base] = std::get<bool>(v) ? 1 : 0; return {};
    case Encoding::Bit: writeBit(image, base, spec.bit, std::get<bool>(v)); return {};
    case Encoding::RowBit: {
        const int n = spec.bit + row;
        writeBit(image, spec.offset + n / 8, n % 8, std::get<bool>(v));
        return {};
    }
    case Encoding::ItemIndex: image[base] = char(std::get<int>(v) & 0xFF); return {};
    case Encoding::IndexBit: writeBit(image, base, spec.bit, std::get<int>(v) != 0); return {};
    case Encoding::Decimal:
    case Encoding::DecimalBE: {
        qint64 n = 0;
        if (spec.kind == ValueKind::Integer) {
            n = std::get<int>(v);
        } else if (const QString error = decimalError(spec, std::get<QString>(v), &n); !error.isEmpty()) {
            return error;
        }
        // A field whose range goes beyond its width keeps the low bytes.
        writeUnsigned(image, base, spec.width, quint64(n), spec.encoding == Encoding::DecimalBE);
        return {};
    }
    case Encoding::HexWord: {
        const QString &t = std::get<QString>(v);
        if (t.size() != 4 || !isUpperHex(t))
            return QStringLiteral("\"%1\" is not four hexadecimal digits 0-9, A-F").arg(t);
        writeUnsigned(image, base, 2, t.toUInt(nullptr, 16), false);
        return {};
    }
    case Encoding::HexBytes: {
        const QString &t = std::get<QString>(v);
        const bool fits = spec.width == 1 ? (t.size() == 1 || t.size() == 2) : t.size() == 2 * spec.width;
        if (!fits || !isUpperHex(t))
            return kNotHexDigits.arg(t, spec.width == 1 ? kOneOrTwo.text() : QString::number(2 * spec.width));
        const QString padded = t.size() % 2 ? QLatin1Char('0') + t : t;
        const QByteArray digits = padded.toLatin1();
        HexToBytes(reinterpret_cast<uint8_t *>(image.data() + base), digits.constData(), spec.width);
        return {};
    }
    case Encoding::Text:
    case Encoding::FixedText: writeText(image, base, spec.width, std::get<QString>(v)); return {};
    case Encoding::PickText: {
        const int pos = pickPosition(spec.items, std::get<QString>(v));
        image[base] = char(pos < 0 ? 0xFF : pos);
        return {};
    }
    case Encoding::ItemCode: image[base] = char(std::get<int>(v) & 0xFF); return {};
    case Encoding::Custom: return spec.encodeCustom ? spec.encodeCustom(v, image, base) : QString();
    }
    return {};
}

// rowDefault: the text a table row starts with, where the column has one.
std::optional<FieldValue> decodeOne(const FieldDescriptor &spec, const QByteArray &image, int base, int row,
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
    case Encoding::HexWord:
        return FieldValue(QStringLiteral("%1").arg(readUnsigned(image, base, 2, false), 4, 16, QLatin1Char('0')).toUpper());
    case Encoding::HexBytes: {
        QByteArray hex(2 * spec.width + 1, '\0');
        BytesToHex(reinterpret_cast<const uint8_t *>(image.constData() + base), hex.data(), spec.width);
        return FieldValue(QString::fromLatin1(hex.constData(), 2 * spec.width));
    }
    case Encoding::Text:
    case Encoding::FixedText: {
        const QString text = readText(image, base, spec.width);
        if (spec.textRead == TextRead::UnlessEmpty && text.isEmpty())
            return std::nullopt;
        if (spec.textRead == TextRead::IfTerminated && text.size() >= spec.width - 1)
            return std::nullopt;
        return FieldValue(text);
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
// passes here whatever a box would let one type.
QString checkOne(const FieldDescriptor &spec, const FieldValue &v, int imageSize, int row)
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
    QByteArray scratch(imageSize, '\0');
    return encodeOne(spec, v, scratch, spec.offset + spec.stride * row, row);
}

FieldError errorFor(const FieldDescriptor &spec, const QString &key, const QString &message)
{
    return FieldError{key, spec.control, spec.label, message};
}

QString rowKey(const TableDescriptor &table, int row, const FieldDescriptor &column)
{
    return QStringLiteral("%1[%2].%3").arg(table.key).arg(row).arg(column.key);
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
      tables_(std::move(tables)), quirks_(std::move(quirks))
{
}

const FieldDescriptor *Layout::field(const QString &key) const
{
    return findByName(fields_, &FieldDescriptor::key, key);
}

const FieldDescriptor *Layout::fieldByControl(const QString &objectName) const
{
    return findByName(fields_, &FieldDescriptor::control, objectName);
}

const TableDescriptor *Layout::table(const QString &key) const
{
    return findByName(tables_, &TableDescriptor::key, key);
}

const TableDescriptor *Layout::tableByControl(const QString &objectName) const
{
    return findByName(tables_, &TableDescriptor::control, objectName);
}

bool Layout::switchedOff(const FieldDescriptor &f, const ConfigValue &value) const
{
    if (f.enabledBy.isEmpty())
        return false;
    const auto on = value.field(f.enabledBy);
    if (on && std::holds_alternative<bool>(*on))
        return !std::get<bool>(*on);
    const FieldDescriptor *box = field(f.enabledBy);
    return box && !std::get<bool>(box->defaultValue);
}

ConfigValue Layout::defaults() const
{
    ConfigValue value;
    for (const FieldDescriptor &f : fields_)
        value.setField(f.key, f.defaultValue);
    for (const TableDescriptor &t : tables_) {
        QVector<TableRow> rows = t.defaultRows;
        rows.resize(t.rowCount);
        value.rows(t.key) = rows;
    }
    return value;
}

void Layout::applySwitches(ConfigValue &value) const
{
    for (const FieldDescriptor &f : fields_)
        if (switchedOff(f, value))
            value.setField(f.key, emptyOf(f.kind));
}

ConfigValue Layout::normalized(const ConfigValue &value) const
{
    ConfigValue v = value;
    applySwitches(v);
    if (quirks_.normalize)
        quirks_.normalize(v);
    return v;
}

ConfigValue Layout::decode(const QByteArray &source) const { return decodeOnto(source, defaults()); }

ConfigValue Layout::decodeOnto(const QByteArray &source, ConfigValue value) const
{
    QByteArray image = source.left(imageSize_);
    if (image.size() < imageSize_)
        image.append(QByteArray(imageSize_ - image.size(), '\0'));

    for (const FieldDescriptor &f : fields_)
        if (const auto v = decodeOne(f, image, f.offset, 0))
            value.setField(f.key, *v);
    for (const TableDescriptor &t : tables_)
        for (int row = 0; row < t.rowCount; ++row)
            for (const FieldDescriptor &c : t.columns) {
                const FieldValue *rowDefault = nullptr;
                if (row < t.defaultRows.size()) {
                    const TableRow &started = t.defaultRows[row];
                    if (const auto cell = started.constFind(c.key); cell != started.constEnd())
                        rowDefault = &*cell;
                }
                if (const auto v = decodeOne(c, image, c.offset + c.stride * row, row, rowDefault))
                    value.setCell(t.key, row, c.key, *v);
            }
    applySwitches(value);
    if (quirks_.afterDecode)
        quirks_.afterDecode(image, value);
    if (quirks_.normalize)
        quirks_.normalize(value);
    return value;
}

Layout::Encoded Layout::encode(const ConfigValue &given) const
{
    // Missing fields and rows take their defaults.
    ConfigValue value = defaults();
    for (auto it = given.fields().constBegin(); it != given.fields().constEnd(); ++it)
        value.setField(it.key(), it.value());
    for (const TableDescriptor &t : tables_) {
        const QVector<TableRow> rows = given.rows(t.key);
        for (int row = 0; row < qMin(int(rows.size()), t.rowCount); ++row)
            for (auto c = rows[row].constBegin(); c != rows[row].constEnd(); ++c)
                value.setCell(t.key, row, c.key(), c.value());
    }
    if (quirks_.normalize)
        quirks_.normalize(value);

    Encoded result;
    QByteArray image(imageSize_, '\0');
    for (const FieldDescriptor &f : fields_) {
        if (switchedOff(f, value))
            continue; // its bytes stay 0
        const QString error = encodeOne(f, *value.field(f.key), image, f.offset, 0);
        if (!error.isEmpty())
            result.errors << errorFor(f, f.key, error);
    }
    for (const TableDescriptor &t : tables_)
        for (int row = 0; row < t.rowCount; ++row)
            for (const FieldDescriptor &c : t.columns) {
                const auto v = value.cell(t.key, row, c.key);
                const QString error = v ? encodeOne(c, *v, image, c.offset + c.stride * row, row)
                                        : (c.stored() ? QStringLiteral("has no value") : QString());
                if (!error.isEmpty()) {
                    result.errors << errorFor(c, rowKey(t, row, c), error);
                    result.errors.last().table = t.key;
                    result.errors.last().row = row;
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

QVector<FieldError> Layout::validate(const ConfigValue &value) const
{
    QVector<FieldError> errors;
    for (auto it = value.fields().constBegin(); it != value.fields().constEnd(); ++it) {
        const FieldDescriptor *f = field(it.key());
        if (!f) {
            errors << FieldError{it.key(), {}, {}, QStringLiteral("is not a field of this model")};
            continue;
        }
        const QString error = switchedOff(*f, value) ? QString() : checkOne(*f, it.value(), imageSize_, 0);
        if (!error.isEmpty())
            errors << errorFor(*f, f->key, error);
    }
    for (auto t = value.tables().constBegin(); t != value.tables().constEnd(); ++t) {
        const TableDescriptor *spec = table(t.key());
        if (!spec) {
            errors << FieldError{t.key(), {}, {}, QStringLiteral("is not a table of this model")};
            continue;
        }
        if (t->size() > spec->rowCount)
            errors << FieldError{spec->key, spec->control, {},
                                 QStringLiteral("has %1 rows; the table has %2").arg(t->size()).arg(spec->rowCount)};
        for (int row = 0; row < qMin(int(t->size()), spec->rowCount); ++row)
            for (auto c = t->at(row).constBegin(); c != t->at(row).constEnd(); ++c) {
                const FieldDescriptor *column = spec->column(c.key());
                const QString key = QStringLiteral("%1[%2].%3").arg(spec->key).arg(row).arg(c.key());
                if (!column) {
                    errors << FieldError{key, {}, {}, QStringLiteral("is not a column of this table")};
                    continue;
                }
                const QString error = checkOne(*column, c.value(), imageSize_, row);
                if (!error.isEmpty())
                    errors << errorFor(*column, key, error);
            }
    }
    return errors;
}

} // namespace aviary
