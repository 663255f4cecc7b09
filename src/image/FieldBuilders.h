#pragma once
// Short constructors for FieldDescriptor, so that a layout table reads like the
// image table it comes from: offset first, then the name and the control.
#include "FieldDescriptor.h"
#include "TableDescriptor.h"

#include <QVector>

namespace aviary::fields {

// Check boxes.
FieldDescriptor flag(int offset, const QString &key, const QString &control, bool def = false);
FieldDescriptor bit(int offset, int bit, const QString &key, const QString &control, bool def = false);

// Combo boxes.
FieldDescriptor itemIndex(int offset, const QString &key, const QString &control, const QStringList &items, int def);
FieldDescriptor indexBit(int offset, int bit, const QString &key, const QString &control, const QStringList &items, int def);

// Edit boxes. Decimal fields accept 0 .. the largest number of their width
// unless a layout sets another range.
FieldDescriptor decimal(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldDescriptor decimalBigEndian(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldDescriptor hexWord(int offset, const QString &key, const QString &control, const QString &def);
FieldDescriptor hexBytes(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldDescriptor text(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldDescriptor fixedText(int offset, int width, const QString &key, const QString &control, const QString &def);

// A password of exactly `width` characters, NUL-padded, with no terminator of its own.
FieldDescriptor fixedPassword(int offset, int width, const QString &key, const QString &control, const QString &def);

// A time "hh:mm" kept in two numbers: the hour (hourWidth bytes) at
// hourOffset, the minute (one byte) at minuteOffset; shown with two digits each.
FieldDescriptor hoursMinutes(int hourOffset, int hourWidth, int minuteOffset, const QString &key, const QString &control,
                             const QString &def);

// A row of boxes, one byte each: an IP address (decimal octets) or a MAC
// address (hexadecimal bytes). keyPattern holds %1 for the box number from 1;
// the controls are Edit<firstEdit> .. Edit<firstEdit + count - 1>.
QVector<FieldDescriptor> decimalBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def);
QVector<FieldDescriptor> hexByteBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def);

// Table columns; row i lies at offset + stride * i.
FieldDescriptor shownColumn(const QString &key, const QString &control, ValueKind kind);
FieldDescriptor rowBitColumn(int offset, int width, const QString &key, const QString &control);
FieldDescriptor bitColumn(int offset, int stride, int bit, const QString &key, const QString &control);
FieldDescriptor textColumn(int offset, int stride, int width, const QString &key, const QString &control);
FieldDescriptor fixedTextColumn(int offset, int stride, int width, const QString &key, const QString &control);
FieldDescriptor integerColumn(int offset, int stride, int width, const QString &key, const QString &control);
FieldDescriptor hexWordColumn(int offset, int stride, const QString &key, const QString &control);
FieldDescriptor pickColumn(int offset, int stride, const QString &key, const QString &control, const QStringList &items);

// A table of rowCount rows; the caller adds its default rows.
TableDescriptor table(const QString &key, const QString &control, int rowCount, const QVector<FieldDescriptor> &columns);

} // namespace aviary::fields
