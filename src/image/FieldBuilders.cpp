/*
 * Builds the FieldDescriptor and TableDescriptor values that layouts list. Every builder starts
 * from make, which fills key, control, kind, encoding, offset, width and default. It then sets
 * what its encoding needs: a bit, items, codes, a maximum or a row stride. Column builders add the
 * stride that moves each row's bytes along, and the row helpers give the default rows a table
 * starts with. hoursMinutes is the one builder that supplies its own encode and decode closures,
 * each capturing its offsets and widths by value.
 */
#include "FieldBuilders.h"

#include "ProgramText.h"

#include <QByteArray>

namespace aviary::fields {

namespace {

// Reported when the hh:mm text cannot be split into two whole numbers; %1 is the text as typed.
const ProgramText kNotHoursMinutes("ValueNotHoursMinutes", "\"%1\" is not hours:minutes (an hour or minute is blank)");
// The limits shown come from each part's width: %2 for hours, %3 for minutes.
const ProgramText kHoursMinutesOutOfRange("ValueHoursMinutesOutOfRange",
                                          "\"%1\" is out of range (hours 0..%2, minutes 0..%3)");

// Members not set here keep whatever FieldDescriptor gives them by default.
FieldDescriptor make(Encoding encoding, ValueKind kind, int offset, int width, const QString &key, const QString &control,
               FieldValue def)
{
    FieldDescriptor f;
    f.key = key;
    f.control = control;
    f.kind = kind;
    f.encoding = encoding;
    f.offset = offset;
    f.width = width;
    f.defaultValue = std::move(def);
    return f;
}

// The largest unsigned number `width` bytes hold.
qint64 widthMaximum(int width) { return width >= 7 ? std::numeric_limits<qint64>::max() : (qint64(1) << (8 * width)) - 1; }

// Numbers are kept as Text so the box holds what was typed; the codec parses that text and checks
// it against the maximum set here.
FieldDescriptor number(Encoding encoding, int offset, int width, const QString &key, const QString &control, const QString &def)
{
    FieldDescriptor f = make(encoding, ValueKind::Text, offset, width, key, control, def);
    // Width 1 gives 255 and width 2 gives 65535; from width 7 on, the maximum is the largest
    // qint64.
    f.maximum = widthMaximum(width);
    return f;
}

// editName(12) gives "Edit12", the control naming used by the box rows below.
QString editName(int n) { return QStringLiteral("Edit%1").arg(n); }

} // namespace

// One whole byte: the codec writes 1 or 0 and reads any nonzero byte as checked.
FieldDescriptor flag(int offset, const QString &key, const QString &control, bool def)
{
    return make(Encoding::Flag, ValueKind::Check, offset, 1, key, control, def);
}

// Only the given bit of the byte at offset changes when written, so several check boxes can share
// one byte.
FieldDescriptor bit(int offset, int bit, const QString &key, const QString &control, bool def)
{
    FieldDescriptor f = make(Encoding::Bit, ValueKind::Check, offset, 1, key, control, def);
    f.bit = bit;
    return f;
}

// The combo's index is stored as one byte; the codec reads it as signed, and anything outside the
// items reads as -1.
FieldDescriptor itemIndex(int offset, const QString &key, const QString &control, const QStringList &items, int def)
{
    FieldDescriptor f = make(Encoding::ItemIndex, ValueKind::Index, offset, 1, key, control, def);
    f.items = items;
    return f;
}

// Reuses itemIndex for items and default, then stores the index in one bit: index 0 clears it, any
// other index sets it, and reading gives 0 or 1.
FieldDescriptor indexBit(int offset, int bit, const QString &key, const QString &control, const QStringList &items, int def)
{
    FieldDescriptor f = itemIndex(offset, key, control, items, def);
    f.encoding = Encoding::IndexBit;
    f.bit = bit;
    return f;
}

// The value is the stored byte itself rather than a position in items, so the maximum is 0xFF. The
// codes list lets a control map between item and byte.
FieldDescriptor itemCode(int offset, const QString &key, const QString &control, const QStringList &items,
                         const QVector<int> &codes, int def)
{
    FieldDescriptor f = make(Encoding::ItemCode, ValueKind::Integer, offset, 1, key, control, def);
    f.items = items;
    f.codes = codes;
    f.maximum = 0xFF;
    return f;
}

// Little-endian through the codec; decimalBigEndian below differs only in byte order.
FieldDescriptor decimal(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return number(Encoding::Decimal, offset, width, key, control, def);
}

FieldDescriptor decimalBigEndian(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return number(Encoding::DecimalBE, offset, width, key, control, def);
}

// Two bytes shown as four hexadecimal digits, written low byte first: "1234" becomes bytes 0x34
// 0x12.
FieldDescriptor hexWord(int offset, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::HexWord, ValueKind::Text, offset, 2, key, control, def);
}

