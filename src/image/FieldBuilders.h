#pragma once
// Short constructors for FieldSpec, so that a layout table reads like the
// image table it comes from: offset first, then the name and the control.
#include "FieldSpec.h"
#include "TableSpec.h"

#include <QVector>

namespace aviary::fields {

// Check boxes.
FieldSpec flag(int offset, const QString &key, const QString &control, bool def = false);
FieldSpec bit(int offset, int bit, const QString &key, const QString &control, bool def = false);

// Combo boxes.
FieldSpec itemIndex(int offset, const QString &key, const QString &control, const QStringList &items, int def);
FieldSpec indexBit(int offset, int bit, const QString &key, const QString &control, const QStringList &items, int def);

// Edit boxes. Decimal fields accept 0 .. the largest number of their width
// unless a layout sets another range.
FieldSpec decimal(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldSpec decimalBigEndian(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldSpec hexWord(int offset, const QString &key, const QString &control, const QString &def);
FieldSpec hexBytes(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldSpec text(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldSpec fixedText(int offset, int width, const QString &key, const QString &control, const QString &def);

// A row of boxes, one byte each: an IP address (decimal octets) or a MAC
// address (hexadecimal bytes). keyPattern holds %1 for the box number from 1;
// the controls are Edit<firstEdit> .. Edit<firstEdit + count - 1>.
QVector<FieldSpec> decimalBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def);
QVector<FieldSpec> hexByteBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def);

// Table columns; row i lies at offset + stride * i.
FieldSpec shownColumn(const QString &key, const QString &control, ValueKind kind);
FieldSpec rowBitColumn(int offset, int width, const QString &key, const QString &control);
FieldSpec bitColumn(int offset, int stride, int bit, const QString &key, const QString &control);
FieldSpec textColumn(int offset, int stride, int width, const QString &key, const QString &control);
FieldSpec fixedTextColumn(int offset, int stride, int width, const QString &key, const QString &control);
FieldSpec integerColumn(int offset, int stride, int width, const QString &key, const QString &control);
FieldSpec pickColumn(int offset, int stride, const QString &key, const QString &control, const QStringList &items);

// A table of rowCount rows; the caller adds its default rows.
TableSpec table(const QString &key, const QString &control, int rowCount, const QVector<FieldSpec> &columns);

} // namespace aviary::fields
