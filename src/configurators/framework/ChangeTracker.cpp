/*
 * Remembers the last unmodified configuration as an encoded image, together with the value when it
 * came from a value. differs compares a new value against that.
 */
#include "ChangeTracker.h"

namespace aviary {

void ChangeTracker::reset(const ConfigValue &value)
{
    const Layout::Encoded encoded = layout_.encode(value);
    image_ = encoded.ok() ? std::optional(encoded.image) : std::nullopt;
    value_ = value;
}

void ChangeTracker::resetToImage(const QByteArray &plainImage)
{
    image_ = plainImage;
    value_.reset();
}

bool ChangeTracker::differs(const ConfigValue &value) const
{
    const Layout::Encoded encoded = layout_.encode(value);
    if (encoded.ok() && image_)
        return encoded.image != *image_;
    // Neither encodes: the texts as they stand decide.
    if (!encoded.ok() && !image_ && value_)
        return value != *value_;
    // The value is counted as changed when only one side encodes, or when only an image is held.
    return true;
}

} // namespace aviary