// Takes 2 * width digits, or one or two digits when width is 1.
FieldDescriptor hexBytes(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::HexBytes, ValueKind::Text, offset, width, key, control, def);
}

FieldDescriptor text(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::Text, ValueKind::Text, offset, width, key, control, def);
}

FieldDescriptor fixedText(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::FixedText, ValueKind::Text, offset, width, key, control, def);
}

// The slot's bytes start slotSize * slot past the block: a block at 200 with 16-byte slots puts
// slot 3 at 248, 16 bytes wide.
FieldDescriptor telSlot(int blockOffset, int slotSize, int slot, const QString &key, const QString &control,
                        const QString &def)
{
    return text(blockOffset + slotSize * slot, slotSize, key, control, def);
}

FieldDescriptor hoursMinutes(int hoursOffset, int hoursWidth, int minutesOffset, int minutesWidth, const QString &key,
                             const QString &control, const QString &def)
{
    // The window's mask holds two digits each; an image may hold more, and
    // what it holds is shown and written back whole.
    FieldDescriptor f = make(Encoding::Custom, ValueKind::Text, hoursOffset, hoursWidth, key, control, def);
    // Writes low byte first; bits beyond width bytes are dropped.
    const auto put = [](QByteArray &image, int offset, int width, uint value) {
        for (int i = 0; i < width; ++i, value >>= 8)
            image[offset + i] = char(value & 0xFF);
    };
    // Starts from the last byte so the first byte ends lowest: bytes 0x1E 0x00 at width 2 give 30.
    const auto get = [](const QByteArray &image, int offset, int width) {
        uint value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | uint8_t(image[offset + i]);
        return value;
    };
    f.encodeCustom = [=](const FieldValue &v, QByteArray &image, int) -> QString {
        const QString &t = std::get<QString>(v);
        // Exactly one ':' is accepted: "7:05" splits in two, while "7" or "1:2:3" leave both parts
        // unread and fail below.
        const QStringList parts = t.split(QLatin1Char(':'));
        bool hoursOk = false;
        bool minutesOk = false;
        // trimmed() allows spaces around a part; a blank or non-numeric part leaves its flag
        // false.
        const uint hours = parts.size() == 2 ? parts[0].trimmed().toUInt(&hoursOk) : 0;
        const uint minutes = parts.size() == 2 ? parts[1].trimmed().toUInt(&minutesOk) : 0;
        if (!hoursOk || !minutesOk)
            return kNotHoursMinutes.arg(t);
        // With one-byte widths, hours and minutes each take 0..255 here; the window's two-digit
        // mask is narrower than what is stored.
        if (hours > widthMaximum(hoursWidth) || minutes > widthMaximum(minutesWidth))
            return kHoursMinutesOutOfRange.text()
                .arg(t)
                .arg(widthMaximum(hoursWidth))
                .arg(widthMaximum(minutesWidth));
        // Both parts are written only after both pass, so a rejected text leaves the image as it
        // was.
        put(image, hoursOffset, hoursWidth, hours);
        put(image, minutesOffset, minutesWidth, minutes);
        return {};
    };
    // Each part is padded to at least two digits: hours 7 and minutes 5 read as "07:05", while 130
    // hours stays "130:05".
    f.decodeCustom = [=](const QByteArray &image, int) -> std::optional<FieldValue> {
        return FieldValue(QStringLiteral("%1:%2")
                              .arg(get(image, hoursOffset, hoursWidth), 2, 10, QLatin1Char('0'))
                              .arg(get(image, minutesOffset, minutesWidth), 2, 10, QLatin1Char('0')));
    };
    return f;
}

// With keyPattern "ip%1", firstEdit 10 and count 4: keys ip1..ip4, controls Edit10..Edit13, bytes
// offset..offset+3.
QVector<FieldDescriptor> decimalBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def)
{
    QVector<FieldDescriptor> boxes;
    for (int i = 0; i < count; ++i)
        boxes << decimal(offset + i, 1, keyPattern.arg(i + 1), editName(firstEdit + i), def);
    return boxes;
}

// As decimalBoxes, but each one-byte box takes one or two hexadecimal digits.
QVector<FieldDescriptor> hexByteBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def)
{
    QVector<FieldDescriptor> boxes;
    for (int i = 0; i < count; ++i)
        boxes << hexBytes(offset + i, 1, keyPattern.arg(i + 1), editName(firstEdit + i), def);
    return boxes;
}

// Takes the vector by value and returns the labelled copy; the caller's vector is left unchanged.
QVector<FieldDescriptor> withEach(QVector<FieldDescriptor> boxes, const QString &label)
{
    for (FieldDescriptor &f : boxes)
        f.withLabel(label);
    return boxes;
}

