#include "PloverLayout.h"

#include "FieldBuilders.h"

namespace aviary {

using namespace fields;

QStringList plover::switchModes() { return {QStringLiteral("Level mode"), QStringLiteral("Pulse mode")}; }
QStringList plover::zoneTypes() { return {QStringLiteral("EOL"), QStringLiteral("NC"), QStringLiteral("NO")}; }

namespace {

using namespace plover;

// Administrator numbers: six NUL-terminated slots of 18 bytes from 256; the
// window fills the first two, the others stay 0.
constexpr int kAdminSlots = 256;
constexpr int kAdminSlotSize = 18;

QVector<FieldDescriptor> ploverFields()
{
    QVector<FieldDescriptor> f;
    // offset, (bit | width), key, control, form default
    f << bit(9, 4, "tel1Enable", "CheckBox10").withLabel("enable");
    f << bit(9, 5, "tel2Enable", "CheckBox11").withLabel("enable");
    f << fixedText(10, 6, "remoteControlPassword", "Edit30", "680975")
             .withLabel("SMS Remote Control Password (6 symbols):");
    f << flag(19, "allowAllIncoming", "CheckBox12").withLabel("Allow all incoming TEL numbers");
    f << decimal(224, 2, "outputPulseTime", "Edit3", "10").withLabel("Output Pulse time:");
    // The form shows "Pulse mode" with no item selected, which is stored as 0xFF.
    f << itemIndex(226, "outputSwitchMode", "ComboBox10", switchModes(), -1).withLabel("Output switch mode:");
    f << telSlot(kAdminSlots, kAdminSlotSize, 0, "tel1", "Edit2", "0").withLabel("Tel.1  +");
    f << telSlot(kAdminSlots, kAdminSlotSize, 1, "tel2", "Edit4", "0").withLabel("Tel.2  +");
    return f;
}

// The one input: enable bits, wiring type, timings and SMS texts, each a
// per-zone array of its own.
TableDescriptor zonesTable()
{
    TableDescriptor t = table("zones", "ClientDataSet1", kZoneRows, {
        shownColumn("id", "Zone_ID", ValueKind::Integer).withLabel("Zn"),
        shownColumn("name", "Zn_Name", ValueKind::Text).withLabel("Zn Name"),
        rowBitColumn(128, 1, "alarm", "Alarm").withLabel("A"),
        rowBitColumn(129, 1, "restore", "Restore").withLabel("R"),
        pickColumn(144, 1, "type", "Zone_Type", zoneTypes()).withLabel("Type"),
        textColumn(512, 21, 21, "alarmText", "Alarm_Text").withLabel("Alarm text"),
        textColumn(768, 21, 21, "restoreText", "Restore_Text").withLabel("Restore Text"),
        integerColumn(160, 2, 2, "speed", "Zn_Speed").withLabel("Speed"),
        integerColumn(192, 2, 2, "repeat", "Zn_Repeat").withLabel("Repeat"),
    });
    for (int i = 1; i <= kZoneRows; ++i)
        t.defaultRows << TableRow{{"id", i},
                                  {"name", QStringLiteral("Zone %1").arg(i)},
                                  {"alarm", false},
                                  {"restore", false},
                                  {"type", QStringLiteral("NO")},
                                  {"alarmText", QStringLiteral("Zone%1 Alarm").arg(i)},
                                  {"restoreText", QStringLiteral("Zone%1 Restore").arg(i)},
                                  {"speed", 200},
                                  {"repeat", 60}};
    return t;
}

// Part 2 of the image: one 18-byte record per user from 4098, the active
// flag in bit 0 of its first byte, the number in the other 17.
constexpr int kUserRecords = 4098;
constexpr int kUserRecordSize = 18;

TableDescriptor usersTable()
{
    TableDescriptor t = table("users", "ClientDataSet4", kUserRows, {
        shownColumn("id", "User_ID", ValueKind::Integer).withLabel("ID"),
        fixedTextColumn(kUserRecords + 1, kUserRecordSize, kUserTelLength, "tel", "User_Tel")
            .withLabel("User Tel."),
        bitColumn(kUserRecords, kUserRecordSize, 0, "active", "User_Active").withLabel("User Active"),
    });
    for (int i = 1; i <= kUserRows; ++i)
        t.defaultRows << TableRow{{"id", i}, {"tel", QStringLiteral("0")}, {"active", false}};
    return t;
}

} // namespace

const Layout &ploverLayout()
{
    static const Layout layout(Model::Plover, kImageSize, true, ploverFields(), {zonesTable(), usersTable()});
    return layout;
}

} // namespace aviary
