#pragma once
// The Heron3 configuration image (8192 bytes, two parts of 4096) as a layout
// table, and the data protocol rule its window and its layout share. No
// widgets here.
#include "Layout.h"

#include <optional>

namespace aviary {

const Layout &heron3Layout();

// What choosing a data protocol (ComboBox9) does to the other controls.
struct Heron3ProtocolRule {
    std::optional<bool> onlineMode; // CheckBox12 forced to this state
    std::optional<int> transport;   // ComboBox10 forced to this item
    std::optional<bool> toNext;     // CheckBox1 forced to this state (by the window only)
    bool onlineModeEnabled = true;
    bool transportEnabled = true;
    bool toNextEnabled = true;

    static Heron3ProtocolRule forItem(int dataProtocolItem);
};

namespace heron3 {
inline constexpr int kImageSize = 8192;
inline constexpr int kZoneRows = 8;
inline constexpr int kEventRows = 12;
inline constexpr int kOutputRows = 6;
inline constexpr int kUserRows = 40;
inline constexpr int kCodeLength = 3;      // zone and event codes
inline constexpr int kUserTelLength = 17;  // digits; a full number has no terminator
inline constexpr int kPhoneLength = 16;    // digits of the six telephone boxes
// Items of ComboBox9 (data protocol) and ComboBox10 (transport).
inline constexpr int kNrv01 = 0;
inline constexpr int kNrv03 = 1;
inline constexpr int kNrv04 = 2;
inline constexpr int kAkc = 3;
inline constexpr int kTcp = 0;
inline constexpr int kUdp = 1;
// The form's placeholder access point name; the window may take another
// from the settings.
QString defaultApn();
QStringList zoneDefinitions();
QStringList zoneTypes();
QStringList outputDefinitions();
} // namespace heron3

} // namespace aviary
