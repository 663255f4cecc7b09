#pragma once
// Whether a window's configuration differs from the one last read, opened,
// saved or written. Values are compared as the images they encode to, so an
// edit that changes nothing a file or the device keeps (a text typed back as
// it was, a number written with a leading zero) leaves the window
// unmodified. A value that cannot be encoded is compared as a value.
#include "Layout.h"

#include <QByteArray>
#include <optional>

namespace aviary {

class ChangeTracker
{
public:
    explicit ChangeTracker(const Layout &layout) : layout_(layout) {}

    // value is now the unmodified state.
    void reset(const ConfigValue &value);
    // A plain image went to the device or a file: that is the unmodified state.
    void resetToImage(const QByteArray &plainImage);
    bool differs(const ConfigValue &value) const;

private:
    const Layout &layout_;
    std::optional<QByteArray> image_; // absent when the value could not be encoded
    std::optional<ConfigValue> value_;
};

} // namespace aviary
