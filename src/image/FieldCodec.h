#pragma once
// One field's or cell's value to and from its bytes in an image, by its
// descriptor's encoding: the conversions a Layout runs over every field and
// table of a model. Within aviary_image only.
#include "FieldDescriptor.h"

#include <QByteArray>
#include <optional>

namespace aviary::fieldcodec {

// Writes one value at base into image; returns a reason when it cannot be
// converted. Without an image it only says whether it can (not for Custom,
// whose conversion needs one).
QString encodeOne(const FieldDescriptor &spec, const FieldValue &v, QByteArray *image, int base, int row);

// What the image holds for a field or cell, nullopt where it leaves the value
// as it was. A text equal to the one shown now is that one, shared.
// rowDefault: the text a table row starts with, where the column has one.
std::optional<FieldValue> decodeOne(const FieldDescriptor &spec, const QByteArray &image, int base, int row,
                                    const std::optional<FieldValue> &now = std::nullopt,
                                    const FieldValue *rowDefault = nullptr);

// The value a field holds when it has none: false, no item, 0, no text.
FieldValue emptyOf(ValueKind kind);

// Whether the image can store a value as it stands; empty when it can. The
// limits of typing are the window's: a value read from a device or a file
// passes here whatever a box would let one type. A model's own conversion
// is tried on scratch, an image made on first need.
QString checkOne(const FieldDescriptor &spec, const FieldValue &v, int imageSize, int row, QByteArray &scratch);

} // namespace aviary::fieldcodec
