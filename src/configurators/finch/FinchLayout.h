#pragma once
// The Finch configuration image (4096 bytes, shown as Wren) as a layout
// table, and the data protocol rule its window and its layout share. No
// widgets here.
#include "Layout.h"

#include <optional>

namespace aviary {

const Layout &finchLayout();
// The second hardware version: the same image, fewer fields (no custom MAC
// switch, pulse time, PGM mode or zone types); read and shown only.
const Layout &finchv2Layout();

// The configuration the default file holds: the form defaults, with a pulse
// time (the form starts with an empty box, which cannot be stored).
ConfigValue finchDefaultConfiguration();

// What choosing a data protocol (ComboBox1) does to the other controls.
struct FinchProtocolRule {
    std::optional<int> transport; // ComboBox2 forced to this item
    bool transportEnabled = true;
    bool serialEnabled = true;       // Edit1, EBS serial number
    bool slaveAddressEnabled = true; // Edit17, RRK1 slave address

    static FinchProtocolRule forItem(int dataProtocolItem);
};

namespace finch {
// Item indexes of ComboBox1.
inline constexpr int kNrv03 = 0;
inline constexpr int kEbs = 1;
inline constexpr int kRrk1 = 2;
inline constexpr int kInputRows = 2;
inline constexpr int kEventRows = 5;
inline constexpr int kDefaultPanelCode = 0x01;
// The item ComboBox3 shows for a stored code that no panel has.
QString unknownPanelText(int code); // "Unknown panel (0x5A)"
} // namespace finch

} // namespace aviary
