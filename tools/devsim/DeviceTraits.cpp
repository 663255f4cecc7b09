/*
 * Maps each model to its fixed traits through one static table, searched entry by entry. The first
 * entry, Lark, is the answer for a model the table lacks. Finchv2 has an empty boot token, and
 * Puffin has no image and no configuration write.
 */
#include "DeviceTraits.h"

#include <array>

namespace aviary::devsim {

const DeviceTraits &traitsFor(Model model)
{
    // Finchv2's own bootloader speaks USB HID; on the serial line it has none.
    static const std::array<DeviceTraits, 7> table = {{
        {Model::Lark, 4096, 1, true, false, WriteForm::Single, "Lark_070125", false, false},
        {Model::Finch, 4096, 1, true, false, WriteForm::Sealed, "Wren_110301", false, false},
        {Model::Finchv2, 4096, 1, true, false, WriteForm::Sealed, {}, false, false},
        {Model::Puffin, 0, 0, false, false, WriteForm::None, "Puffin_boot_v1", true, false},
        {Model::Plover, 8192, 2, true, false, WriteForm::TwoParts, "Ploverv2_081122", false, false},
        {Model::Heron3, 8192, 2, true, false, WriteForm::TwoParts, "Heron_071122", false, true},
        {Model::Osprey, 12288, 3, false, true, WriteForm::ThreeParts, "Heron_071122", false, true},
    }};
    // A linear search of seven entries; the first match wins.
    for (const DeviceTraits &t : table)
        if (t.model == model)
            return t;
    // Reached only for a model with no row in the table.
    return table.front();
}

} // namespace aviary::devsim