// Encoding None with offset and width 0: the column is shown and edited, but the codec neither
// writes nor reads it. Text columns default to an empty string, Index and Integer columns to 0. A
// Check column keeps a default-built FieldValue.
FieldDescriptor shownColumn(const QString &key, const QString &control, ValueKind kind)
{
    FieldValue def;
    if (kind == ValueKind::Text)
        def = QString();
    else if (kind != ValueKind::Check)
        def = 0;
    return make(Encoding::None, kind, 0, 0, key, control, def);
}

// One bit per row in a run from offset: row r uses bit number bit + r counted across bytes. With
// bit 0, row 10 is bit 2 of byte offset+1.
FieldDescriptor rowBitColumn(int offset, int width, const QString &key, const QString &control)
{
    return make(Encoding::RowBit, ValueKind::Check, offset, width, key, control, false);
}

// Every row uses the same bit, in its own byte at offset + stride * row.
FieldDescriptor bitColumn(int offset, int stride, int bit, const QString &key, const QString &control)
{
    FieldDescriptor f = make(Encoding::Bit, ValueKind::Check, offset, 1, key, control, false);
    f.stride = stride;
    f.bit = bit;
    return f;
}

// Rows start with an empty text; the cell is width bytes at offset + stride * row.
FieldDescriptor textColumn(int offset, int stride, int width, const QString &key, const QString &control)
{
    FieldDescriptor f = text(offset, width, key, control, QString());
    f.stride = stride;
    return f;
}

FieldDescriptor fixedTextColumn(int offset, int stride, int width, const QString &key, const QString &control)
{
    FieldDescriptor f = fixedText(offset, width, key, control, QString());
    f.stride = stride;
    return f;
}

// The value is an int, not text; the maximum follows the width as for decimal fields.
FieldDescriptor integerColumn(int offset, int stride, int width, const QString &key, const QString &control)
{
    FieldDescriptor f = make(Encoding::Decimal, ValueKind::Integer, offset, width, key, control, 0);
    f.stride = stride;
    f.maximum = widthMaximum(width);
    return f;
}

// One byte beyond length leaves room for the terminating NUL.
FieldDescriptor codeColumn(int offset, int stride, int length, const QString &key, const QString &control)
{
    return textColumn(offset, stride, length + 1, key, control);
}

// Rows start as "0000".
FieldDescriptor hexWordColumn(int offset, int stride, const QString &key, const QString &control)
{
    FieldDescriptor f = hexWord(offset, key, control, QStringLiteral("0000"));
    f.stride = stride;
    return f;
}

// One byte per row holding the text's position in items, found case-insensitively. A text outside
// the list is written as 0xFF.
FieldDescriptor pickColumn(int offset, int stride, const QString &key, const QString &control, const QStringList &items)
{
    FieldDescriptor f = make(Encoding::PickText, ValueKind::Text, offset, 1, key, control, QString());
    f.stride = stride;
    f.items = items;
    return f;
}

FieldDescriptor eventCodeColumn(int offset, int stride, const QString &key, const QString &control)
{
    return codeColumn(offset, stride, 9, key, control);
}

// Row ids run from 1 to count, so inputRows(0) gives no rows.
QVector<TableRow> inputRows(int count)
{
    const QString noCode = QStringLiteral("000000000");
    QVector<TableRow> rows;
    for (int i = 1; i <= count; ++i)
        rows << TableRow{{"id", i},
                         {"name", QStringLiteral("Input %1").arg(i)},
                         {"alarm", false},
                         {"restore", false},
                         {"alarmCode", noCode},
                         {"restoreCode", noCode},
                         {"type", QStringLiteral("NC")}};
    return rows;
}

// One row per name, in list order, with ids from 1.
QVector<TableRow> eventRows(const QStringList &names)
{
    QVector<TableRow> rows;
    for (int i = 0; i < names.size(); ++i)
        rows << TableRow{{"id", i + 1}, {"name", names[i]}, {"code", QStringLiteral("000000000")}};
    return rows;
}

// One row per definition; the names OUT1.. follow the ids.
QVector<TableRow> outputRows(const QStringList &definitions)
{
    QVector<TableRow> rows;
    for (int i = 0; i < definitions.size(); ++i)
        rows << TableRow{{"id", i + 1}, {"name", QStringLiteral("OUT%1").arg(i + 1)}, {"definition", definitions[i]}};
    return rows;
}

// Only the shape is set here; default rows are left to the caller.
TableDescriptor table(const QString &key, const QString &control, int rowCount, const QVector<FieldDescriptor> &columns)
{
    TableDescriptor t;
    t.key = key;
    t.control = control;
    t.rowCount = rowCount;
    t.columns = columns;
    return t;
}

} // namespace aviary::fields
