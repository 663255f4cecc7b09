#include "FieldBuilders.h"

namespace aviary::fields {

namespace {

FieldSpec make(Encoding encoding, ValueKind kind, int offset, int width, const QString &key, const QString &control,
               FieldValue def)
{
    FieldSpec f;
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

FieldSpec number(Encoding encoding, int offset, int width, const QString &key, const QString &control, const QString &def)
{
    FieldSpec f = make(encoding, ValueKind::Text, offset, width, key, control, def);
    f.maximum = widthMaximum(width);
    return f;
}

QString editName(int n) { return QStringLiteral("Edit%1").arg(n); }

} // namespace

FieldSpec flag(int offset, const QString &key, const QString &control, bool def)
{
    return make(Encoding::Flag, ValueKind::Check, offset, 1, key, control, def);
}

FieldSpec bit(int offset, int bit, const QString &key, const QString &control, bool def)
{
    FieldSpec f = make(Encoding::Bit, ValueKind::Check, offset, 1, key, control, def);
    f.bit = bit;
    return f;
}

FieldSpec itemIndex(int offset, const QString &key, const QString &control, const QStringList &items, int def)
{
    FieldSpec f = make(Encoding::ItemIndex, ValueKind::Index, offset, 1, key, control, def);
    f.items = items;
    return f;
}

FieldSpec indexBit(int offset, int bit, const QString &key, const QString &control, const QStringList &items, int def)
{
    FieldSpec f = itemIndex(offset, key, control, items, def);
    f.encoding = Encoding::IndexBit;
    f.bit = bit;
    return f;
}

FieldSpec decimal(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return number(Encoding::Decimal, offset, width, key, control, def);
}

FieldSpec decimalBigEndian(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return number(Encoding::DecimalBE, offset, width, key, control, def);
}

FieldSpec hexWord(int offset, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::HexWord, ValueKind::Text, offset, 2, key, control, def).withMaxLength(4);
}

FieldSpec hexBytes(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::HexBytes, ValueKind::Text, offset, width, key, control, def).withMaxLength(2 * width);
}

FieldSpec text(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::Text, ValueKind::Text, offset, width, key, control, def).withMaxLength(width - 1);
}

FieldSpec fixedText(int offset, int width, const QString &key, const QString &control, const QString &def)
{
    return make(Encoding::FixedText, ValueKind::Text, offset, width, key, control, def).withMaxLength(width);
}

QVector<FieldSpec> decimalBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def)
{
    QVector<FieldSpec> boxes;
    for (int i = 0; i < count; ++i)
        boxes << decimal(offset + i, 1, keyPattern.arg(i + 1), editName(firstEdit + i), def);
    return boxes;
}

QVector<FieldSpec> hexByteBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def)
{
    QVector<FieldSpec> boxes;
    for (int i = 0; i < count; ++i)
        boxes << hexBytes(offset + i, 1, keyPattern.arg(i + 1), editName(firstEdit + i), def);
    return boxes;
}

FieldSpec shownColumn(const QString &key, const QString &control, ValueKind kind)
{
    FieldValue def;
    if (kind == ValueKind::Text)
        def = QString();
    else if (kind != ValueKind::Check)
        def = 0;
    return make(Encoding::None, kind, 0, 0, key, control, def);
}

FieldSpec rowBitColumn(int offset, int width, const QString &key, const QString &control)
{
    return make(Encoding::RowBit, ValueKind::Check, offset, width, key, control, false);
}

FieldSpec bitColumn(int offset, int stride, int bit, const QString &key, const QString &control)
{
    FieldSpec f = make(Encoding::Bit, ValueKind::Check, offset, 1, key, control, false);
    f.stride = stride;
    f.bit = bit;
    return f;
}

FieldSpec textColumn(int offset, int stride, int width, const QString &key, const QString &control)
{
    FieldSpec f = text(offset, width, key, control, QString());
    f.stride = stride;
    return f;
}

FieldSpec fixedTextColumn(int offset, int stride, int width, const QString &key, const QString &control)
{
    FieldSpec f = fixedText(offset, width, key, control, QString());
    f.stride = stride;
    return f;
}

FieldSpec integerColumn(int offset, int stride, int width, const QString &key, const QString &control)
{
    FieldSpec f = make(Encoding::Decimal, ValueKind::Integer, offset, width, key, control, 0);
    f.stride = stride;
    f.maximum = widthMaximum(width);
    return f;
}

FieldSpec pickColumn(int offset, int stride, const QString &key, const QString &control, const QStringList &items)
{
    FieldSpec f = make(Encoding::PickText, ValueKind::Text, offset, 1, key, control, QString());
    f.stride = stride;
    f.items = items;
    return f;
}

TableSpec table(const QString &key, const QString &control, int rowCount, const QVector<FieldSpec> &columns)
{
    TableSpec t;
    t.key = key;
    t.control = control;
    t.rowCount = rowCount;
    t.columns = columns;
    return t;
}

} // namespace aviary::fields
