#include "FieldBuilders.h"

#include <QByteArray>

namespace aviary::fields {

namespace {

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

qint64 widthMaximum(int width) { return width >= 4 ? std::numeric_limits<qint32>::max() : (qint64(1) << (8 * width)) - 1; }

FieldDescriptor number(Encoding encoding, int offset, int width, const QString &key, const QString &control, const QString &def)
{
    FieldDescriptor f = make(encoding, ValueKind::Text, offset, width, key, control, def);
    f.maximum = widthMaximum(width);
    return f;
}

QString editName(int n) { return QStringLiteral("Edit%1").arg(n); }

} // namespace

FieldDescriptor flag(int offset, const QString &key, const QString &control, bool def)
{
    return make(Encoding::Flag, ValueKind::Check, offset, 1, key, control, def);
}

FieldDescriptor bit(int offset, int bit, const QString &key, const QString &control, bool def)
{
    FieldDescriptor f = make(Encoding::Bit, ValueKind::Check, offset, 1, key, control, def);
    f.bit = bit;
    return f;
}

FieldDescriptor itemIndex(int offset, const QString &key, const QString &control, const QStringList &items, int def)
{
    FieldDescriptor f = make(Encoding::ItemIndex, ValueKind::Index, offset, 1, key, control, def);
    f.items = items;
    return f;
}

FieldDescriptor indexBit(int offset, int bit, const QString &key, const QString &control, const QStringList &items, int def)
{
    FieldDescriptor f = itemIndex(offset, key, control, items, def);
    f.encoding = Encoding::IndexBit;
    f.bit = bit;
    return f;
}

FieldDescriptor decimal(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return number(Encoding::Decimal, offset, width, key, control, def);
}

FieldDescriptor decimalBigEndian(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return number(Encoding::DecimalBE, offset, width, key, control, def);
}

FieldDescriptor hexWord(int offset, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::HexWord, ValueKind::Text, offset, 2, key, control, def).withMaxLength(4);
}

FieldDescriptor hexBytes(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::HexBytes, ValueKind::Text, offset, width, key, control, def).withMaxLength(2 * width);
}

FieldDescriptor text(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::Text, ValueKind::Text, offset, width, key, control, def).withMaxLength(width - 1);
}

FieldDescriptor fixedText(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::FixedText, ValueKind::Text, offset, width, key, control, def).withMaxLength(width);
}

FieldDescriptor fixedPassword(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return fixedText(offset, width, key, control, def)
        .withPattern(QStringLiteral(".{%1}").arg(width), QStringLiteral("exactly %1 characters").arg(width));
}

FieldDescriptor hoursMinutes(int hourOffset, int hourWidth, int minuteOffset, const QString &key, const QString &control,
                             const QString &def)
{
    FieldDescriptor f = make(Encoding::Custom, ValueKind::Text, hourOffset, hourWidth, key, control, def).withMaxLength(5);
    // Two decimal numbers around a colon, as the platform converts each; cut to their widths.
    f.encodeCustom = [hourWidth, minuteOffset](const FieldValue &v, QByteArray &image, int base) -> QString {
        const QString &t = std::get<QString>(v);
        const QStringList parts = t.split(QLatin1Char(':'));
        bool hourOk = false;
        bool minuteOk = false;
        const int hour = parts.size() == 2 ? parts[0].trimmed().toInt(&hourOk) : 0;
        const int minute = parts.size() == 2 ? parts[1].trimmed().toInt(&minuteOk) : 0;
        if (!hourOk || !minuteOk)
            return QStringLiteral("\"%1\" is not a time hh:mm").arg(t);
        for (int i = 0; i < hourWidth; ++i)
            image[base + i] = char((unsigned(hour) >> (8 * i)) & 0xFF);
        image[minuteOffset] = char(minute & 0xFF);
        return {};
    };
    f.decodeCustom = [hourWidth, minuteOffset](const QByteArray &image, int base) -> std::optional<FieldValue> {
        unsigned hour = 0;
        for (int i = hourWidth - 1; i >= 0; --i)
            hour = (hour << 8) | uint8_t(image[base + i]);
        const auto twoDigits = [](unsigned n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        return FieldValue(twoDigits(hour) + QLatin1Char(':') + twoDigits(uint8_t(image[minuteOffset])));
    };
    return f;
}

QVector<FieldDescriptor> decimalBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def)
{
    QVector<FieldDescriptor> boxes;
    for (int i = 0; i < count; ++i)
        boxes << decimal(offset + i, 1, keyPattern.arg(i + 1), editName(firstEdit + i), def);
    return boxes;
}

QVector<FieldDescriptor> hexByteBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def)
{
    QVector<FieldDescriptor> boxes;
    for (int i = 0; i < count; ++i)
        boxes << hexBytes(offset + i, 1, keyPattern.arg(i + 1), editName(firstEdit + i), def);
    return boxes;
}

FieldDescriptor shownColumn(const QString &key, const QString &control, ValueKind kind)
{
    FieldValue def;
    if (kind == ValueKind::Text)
        def = QString();
    else if (kind != ValueKind::Check)
        def = 0;
    return make(Encoding::None, kind, 0, 0, key, control, def);
}

FieldDescriptor rowBitColumn(int offset, int width, const QString &key, const QString &control)
{
    return make(Encoding::RowBit, ValueKind::Check, offset, width, key, control, false);
}

FieldDescriptor bitColumn(int offset, int stride, int bit, const QString &key, const QString &control)
{
    FieldDescriptor f = make(Encoding::Bit, ValueKind::Check, offset, 1, key, control, false);
    f.stride = stride;
    f.bit = bit;
    return f;
}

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

FieldDescriptor integerColumn(int offset, int stride, int width, const QString &key, const QString &control)
{
    FieldDescriptor f = make(Encoding::Decimal, ValueKind::Integer, offset, width, key, control, 0);
    f.stride = stride;
    f.maximum = widthMaximum(width);
    return f;
}

FieldDescriptor hexWordColumn(int offset, int stride, const QString &key, const QString &control)
{
    FieldDescriptor f = hexWord(offset, key, control, QStringLiteral("0000"));
    f.stride = stride;
    return f;
}

FieldDescriptor pickColumn(int offset, int stride, const QString &key, const QString &control, const QStringList &items)
{
    FieldDescriptor f = make(Encoding::PickText, ValueKind::Text, offset, 1, key, control, QString());
    f.stride = stride;
    f.items = items;
    return f;
}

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
