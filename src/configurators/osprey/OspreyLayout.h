#pragma once
// The Osprey configuration image (12288 bytes, three parts of 4096) as a
// layout table, and the data protocol rule its window and its layout share.
// No widgets here.
#include "Layout.h"

#include <optional>

namespace aviary {

const Layout &ospreyLayout();

// An image as showImage shows it over the window's current value: what the
// image does not set keeps its value in `current` (row 0's serial number, a
// keypad's PGM count, an empty event slot, a phone slot without terminator),
// and the panel's hardware is the version text of the status bar.
ConfigValue ospreyImageToValue(const QByteArray &image, ConfigValue current, const QString &panelHardware);

// What choosing a data protocol (ComboBox9) does to the transport options.
struct OspreyProtocolRule {
    std::optional<bool> toNext;   // CheckBox1 "GPRS IP to next" forced to this state
    std::optional<bool> online;   // CheckBox12 "Online Mode"
    std::optional<int> transport; // ComboBox10 forced to this item
    bool toNextEnabled = true;
    bool onlineEnabled = true;
    bool transportEnabled = true;

    static OspreyProtocolRule forItem(int dataProtocolItem);
};

namespace osprey {
inline constexpr int kImageSize = 12288;
inline constexpr int kZoneRows = 32;
inline constexpr int kEventRows = 19;
inline constexpr int kOutputRows = 6;
inline constexpr int kUserRows = 40;
inline constexpr int kModuleRows = 16;
inline constexpr int kPartitionRows = 8;

// Where a zone's module number and input number lie (row i at + i).
inline constexpr int kZoneModuleOffset = 416;
inline constexpr int kZoneInputOffset = 448;
// Bus-module serial numbers: row m at + 4 * m; the first byte is the type code.
inline constexpr int kModuleSerialOffset = 8194;
inline constexpr int kModuleSerialSize = 4;

// Item indexes of ComboBox9.
inline constexpr int kNrv01 = 0;
inline constexpr int kNrv03 = 1;
inline constexpr int kNrv04 = 2;
inline constexpr int kAkc = 3;

// Table and column keys the bus-module code works on.
inline const QString kZones = QStringLiteral("zones");
inline const QString kModules = QStringLiteral("modules");
inline const QString kZoneId = QStringLiteral("id");
inline const QString kZoneModule = QStringLiteral("module");
inline const QString kModuleId = QStringLiteral("id");
inline const QString kModuleSerial = QStringLiteral("serial");
inline const QString kModuleHardware = QStringLiteral("hardware");
inline const QString kModuleInputs = QStringLiteral("inputs");
inline const QString kModuleOutputs = QStringLiteral("outputs");

QStringList zoneDefinitions();
QStringList zoneTypes();
QStringList outputDefinitions();
QStringList partitionNumbers();
} // namespace osprey

} // namespace aviary
