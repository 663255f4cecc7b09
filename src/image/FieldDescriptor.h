#pragma once
// Descriptors of a configuration image: one FieldDescriptor per window control or
// table column, saying where its value lies in the image and how it is
// encoded. A model's layout is a list of these, read next to its image table.
#include "FieldValue.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <limits>
#include <optional>

class QByteArray;

namespace aviary {

enum class Encoding {
    None,      // shown, not stored (row names, read-only columns)
    Flag,      // check state as one byte 0/1; any byte but 0 reads as checked
    Bit,       // check state as bit `bit` of the byte at offset (other bits kept)
    RowBit,    // table Boolean: bit (bit + row) of a little-endian mask of `width` bytes
    ItemIndex, // item index as one byte; -1 (none) is stored as 0xFF; read back signed
    IndexBit,  // item index: bit `bit` of the byte set when the index is not 0 (none, -1, sets it too)
    Decimal,   // decimal text (or integer) as unsigned little-endian, cut to `width`
    DecimalBE, // as Decimal, high byte first
    HexWord,   // four hexadecimal digits as a 16-bit little-endian number ("ABCD" -> CD AB)
    HexBytes,  // two hexadecimal digits per byte, first byte first ("A" -> 0A for one byte)
    Text,      // characters NUL-terminated within `width` bytes (a full slot has no NUL)
    FixedText, // up to `width` characters, NUL-padded, no terminator of its own
    PickText,  // table text: its position in `items` (any case); not in the list -> 0xFF;
               // a byte beyond the list reads as `outOfRangeText`, but 0xFF reads as the
               // row's first text where that is itself outside the list ("PGM")
    ItemCode,  // item chosen by its code: the value is the code byte itself, so a code
               // that is not in `codes` is kept; `items[i]` is the text of `codes[i]`
    Custom,    // the model's own conversion (encodeCustom / decodeCustom)
};

// When a stored text (Text, FixedText) is taken from an image; otherwise the
// value keeps what it held before the image was read.
enum class TextRead {
    Always,
    UnlessEmpty,  // an empty slot leaves the value
    IfTerminated, // only with a NUL within the first width - 1 bytes
};

struct FieldDescriptor {
    QString key;     // readable name: JSON key and value key ("accountNumber")
    QString control; // window object name or table field name ("Edit2", "Alarm_Code")
    QString label;   // caption shown beside the control, for messages
    ValueKind kind = ValueKind::Text;
    Encoding encoding = Encoding::None;
    int offset = 0;
    int width = 1;
    int bit = 0;
    int stride = 0; // table columns: bytes between consecutive rows (0 for RowBit)
    bool signedRead = false; // Decimal of one byte shown as a signed number
    TextRead textRead = TextRead::Always;
    FieldValue defaultValue;

    // Decimal numbers a text may hold: the builders set what the width can
    // store; a field whose larger numbers are cut to its width says so with
    // withRange. What a box lets one type is the window's business, not the
    // layout's: the image keeps whatever it can store.
    qint64 minimum = 0;
    qint64 maximum = std::numeric_limits<qint32>::max();
    QStringList items;   // item list (ItemIndex, IndexBit, ItemCode) or pick list (PickText)
    QVector<int> codes;  // ItemCode: the code of each item
    // Key of a check box that switches this field off: while it is clear the
    // field shows empty, stores 0 and is not checked.
    QString enabledBy;
    QString outOfRangeText = QStringLiteral("ERROR");

    // Custom: encode returns an error text ("" when fine); decode returns
    // nullopt to leave the value as it was. `base` is offset + stride * row.
    std::function<QString(const FieldValue &value, QByteArray &image, int base)> encodeCustom;
    std::function<std::optional<FieldValue>(const QByteArray &image, int base)> decodeCustom;

    bool stored() const { return encoding != Encoding::None; }
    // ItemCode: the first item whose code is code, or -1.
    int itemOfCode(int code) const { return int(codes.indexOf(code)); }

    // Fluent adjustments used by the layout tables.
    FieldDescriptor &withLabel(const QString &text) { label = text; return *this; }
    FieldDescriptor &withRange(qint64 lo, qint64 hi) { minimum = lo; maximum = hi; return *this; }
    FieldDescriptor &withEnabledBy(const QString &checkBoxKey) { enabledBy = checkBoxKey; return *this; }
    FieldDescriptor &readWhen(TextRead rule) { textRead = rule; return *this; }
    // A one-byte number shown signed: its range is that of a signed byte,
    // and a minus sign is taken.
    FieldDescriptor &readSigned()
    {
        signedRead = true;
        minimum = -(qint64(1) << (8 * width - 1));
        maximum = (qint64(1) << (8 * width - 1)) - 1; // 200 would read back as -56
        return *this;
    }
};

// The first element whose member (a QString) equals name, or nullptr.
template <typename Container, typename Member>
const typename Container::value_type *findByName(const Container &items, Member member, const QString &name)
{
    for (const auto &item : items)
        if (item.*member == name)
            return &item;
    return nullptr;
}

} // namespace aviary
