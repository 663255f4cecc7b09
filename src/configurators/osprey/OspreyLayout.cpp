/*
 * Describes the Osprey configuration image: flat fields for priorities, passwords, GPRS, phone
 * slots and report classes, plus six tables (zones, status events, outputs, users, bus modules,
 * partitions). It also holds the data protocol rule. ospreyLayout builds the Layout once and gives
 * it three quirks. applyProtocolRule forces settings from the chosen protocol. readModulesAndZones
 * fills the module rows and each zone's module text after decoding. writeZoneModules turns those
 * texts back into module and input bytes when encoding. ospreyImageToValue sets the panel's
 * hardware text in module row 0 and then decodes an image onto the caller's current value.
 */
#include "OspreyLayout.h"

#include "AccessPoint.h"
#include "Codec.h"
#include "FieldBuilders.h"
#include "OspreyModules.h"

namespace aviary {

using namespace fields;

// NRV 01 and NRV 04 force Online off and TCP, disabling both. NRV 03 forces To Next off and Online
// on. AKC forces To Next off, Online on and transport item 1 ("UDP"), disabling all three. Any
// other index, including -1, leaves everything free.
OspreyProtocolRule OspreyProtocolRule::forItem(int item)
{
    OspreyProtocolRule r;
    switch (item) {
    case osprey::kNrv01:
    case osprey::kNrv04:
        r.online = false;
        r.transport = 0;
        r.onlineEnabled = r.transportEnabled = false;
        break;
    case osprey::kNrv03:
        r.toNext = false;
        r.online = true;
        r.toNextEnabled = r.onlineEnabled = false;
        break;
    case osprey::kAkc:
        r.toNext = false;
        r.online = true;
        r.transport = 1;
        r.toNextEnabled = r.onlineEnabled = r.transportEnabled = false;
        break;
    default: break; // nothing selected: everything stays free
    }
    return r;
}

// The nine zone definitions used as the pick list of the zones table's Zn_Def column.
QStringList osprey::zoneDefinitions()
{
    return {QStringLiteral("delay"),  QStringLiteral("interior"), QStringLiteral("instant"),
            QStringLiteral("24 hours"), QStringLiteral("silent"), QStringLiteral("fire"),
            QStringLiteral("ON/OFF"), QStringLiteral("interior STAY"), QStringLiteral("instant STAY")};
}

QStringList osprey::zoneTypes() { return {QStringLiteral("EOL"), QStringLiteral("NC"), QStringLiteral("NO")}; }

// Output definitions for the outputs table. "PGM" is deliberately absent (see outputsTable).
QStringList osprey::outputDefinitions()
{
    return {QStringLiteral("Bell"),  QStringLiteral("Buzer"), QStringLiteral("Flash"),
            QStringLiteral("State"), QStringLiteral("Ready"), QStringLiteral("SMS"),
            QStringLiteral("AC OK"), QStringLiteral("Battery OK"), QStringLiteral("DIAL")};
}

// Yields "1" up to kPartitionRows as text. The "0" given to zones 7 to 32 is not among them.
QStringList osprey::partitionNumbers()
{
    QStringList items;
    for (int p = 1; p <= kPartitionRows; ++p)
        items << QString::number(p);
    return items;
}

namespace {

using namespace osprey;

// Phone slots: 28 slots of 18 bytes from 4098, a number of at most 16 digits
// and its NUL; a slot without a NUL in its first 17 bytes is not shown.
constexpr int kPhoneSlots = 4098;
// Worked offsets: slot 6 (csdTel) starts at 4098 + 6 * 18 = 4206. Slot 27 spans 4584..4601, which
// contains the report-class bytes 4592 and 4593.
constexpr int kPhoneSlotSize = 18;

// Each phone number is an 18-byte text field in its slot with form default "0", read from the
// image only when a NUL ends it.
FieldDescriptor phone(int slot, const QString &key, const QString &control, const QString &label)
{
    return text(kPhoneSlots + kPhoneSlotSize * slot, kPhoneSlotSize, key, control, QStringLiteral("0"))
        .withLabel(label)
        .readWhen(TextRead::IfTerminated);
}

// Most fields sit in bytes 1..330. A few lie far up the image, at 3872, 3936 and inside phone slot
// 27.
QVector<FieldDescriptor> ospreyFields()
{
    const QStringList channels = {QStringLiteral("SMS CMS "), QStringLiteral("GPRS CMS"), QStringLiteral("SMS USER")};
    const QStringList silentAudible = {QStringLiteral("Silent"), QStringLiteral("Audible")};
    const QStringList transports = {QStringLiteral("TCP "), QStringLiteral("UDP")};
    // The second set's caption is lost in the form (eight question marks).
    const QStringList characterSets = {QStringLiteral("LATIN"), QStringLiteral("CYRILLIC"), QStringLiteral("LIETUVIŲ")};
    const QStringList protocols = {QStringLiteral("NRV 01 "), QStringLiteral("NRV 03"), QStringLiteral("NRV 04"),
                                   QStringLiteral("AKC")};
    const QStringList smsFormats = {QStringLiteral("NRV 01 SMS"), QStringLiteral("GSM SIG"), QStringLiteral("Gulfstream"),
                                    QStringLiteral("NRV 03 SMS")};
    const QStringList pgmModes = {QStringLiteral("Pulse mode"), QStringLiteral("Level mode")};
    const QString enable = QStringLiteral("enable");

    QVector<FieldDescriptor> f;
    // offset, (bit | width), key, control, form default
    f << itemIndex(1, "priority1", "ComboBox1", channels, 0).withLabel("Priority 1");
    f << itemIndex(2, "priority2", "ComboBox2", channels, 1).withLabel("Priority 2");
    f << itemIndex(3, "priority3", "ComboBox4", channels, 2).withLabel("Priority 3");
    // Byte 4 holds eight enable bits (0..7) and byte 5 four more (0..3). The CheckBox numbers do
    // not follow the bit order.
    f << bit(4, 0, "smsToCmsTel1Enable", "CheckBox3").withLabel(enable);
    f << bit(4, 1, "smsToCmsTel2Enable", "CheckBox4").withLabel(enable);
    f << bit(4, 2, "remoteIp1Enable", "CheckBox2").withLabel(enable);
    f << bit(4, 3, "remoteIp2Enable", "CheckBox5").withLabel(enable);
    f << bit(4, 4, "smsToUserTel1Enable", "CheckBox6").withLabel(enable);
    f << bit(4, 5, "smsToUserTel2Enable", "CheckBox7").withLabel(enable);
    f << bit(4, 6, "dialTel1Enable", "CheckBox8").withLabel(enable);
    f << bit(4, 7, "dialTel2Enable", "CheckBox9").withLabel(enable);
    f << bit(5, 0, "csdTelEnable", "CheckBox10").withLabel(enable);
    f << bit(5, 1, "smsToUserTel3Enable", "CheckBox11").withLabel(enable);
    f << bit(5, 2, "smsToUserTel4Enable", "CheckBox14").withLabel(enable);
    f << bit(5, 3, "smsToUserTel5Enable", "CheckBox15").withLabel(enable);
    f << fixedText(10, 6, "remoteControlPassword", "Edit10", "680975")
             .withLabel("SMS Remote Control Password (6 symbols):");
    f << flag(19, "gprsIpToNext", "CheckBox1").withLabel("GPRS IP to next");
    f << flag(22, "onlineMode", "CheckBox12").withLabel("Online Mode");
    f << itemIndex(23, "transportProtocol", "ComboBox10", transports, 0).withLabel("Transport Protocol");
    f << flag(24, "pingEnable", "CheckBox13").withLabel("PING enable");
    f << decimal(26, 2, "pingInterval", "Edit4", "30").withLabel("Ping Interval");
    f << text(28, 5, "simPin", "Edit12", "9046").withLabel("SIM Card PIN CODE:");
    f << indexBit(36, 0, "medicalAlarm", "ComboBox7", silentAudible, 0).withLabel("Medical [4]+[6]");
    f << indexBit(36, 1, "fireAlarm", "ComboBox11", silentAudible, 0).withLabel("Fire [7]+[9]");
    f << indexBit(36, 2, "panicAlarm", "ComboBox6", silentAudible, 0).withLabel("Panic [1]+[3]");
    f << fixedText(37, 6, "csdPassword", "Edit36", "680975").withLabel("CSD Password (6 symbols):");
    // The time uses two one-byte parts, at 116 and at 112. The form default is 13:00.
    f << hoursMinutes(116, 1, 112, 1, "testTime", "MaskEdit1", "13:00").withLabel("Test Time:");
    // The byte is read as signed, so a stored 0xFF shows as -1.
    f << decimal(114, 1, "testPeriod", "Edit35", "0").withLabel("Test Period:").readSigned();
    f << hexWord(124, "accountNumber", "Edit2", "0000")
             .withLabel("Account Number:");
    // The form default is -1: a new configuration starts with no character set selected, and
    // likewise no CMS SMS format below.
    f << itemIndex(132, "smsCharacterSet", "ComboBox13", characterSets, -1).withLabel("SMS Character Set:");
    f << fixedText(133, 6, "smsPassword", "Edit17", "680975").withLabel("SMS Password (6 symbols):");
    f << decimal(143, 1, "gprsConnectionRequests", "Edit26", "5")
             .withLabel("Number of GPRS connection requests:");
    // The default APN is whatever defaultAccessPointName returns when this list is built, which
    // happens once, on the first ospreyLayout call.
    f << text(144, 56, "apn", "Edit6", defaultAccessPointName()).withLabel("APN:");
    f << text(200, 36, "gprsLogin", "Edit7", QString()).withLabel("Login:");
    f << text(236, 38, "gprsPassword", "Edit8", QString()).withLabel("Password:");
    f << decimal(274, 2, "remotePort1", "Edit13", "1000").withLabel("Remote port 1");
    f << decimal(276, 2, "remotePort2", "Edit14", "1000").withLabel("Remote port 2");
    // Four octet boxes per address, one caption each: Edit18..Edit21 over bytes 280..283 and
    // Edit22..Edit25 over 284..287.
    f << withEach(decimalBoxes(280, 4, "remoteIp1Octet%1", 18, "0"), "Remote IP 1");
    f << withEach(decimalBoxes(284, 4, "remoteIp2Octet%1", 22, "0"), "Remote IP 2");
    f << text(288, 20, "gprsDialTel", "Edit1", "*99***1#").withLabel("Dial Tel:");
    f << text(308, 20, "dataPassword", "Edit27", "680975").withLabel("Data crypting password (6 symbols):");
    // With NRV 03 as the form default, a new configuration has To Next forced off and Online
    // forced on.
    f << itemIndex(328, "dataProtocol", "ComboBox9", protocols, kNrv03).withLabel("Data Protocol");
    f << itemIndex(329, "cmsSmsDataFormat", "ComboBox3", smsFormats, -1).withLabel("CMS SMS Data format:");
    f << decimal(330, 1, "maxDialing", "Edit29", "10").withLabel("Max number of dialing:");

    f << decimal(3872, 2, "pulseTime", "Edit34", "10").withLabel("Pulse Time");
    f << itemIndex(3936, "pgmControlMode", "ComboBox12", pgmModes, 0).withLabel("PGM Control Mode");

    f << phone(0, "smsToUserTel1", "Edit5", "Tel.1  +");
    f << phone(1, "smsToUserTel2", "Edit9", "Tel.2  +");
    f << phone(2, "dialTel1", "Edit11", "Tel.1  +");
    f << phone(3, "dialTel2", "Edit28", "Tel.2  +");
    f << phone(4, "smsToCmsTel1", "Edit15", "Tel.1  +");
    f << phone(5, "smsToCmsTel2", "Edit16", "Tel.2  +");
    f << phone(6, "csdTel", "Edit33", "Tel. CSD  +");
    f << phone(9, "smsToUserTel3", "Edit3", "Tel.3  +");
    f << phone(10, "smsToUserTel4", "Edit37", "Tel.4  +");
    f << phone(11, "smsToUserTel5", "Edit38", "Tel.5  +");

    // Report classes of the two dialed numbers, inside the span of slot 27.
    f << bit(4592, 3, "dialTel1AlarmsRestores", "CheckBox16").withLabel("Alarms/Restores (100)");
    f << bit(4592, 2, "dialTel1Troubles", "CheckBox17").withLabel("Troubles (300)");
    f << bit(4592, 1, "dialTel1OpenClose", "CheckBox18").withLabel("Oupen/Close (400)");
    f << bit(4592, 0, "dialTel1TestsMisc", "CheckBox19").withLabel("Tests/MISC (600)");
    f << bit(4593, 3, "dialTel2AlarmsRestores", "CheckBox20").withLabel("Alarms/Restores (100)");
    f << bit(4593, 2, "dialTel2Troubles", "CheckBox21").withLabel("Troubles (300)");
    f << bit(4593, 1, "dialTel2OpenClose", "CheckBox22").withLabel("Oupen/Close (400)");
    f << bit(4593, 0, "dialTel2TestsMisc", "CheckBox23").withLabel("Tests/MISC (600)");
    return f;
}

// Three-character Contact ID codes of zones and events.
FieldDescriptor eventCode(FieldDescriptor column, const QString &label)
{
    return column.withLabel(label);
}

// The zone's module text stands for two bytes, its module at 416 + i and
// its input at 448 + i, converted through the bus-module rows by the quirks.
FieldDescriptor zoneModuleColumn()
{
    FieldDescriptor f = shownColumn(kZoneModule, "Zn_Module", ValueKind::Text).withLabel("Module");
    f.encoding = Encoding::Custom;
    f.offset = kZoneModuleOffset;
    f.stride = 1;
    return f;
}

TableDescriptor zonesTable()
{
    // Each zone bit column spans 4 bytes, one bit per zone: bypass 368..371, alarm 372..375,
    // restore 376..379. Per zone there is one byte at 384 + i (partition), 768 + i (type) and 800
    // + i (definition). Texts take 21 bytes per zone from 1024 and 1792.
    TableDescriptor t = table(kZones, "ClientDataSet1", kZoneRows, {
        shownColumn(kZoneId, "Zone_ID", ValueKind::Integer).withLabel("Zn"),
        shownColumn("name", "Zn_Name", ValueKind::Text).withLabel("Zn Name"),
        zoneModuleColumn(),
        eventCode(textColumn(512, 4, 4, "code", "Code"), "CID"),
        pickColumn(384, 1, "partition", "Partition", partitionNumbers()).withLabel("Part"),
        rowBitColumn(372, 4, "alarm", "Alarm").withLabel("A"),
        rowBitColumn(376, 4, "restore", "Restore").withLabel("R"),
        pickColumn(768, 1, "type", "Zone_Type", zoneTypes()).withLabel("Type"),
        pickColumn(800, 1, "definition", "Zn_Def", zoneDefinitions()).withLabel("Definition"),
        integerColumn(832, 2, 2, "speed", "Zn_Speed").withLabel("Speed"),
        integerColumn(896, 2, 2, "repeat", "Zn_Repeat").withLabel("Repeat"),
        textColumn(1024, 21, 21, "alarmText", "Alarm_Text").withLabel("Alarm text"),
        textColumn(1792, 21, 21, "restoreText", "Restore_Text").withLabel("Restore Text"),
        rowBitColumn(368, 4, "bypass", "BYP").withLabel("BYP"),
        shownColumn("moduleZone", "Zn_ModZn", ValueKind::Integer).withLabel("M_Zn"),
    });
    const QStringList panelDefinitions = {QStringLiteral("delay"),    QStringLiteral("interior"),
                                          QStringLiteral("instant"),  QStringLiteral("24 hours"),
                                          QStringLiteral("fire"),     QStringLiteral("ON/OFF")};
    for (int n = 1; n <= kZoneRows; ++n) {
        const bool panel = n <= 6;
        // Zones 1 to 6 start on a placeholder, the others on "None": neither is
        // an entry of the module input list, so both are written as no module.
        // Partition "0" of zones 7 to 32 is written as 0xFF and read back as "0".
        const QString definition = panel ? panelDefinitions[n - 1] : QStringLiteral("instant");
        // For example, zone 3 starts as "instant" on "Panel Zn-3" in partition "1" with type NO.
        // Only zone 6 is NC.
        t.defaultRows << TableRow{{kZoneId, n},
                                  {"name", QStringLiteral("Zn%1").arg(n)},
                                  {kZoneModule, panel ? QStringLiteral("Panel Zn-%1").arg(n) : QStringLiteral("None")},
                                  {"code", QStringLiteral("000")},
                                  {"partition", panel ? QStringLiteral("1") : QStringLiteral("0")},
                                  {"alarm", false},
                                  {"restore", false},
                                  {"type", n == 6 ? QStringLiteral("NC") : QStringLiteral("NO")},
                                  {"definition", definition},
                                  {"speed", 200},
                                  {"repeat", 60},
                                  {"alarmText", QStringLiteral("Zn%1 Alarm").arg(n)},
                                  {"restoreText", QStringLiteral("Zn%1 Restore").arg(n)},
                                  {"bypass", false},
                                  {"moduleZone", 0}};
    }
    return t;
}

TableDescriptor eventsTable()
{
    // Codes take 4 bytes per event from 2816, status texts 21 bytes from 3072, and the enable bits
    // 4 bytes from 3832.
    TableDescriptor t = table("events", "ClientDataSet2", kEventRows, {
        shownColumn("id", "Event_ID", ValueKind::Integer).withLabel("ID"),
        shownColumn("name", "Event_Name", ValueKind::Text).withLabel("Name of Status Event"),
        eventCode(textColumn(2816, 4, 4, "code", "Event_Code"), "Code").readWhen(TextRead::UnlessEmpty),
        rowBitColumn(3832, 4, "enable", "Enable").withLabel("E"),
        textColumn(3072, 21, 21, "statusText", "Status_Text").withLabel("Text").readWhen(TextRead::UnlessEmpty),
    });
    struct Event {
        const char *name;
        const char *code;
        const char *status;
    };
    // The array has kEventRows slots, filled by these 19 initializers in row order. "Remote Open"
    // and "Remote Close" share one status text.
    const Event events[kEventRows] = {
        {"Periodical test", "000", "Periodical test"},
        {"GSM level", "000", "GSM level"},
        {"Open", "000", "Open"},
        {"Close", "000", "Close"},
        {"System Reset", "000", "System Reset"},
        {"Remote Open", "000", "Remote O/C"},
        {"Remote Close", "000", "Remote O/C"},
        {"Armed STAY", "000", "Armed STAY"},
        {"Medical", "000", "Medical"},
        {"Fire", "000", "Fire"},
        {"Panic", "000", "Panic"},
        {"Auto Close", "403", "Auto Close"},
        {"Low Battery", "302", "Low Battery"},
        {"Battery Restore", "302", "Battery Restore"},
        {"AC failure", "301", "AC failure"},
        {"AC restore", "301", "AC restore"},
        {"Expansion Module failure", "143", "Exp Mod failure"},
        {"Expansion Module Registered", "333", "Exp Mod Reg"},
        {"New Module added", "531", "New Mod added"},
    };
    for (int e = 0; e < kEventRows; ++e)
        t.defaultRows << TableRow{{"id", e + 1},
                                  {"name", QString::fromLatin1(events[e].name)},
                                  {"code", QString::fromLatin1(events[e].code)},
                                  {"enable", true},
                                  {"statusText", QString::fromLatin1(events[e].status)}};
    return t;
}

TableDescriptor outputsTable()
{
    // One definition byte per output from 3840.
    TableDescriptor t = table("outputs", "ClientDataSet3", kOutputRows, {
        shownColumn("id", "Out_ID", ValueKind::Integer).withLabel("ID"),
        shownColumn("name", "Out_Name", ValueKind::Text).withLabel("Name"),
        pickColumn(3840, 1, "definition", "Out_Def", outputDefinitions()).withLabel("Out definition"),
    });
    // "PGM" is not in the pick list: output 6 is written as 0xFF until chosen,
    // and its 0xFF reads back as "PGM".
    t.defaultRows = outputRows({"Bell", "Flash", "State", "Ready", "Buzer", "PGM"});
    return t;
}

// User record u: 50 bytes from 4608 + 50 * u.
constexpr int kUserRecords = 4608;
constexpr int kUserRecordSize = 50;

// Record layout: bit 0 of byte 0 is active, name at +2, telephone at +19, code at +36 and
// partition bits at +49. For user 3 the record starts at 4608 + 150 = 4758, its code sits at 4794
// and its partition byte at 4807.
TableDescriptor usersTable()
{
    QVector<FieldDescriptor> columns = {
        shownColumn("id", "User_ID", ValueKind::Integer).withLabel("ID"),
        shownColumn("type", "User_Type", ValueKind::Text).withLabel("Type"),
        textColumn(kUserRecords + 2, kUserRecordSize, 17, "name", "User_Name").withLabel("Name"),
        // 17 digits fill the slot; the code follows without a terminator between.
        fixedTextColumn(kUserRecords + 19, kUserRecordSize, 17, "tel", "User_Tel")
            .withLabel("User Tel."),
        textColumn(kUserRecords + 36, kUserRecordSize, 5, "code", "User_Code")
            .withLabel("User Code"),
        bitColumn(kUserRecords, kUserRecordSize, 0, "active", "User_Active").withLabel("User Active"),
    };
    // Bits 0..7 of byte 49 are partitions P1..P8, with columns p1..p8.
    for (int j = 0; j < 8; ++j)
        columns << bitColumn(kUserRecords + 49, kUserRecordSize, j, QStringLiteral("p%1").arg(j + 1),
                             QStringLiteral("User_P%1").arg(j + 1))
                       .withLabel(QStringLiteral("P%1").arg(j + 1));
    TableDescriptor t = table("users", "ClientDataSet4", kUserRows, columns);
    for (int u = 0; u < kUserRows; ++u) {
        // Row 0 is the Master with code 9046 and every partition. The others, typed "USER 2"
        // onward, get code 5019 and P1 only. IDs start at 0.
        const bool master = u == 0;
        TableRow row{{"id", u},
                     {"type", master ? QStringLiteral("Master") : QStringLiteral("USER %1").arg(u + 1)},
                     {"name", QString()},
                     {"tel", QStringLiteral("0")},
                     {"code", master ? QStringLiteral("9046") : QStringLiteral("5019")},
                     {"active", false}};
        for (int j = 1; j <= 8; ++j)
            row.insert(QStringLiteral("p%1").arg(j), master || j == 1);
        t.defaultRows << row;
    }
    return t;
}

// The serial number as 4 bytes, first pair of digits first. Row 0 is the
// panel: its serial is written but never read back from an image.
FieldDescriptor moduleSerialColumn()
{
    FieldDescriptor f = shownColumn(kModuleSerial, "Module_SN", ValueKind::Text)
                            .withLabel("Module SN");
    f.encoding = Encoding::Custom;
    f.offset = kModuleSerialOffset;
    f.width = kModuleSerialSize;
    f.stride = kModuleSerialSize;
    // Rejects any character outside 0-9, A-F, then any length other than eight. An empty string
    // passes the first check and fails the second. On success it writes the four bytes at base,
    // first pair first: "1A2B3C4D" becomes 1A 2B 3C 4D. The empty return means no error.
    f.encodeCustom = [](const FieldValue &v, QByteArray &image, int base) -> QString {
        const QByteArray digits = std::get<QString>(v).toLatin1();
        for (char c : digits)
            if (HexDigitValue(c) < 0)
                return QStringLiteral("\"%1\" is not eight hexadecimal digits 0-9, A-F").arg(std::get<QString>(v));
        if (digits.size() != 2 * kModuleSerialSize)
            return QStringLiteral("\"%1\" is not eight hexadecimal digits 0-9, A-F").arg(std::get<QString>(v));
        HexToBytes(reinterpret_cast<uint8_t *>(image.data() + base), digits.constData(), kModuleSerialSize);
        return {};
    };
    // The rows are filled from the image by readModuleRows, after the columns.
    f.decodeCustom = [](const QByteArray &, int) -> std::optional<FieldValue> { return std::nullopt; };
    return f;
}

TableDescriptor modulesTable()
{
    TableDescriptor t = table(kModules, "ClientDataSet5", kModuleRows, {
        shownColumn(kModuleId, "Module_ID", ValueKind::Integer).withLabel("ID"),
        moduleSerialColumn(),
        shownColumn(kModuleHardware, "Module_HW", ValueKind::Text).withLabel("Hardware"),
        shownColumn(kModuleInputs, "Module_Zn", ValueKind::Text).withLabel("Zn"),
        shownColumn(kModuleOutputs, "Module_PGM", ValueKind::Text).withLabel("PGM"),
    });
    // Every module row starts with serial "00000000" and "0" for hardware, inputs and outputs.
    for (int m = 0; m < kModuleRows; ++m)
        t.defaultRows << TableRow{{kModuleId, m},
                                  {kModuleSerial, QStringLiteral("00000000")},
                                  {kModuleHardware, QStringLiteral("0")},
                                  {kModuleInputs, QStringLiteral("0")},
                                  {kModuleOutputs, QStringLiteral("0")}};
    return t;
}

// Partition record p: 31 bytes from 6656 + 31 * p.
constexpr int kPartitionRecords = 6656;
constexpr int kPartitionRecordSize = 31;

TableDescriptor partitionsTable()
{
    // Record layout: byte 0 holds enable (bit 0), auto arm (1), squawk (2) and remote arm (3). The
    // account is at +6, bell time (2 bytes) at +8, exit at +10, entry at +11, the P1..P8 bits at
    // +13 and the name at +14. Partition 2 starts at 6687, with its name at 6701.
    const int at = kPartitionRecords;
    const int size = kPartitionRecordSize;
    QVector<FieldDescriptor> columns = {
        shownColumn("id", "P_ID", ValueKind::Integer).withLabel("ID"),
        textColumn(at + 14, size, 17, "name", "P_Name").withLabel("Name"),
        bitColumn(at, size, 0, "enable", "P_Enable").withLabel("En"),
        hexWordColumn(at + 6, size, "account", "P_Account")
            .withLabel("Account"),
        integerColumn(at + 11, size, 1, "entryTime", "P_tEntry").withLabel("Entry"),
        integerColumn(at + 10, size, 1, "exitTime", "P_tExit").withLabel("Exit"),
        integerColumn(at + 8, size, 2, "bellTime", "P_tBell").withLabel("Bell"),
    };
    for (int j = 0; j < 8; ++j)
        columns << bitColumn(at + 13, size, j, QStringLiteral("p%1").arg(j + 1), QStringLiteral("P%1").arg(j + 1));
    columns << bitColumn(at, size, 2, "bellSquawk", "P_BellSqawk").withLabel("Squawk")
            << bitColumn(at, size, 1, "autoArm", "P_AutoARM").withLabel("Auto Arm")
            << shownColumn("onMode", "P_ONmode", ValueKind::Text).withLabel("O/C Mode")
            << bitColumn(at, size, 3, "remoteArm", "P_RemOC").withLabel("RemARM");
    TableDescriptor t = table("partitions", "ClientDataSet6", kPartitionRows, columns);
    for (int n = 1; n <= kPartitionRows; ++n) {
        TableRow row{{"id", n},
                     {"name", QStringLiteral("Parttion %1").arg(n)},
                     {"enable", true},
                     {"account", QStringLiteral("0000")},
                     {"entryTime", 15},
                     {"exitTime", 20},
                     {"bellTime", 120},
                     {"bellSquawk", false},
                     {"autoArm", false},
                     {"onMode", QStringLiteral("Pulse")},
                     {"remoteArm", false}};
        for (int j = 1; j <= 8; ++j)
            row.insert(QStringLiteral("p%1").arg(j), false);
        t.defaultRows << row;
    }
    return t;
}

// ComboBox9's rule runs after the window shows a decoded image, and the
// window applies it whenever the protocol is chosen; a value from outside
// gets it too, so the image always holds what the window would.
void applyProtocolRule(ConfigValue &value)
{
    // As in Lark, only the forced settings reach the value. Osprey forces up to three: To Next,
    // Online and transport.
    const OspreyProtocolRule rule = OspreyProtocolRule::forItem(value.index("dataProtocol"));
    if (rule.toNext)
        value.setField("gprsIpToNext", *rule.toNext);
    if (rule.online)
        value.setField("onlineMode", *rule.online);
    if (rule.transport)
        value.setField("transportProtocol", *rule.transport);
}

void readModulesAndZones(const QByteArray &image, ConfigValue &value)
{
    // The module rows must be filled first, because ValueModules reads them from value to build
    // the input list.
    readModuleRows(image, value);
    const ValueModules modules(value);
    const QStringList list = modules.inputList();
    QStringList texts;
    for (int i = 0; i < kZoneRows; ++i)
        texts << modules.zoneText(list, uint8_t(image[kZoneModuleOffset + i]), uint8_t(image[kZoneInputOffset + i]));
    const int zones = value.shape()->tableIndex(kZones);
    const int column = value.shape()->columnIndex(zones, kZoneModule);
    // Sets the row count before writing cells, so every zone row exists. The column is found by
    // key, so its place in the table may change.
    value.setRowCountAt(zones, kZoneRows);
    for (int i = 0; i < kZoneRows; ++i)
        value.setCellAt(zones, i, column, texts[i]);
}

void writeZoneModules(const ConfigValue &value, QByteArray &image)
{
    const ValueModules modules(value);
    const QStringList list = modules.inputList();
    const int zones = value.shape()->tableIndex(kZones);
    const int column = value.shape()->columnIndex(zones, kZoneModule);
    // Stops at the shorter of kZoneRows and the value's row count. A missing cell or a non-text
    // value gets position -1, like a text not in the input list, and moduleInput decides the bytes
    // for that case.
    for (int i = 0; i < kZoneRows && i < value.rowCountAt(zones); ++i) {
        const FieldValue *text = value.cellAt(zones, i, column);
        const QString *s = text ? std::get_if<QString>(text) : nullptr;
        const auto [module, input] = modules.moduleInput(s ? modulePosition(list, *s) : -1);
        image[kZoneModuleOffset + i] = char(module);
        image[kZoneInputOffset + i] = char(input);
    }
}

QVector<TableDescriptor> ospreyTables()
{
    // The modules table is part of the layout so that readModuleRows has rows to fill and
    // ValueModules has rows to read.
    return {zonesTable(), eventsTable(), outputsTable(), usersTable(), modulesTable(), partitionsTable()};
}

} // namespace

const Layout &ospreyLayout()
{
    // Built once, on the first call, from a static. The quirks run in the order their roles imply:
    // the rule on the value, the read after decoding, the write when encoding.
    static const Layout layout(Model::Osprey, kImageSize, false, ospreyFields(), ospreyTables(),
                               Layout::Quirks{applyProtocolRule, readModulesAndZones, writeZoneModules});
    return layout;
}

ConfigValue ospreyImageToValue(const QByteArray &image, ConfigValue current, const QString &panelHardware)
{
    // current is taken by value, so the caller's value is untouched. Module row 0, the panel, gets
    // panelHardware before decodeOnto runs.
    current.setCell(kModules, 0, kModuleHardware, panelHardware);
    return ospreyLayout().decodeOnto(image, std::move(current));
}

} // namespace aviary
