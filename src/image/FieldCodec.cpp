/*
 * Converts single field values to and from their bytes in a configuration image, and checks values
 * against a descriptor's limits. encodeOne validates a value and, given an image, writes it at
 * base. checkOne runs the same validation with no image, or on a scratch image for custom
 * encodings, so the real image is never touched. decodeOne reads bytes back into a FieldValue,
 * reusing the shown value or the row's default where texts allow. emptyOf gives the blank value of
 * each kind.
 */
#include "FieldCodec.h"

#include "Codec.h"
#include "ProgramText.h"

#include <limits>

namespace aviary {

namespace {

const ProgramText kNotDecimal("ValueNotDecimal", "\"%1\" is not a decimal number");
const ProgramText kOutOfRange("ValueOutOfRange", "%1 is out of range %2..%3");
const ProgramText kNotHexDigits("ValueNotHexDigits", "\"%1\" is not %2 hexadecimal digits 0-9, A-F");
const ProgramText kOneOrTwo("ValueOneOrTwo", "1 or 2");

// Feeds the "must be ..." messages given when a value's alternative does not match the
// descriptor's kind.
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

// "" and a lone "-" are no number; "12a" is no number; twenty 9s are a number with no value, later
// reported as out of range.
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
        // Growth stops while value * 10 + 9 still fits; once value is -1 this test fails, so it
        // stays -1 for the remaining digits.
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
    // signedRead decides whether a leading '-' is read as a sign or rejects the text.
    const ParsedDecimal parsed = parseDecimal(text, spec.signedRead);
    if (!parsed.isNumber)
        return kNotDecimal.arg(text);
    // A number too long to hold lands here too, so with maximum 255, both "300" and twenty 9s give
    // the range message and nothing is written.
    if (!parsed.value || *parsed.value < spec.minimum || *parsed.value > spec.maximum)
        return kOutOfRange.arg(text).arg(spec.minimum).arg(spec.maximum);
    if (number)
        *number = *parsed.value;
    return {};
}

// Characters above 0x7F count as no digit before being narrowed to char, so they cannot pass as an
// ASCII digit.
int hexValue(QChar c) { return c.unicode() > 0x7F ? -1 : HexDigitValue(char(c.unicode())); }

bool isUpperHex(const QString &text)
{
    for (QChar c : text)
        if (hexValue(c) < 0)
            return false;
    return true;
}

// Little-endian reads from the last byte down: bytes 0x34 0x12 at width 2 give 0x1234, or 0x3412
// when big-endian.
quint64 readUnsigned(const QByteArray &image, int offset, int width, bool bigEndian)
{
    quint64 v = 0;
    for (int i = 0; i < width; ++i) {
        const int at = bigEndian ? offset + i : offset + width - 1 - i;
        v = (v << 8) | uint8_t(image[at]);
    }
    return v;
}

// The low byte goes to offset when little-endian, or to the last byte when big-endian; bits beyond
// width bytes are dropped.
void writeUnsigned(char *image, int offset, int width, quint64 v, bool bigEndian)
{
    for (int i = 0; i < width; ++i) {
        const int at = bigEndian ? offset + width - 1 - i : offset + i;
        image[at] = char(v & 0xFF);
        v >>= 8;
    }
}

// Only the masked bit changes; the other seven bits of the byte are kept.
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
    // qstrnlen stops at width, so a text filling every byte with no NUL has length width.
    return int(qstrnlen(image.constData() + offset, size_t(width)));
}

// As QString::toLatin1 would give them: a character beyond Latin-1 is '?'.
void writeText(char *image, int offset, int room, const QString &text)
{
    // Longer text is cut to room, and the rest is filled with NUL so a shorter text clears what a
    // longer one left.
    const int n = qMin(int(text.size()), room);
    const QChar *chars = text.constData();
    for (int i = 0; i < n; ++i)
        image[offset + i] = chars[i].unicode() > 0xFF ? '?' : char(chars[i].unicode());
    std::fill(image + offset + n, image + offset + room, '\0');
}

// Most significant digit first, padded with zeros: 0x1A at 4 digits gives "001A".
QString hexText(quint64 value, int digits)
{
    QString text(digits, Qt::Uninitialized);
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[i] = QLatin1Char(HexDigit(int(value & 0xF)));
    return text;
}

// First case-insensitive match; -1 when none matches.
int pickPosition(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

namespace fieldcodec {

QString encodeOne(const FieldDescriptor &spec, const FieldValue &v, QByteArray *image, int base, int row)
{
    // A value of the wrong kind is rejected before anything is written.
    if (!holdsKind(v, spec.kind))
        return QStringLiteral("must be %1").arg(kindName(spec.kind));
    // A null out means validation only; Custom gets the image itself through encodeCustom instead.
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
    // Counted from spec.offset rather than base: bit 3 with row 12 gives n = 15, bit 7 of byte
    // offset+1.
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
        // An Integer value is written as it stands; its range is judged in checkOne.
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
        // Width 1 takes one or two digits; wider fields need exactly two per byte, as "0A1B" for
        // width 2.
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
    // Custom encoders write into the image they are given, so they are only reached with one;
    // checkOne supplies a scratch image for that reason.
    case Encoding::Custom: return spec.encodeCustom && image ? spec.encodeCustom(v, *image, base) : QString();
    }
    return {};
}

// now is the value shown at present and rowDefault the row's starting value; both may be absent.
std::optional<FieldValue> decodeOne(const FieldDescriptor &spec, const QByteArray &image, int base, int row,
                                    const std::optional<FieldValue> &now, const FieldValue *rowDefault)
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
        // The byte is read as signed, so 0xFF gives -1, and any index beyond the items also gives
        // -1.
        const int index = int8_t(image[base]);
        return FieldValue(index >= 0 && index < spec.items.size() ? index : -1);
    }
    case Encoding::IndexBit: return FieldValue(readBit(image, base, spec.bit) ? 1 : 0);
    case Encoding::Decimal:
    case Encoding::DecimalBE: {
        qint64 n = qint64(readUnsigned(image, base, spec.width, spec.encoding == Encoding::DecimalBE));
        // Only one-byte fields are read signed: byte 0xFE with signedRead gives -2.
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
        // UnlessEmpty yields no value for an empty text, leaving the current one.
        if (spec.textRead == TextRead::UnlessEmpty && length == 0)
            return std::nullopt;
        // IfTerminated yields a value only when a NUL lies within the first width - 1 bytes.
        if (spec.textRead == TextRead::IfTerminated && length >= spec.width - 1)
            return std::nullopt;
        const QLatin1StringView text(image.constData() + base, length);
        // An unchanged text returns the shown value itself, not a new QString.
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
    // The raw byte, 0..255, with no lookup in codes.
    case Encoding::ItemCode: return FieldValue(int(uint8_t(image[base])));
    case Encoding::Custom: return spec.decodeCustom ? spec.decodeCustom(image, base) : std::nullopt;
    }
    return std::nullopt;
}

// The blank value of each kind, matching what the typed reads give for an absent field.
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

// Check values pass once their kind matches. Index values must lie in -1..items-1 and Integer
// values in minimum..maximum. Text values are checked by their encoding.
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
        // Length is counted in characters, each stored as one byte, so a text may fill all width
        // bytes with no NUL left.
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
    // The scratch image is made on first use and reused across calls through the caller's buffer.
    if (scratch.isEmpty())
        scratch = QByteArray(imageSize, '\0');
    return encodeOne(spec, v, &scratch, spec.offset + spec.stride * row, row);
}
} // namespace fieldcodec

} // namespace aviary
