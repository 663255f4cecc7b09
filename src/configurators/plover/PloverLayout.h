#pragma once
// The Plover configuration image (8192 bytes, two parts of 4096) as a layout
// table. No widgets here.
#include "Layout.h"

namespace aviary {

const Layout &ploverLayout();

namespace plover {
inline constexpr int kImageSize = 8192;
inline constexpr int kZoneRows = 1;
inline constexpr int kUserRows = 200;
inline constexpr int kUserTelLength = 17;   // digits; a full number has no terminator
inline constexpr int kAdminTelLength = 16;  // digits of Edit2 and Edit4
// Items of ComboBox10 and the zone type pick list.
inline constexpr int kLevelMode = 0;
inline constexpr int kPulseMode = 1;
QStringList switchModes();
QStringList zoneTypes();
} // namespace plover

} // namespace aviary
