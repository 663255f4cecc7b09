#include "FieldBuilders.h"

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

// The largest unsigned number `width` bytes hold.
qint64 widthMaximum(int width) { return width >= 7 ? std::numeric_limits<qint64>::max() : (qint64(1) << (8 * width)) - 1; }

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

FieldDescriptor itemCode(int offset, const QString &key, const QString &control, const QStringList &items,
                         const QVector<int> &codes, int def)
{
    FieldDescriptor f = make(Encoding::ItemCode, ValueKind::Integer, offset, 1, key, control, def);
    f.items = items;
    f.codes = codes;
    f.maximum = 0xFF;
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
    return make(Encoding::HexWord, ValueKind::Text, offset, 2, key, control, def);
}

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

QVector<FieldDescriptor> withEach(QVector<FieldDescriptor> boxes, const QString &label)
{
    for (FieldDescriptor &f : boxes)
        f.withLabel(label);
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

FieldDescriptor pickColumn(int offset, int stride, const QString &key, const QString &control, const QStringList &items)
{
    FieldDescriptor f = make(Encoding::PickText, ValueKind::Text, offset, 1, key, control, QString());
    f.stride = stride;
    f.items = items;
    return f;
}

FieldDescriptor eventCodeColumn(int offset, int stride, const QString &key, const QString &control)
{
    return textColumn(offset, stride, 10, key, control);
}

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

QVector<TableRow> eventRows(const QStringList &names)
{
    QVector<TableRow> rows;
    for (int i = 0; i < names.size(); ++i)
        rows << TableRow{{"id", i + 1}, {"name", names[i]}, {"code", QStringLiteral("000000000")}};
    return rows;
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
