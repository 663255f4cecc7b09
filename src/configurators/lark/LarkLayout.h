#pragma once
// The Lark configuration image (4096 bytes) as a layout table, and the data
// protocol rule its window and its layout share. No widgets here.
#include "Layout.h"

#include <optional>

namespace aviary {

const Layout &larkLayout();

// What choosing a data protocol (ComboBox1) does to the other controls.
struct LarkProtocolRule {
    std::optional<bool> toNext;   // CheckBox3 forced to this state
    std::optional<int> transport; // ComboBox2 forced to this item
    bool toNextEnabled = true;
    bool transportEnabled = true;
    bool serialEnabled = true;       // Edit1, EBS serial number
    bool slaveAddressEnabled = true; // Edit17, RRK1 slave address

    static LarkProtocolRule forItem(int dataProtocolItem);
};

namespace lark {
// Item indexes of ComboBox1.
inline constexpr int kNrv01 = 0;
inline constexpr int kEbs = 1;
inline constexpr int kRrk1 = 2;
inline constexpr int kInputRows = 4;
inline constexpr int kEventRows = 3;
} // namespace lark

} // namespace aviary
