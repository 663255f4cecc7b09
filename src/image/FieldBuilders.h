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
// items[i] stored as codes[i]; the value is the code (def one of them).
FieldDescriptor itemCode(int offset, const QString &key, const QString &control, const QStringList &items,
                         const QVector<int> &codes, int def);

// Edit boxes. Decimal fields accept 0 .. the largest number of their width
// unless a layout sets another range.
FieldDescriptor decimal(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldDescriptor decimalBigEndian(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldDescriptor hexWord(int offset, const QString &key, const QString &control, const QString &def);
FieldDescriptor hexBytes(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldDescriptor text(int offset, int width, const QString &key, const QString &control, const QString &def);
FieldDescriptor fixedText(int offset, int width, const QString &key, const QString &control, const QString &def);

// A telephone number in slot `slot` of a block of NUL-terminated slots of
// slotSize bytes from blockOffset (the window takes digits only).
FieldDescriptor telSlot(int blockOffset, int slotSize, int slot, const QString &key, const QString &control,
                        const QString &def);

// A masked "hh:mm" box whose hours and minutes lie apart, each a
// little-endian number of its width. A blank hour or minute cannot be stored.
FieldDescriptor hoursMinutes(int hoursOffset, int hoursWidth, int minutesOffset, int minutesWidth, const QString &key,
                             const QString &control, const QString &def);

// A row of boxes, one byte each: an IP address (decimal octets) or a MAC
// address (hexadecimal bytes). keyPattern holds %1 for the box number from 1;
// the controls are Edit<firstEdit> .. Edit<firstEdit + count - 1>.
QVector<FieldDescriptor> decimalBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def);
QVector<FieldDescriptor> hexByteBoxes(int offset, int count, const QString &keyPattern, int firstEdit, const QString &def);
// The boxes with one caption.
QVector<FieldDescriptor> withEach(QVector<FieldDescriptor> boxes, const QString &label);

// Table columns; row i lies at offset + stride * i.
FieldDescriptor shownColumn(const QString &key, const QString &control, ValueKind kind);
FieldDescriptor rowBitColumn(int offset, int width, const QString &key, const QString &control);
FieldDescriptor bitColumn(int offset, int stride, int bit, const QString &key, const QString &control);
FieldDescriptor textColumn(int offset, int stride, int width, const QString &key, const QString &control);
FieldDescriptor fixedTextColumn(int offset, int stride, int width, const QString &key, const QString &control);
FieldDescriptor integerColumn(int offset, int stride, int width, const QString &key, const QString &control);
// An event code of `length` characters 0-9, A-F and a NUL.
FieldDescriptor codeColumn(int offset, int stride, int length, const QString &key, const QString &control);
FieldDescriptor hexWordColumn(int offset, int stride, const QString &key, const QString &control);
FieldDescriptor pickColumn(int offset, int stride, const QString &key, const QString &control, const QStringList &items);
// An event code: nine characters 0..9, A..F and a NUL in 10 bytes.
FieldDescriptor eventCodeColumn(int offset, int stride, const QString &key, const QString &control);

// The rows an inputs table of the Ethernet communicators starts with:
// "Input 1" .. "Input count", nothing reported, codes "000000000", type "NC".
QVector<TableRow> inputRows(int count);
// The rows an events table starts with: ids from 1, the names, codes "000000000".
QVector<TableRow> eventRows(const QStringList &names);
// The panels' outputs OUT1.. with their first definitions ("PGM", outside
// the pick list, is stored as 0xFF until another is chosen).
QVector<TableRow> outputRows(const QStringList &definitions);

// A table of rowCount rows; the caller adds its default rows.
TableDescriptor table(const QString &key, const QString &control, int rowCount, const QVector<FieldDescriptor> &columns);

} // namespace aviary::fields
