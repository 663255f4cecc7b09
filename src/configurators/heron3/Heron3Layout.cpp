/*
 * Describes the Heron3 configuration image as a Layout: the plain form fields with their byte
 * offsets, keys, control names and form defaults; four tables (zones, status events, outputs,
 * users) with their default rows; and a quirk that applies the data protocol rule to a decoded
 * value. heron3Layout() builds all of this on its first call and returns the same object
 * afterwards. Heron3ProtocolRule::forItem is shared with the window: the layout applies only its
 * onlineMode and transport, while the window also applies toNext and the enabled states.
 */
#include "Heron3Layout.h"

#include "AccessPoint.h"
#include "FieldBuilders.h"

namespace aviary {

using namespace fields;

// The apn field's form default is taken from here when the layout is built.
QString heron3::defaultApn() { return defaultAccessPointName(); }

// The item order matters: the same list feeds the zone table's definition pick column and the
// Zn_Def grid column in Heron3Pages.cpp, and every default zone row's definition must be one of
// these strings.
QStringList heron3::zoneDefinitions()
{
    return {QStringLiteral("delay"),  QStringLiteral("interior"), QStringLiteral("instant"),
            QStringLiteral("24 hours"), QStringLiteral("silent"), QStringLiteral("fire"),
            QStringLiteral("ON/OFF"), QStringLiteral("interior STAY"), QStringLiteral("instant STAY")};
}

// Shared by the zone table's type column and the Zone_Type grid column; default rows use only "NO"
// and "NC".
QStringList heron3::zoneTypes() { return {QStringLiteral("EOL"), QStringLiteral("NC"), QStringLiteral("NO")}; }

// The pick list of the output definition column; OUT6's default "PGM" is not in it (see
// outputsTable).
QStringList heron3::outputDefinitions()
{
    return {QStringLiteral("Bell"),  QStringLiteral("Buzer"), QStringLiteral("Flash"),
            QStringLiteral("State"), QStringLiteral("Ready"), QStringLiteral("SMS"),
            QStringLiteral("AC OK"), QStringLiteral("Battery OK"), QStringLiteral("DIAL")};
}

// Starts from a rule that forces nothing and leaves every control enabled, then fills it in per
// item. NRV 01 and NRV 04 fix Online Mode off and the transport to TCP and lock both. NRV 03 fixes
// Online Mode on and "GPRS IP to next" off and locks both, leaving the transport free. AKC forces
// all three and locks them. Any other item changes nothing.
Heron3ProtocolRule Heron3ProtocolRule::forItem(int item)
{
    Heron3ProtocolRule r;
    switch (item) {
    case heron3::kNrv01:
    case heron3::kNrv04:
        r.onlineMode = false;
        r.transport = heron3::kTcp;
        r.onlineModeEnabled = r.transportEnabled = false;
        break;
    case heron3::kNrv03:
        r.onlineMode = true;
        r.toNext = false;
        r.onlineModeEnabled = r.toNextEnabled = false;
        break;
    case heron3::kAkc:
        r.onlineMode = true;
        r.transport = heron3::kUdp;
        r.toNext = false;
        r.onlineModeEnabled = r.transportEnabled = r.toNextEnabled = false;
        break;
    default: break; // nothing selected: everything stays free
    }
    return r;
}

namespace {

using namespace heron3;

// The six telephone boxes: one 108-byte block of 18-byte slots from 1024.
constexpr int kPhoneBlock = 1024;
// Six slots of 18 bytes fill the 108-byte block: slot 5 starts at 1024 + 5 * 18 = 1114.
constexpr int kPhoneSlot = 18;

// Passes the phone block's start and slot size to telSlot, so each box only names its slot index,
// key, control and label; every box defaults to "0".
FieldDescriptor phone(int slot, const QString &key, const QString &control, const QString &label)
{
    return telSlot(kPhoneBlock, kPhoneSlot, slot, key, control, QStringLiteral("0")).withLabel(label);
}

// Each builder takes the byte offset first, then a bit or a width, the key ConfigValue uses, the
// control's object name and the form default. The page combos take their items through itemsOf
// with these keys, so an item list here is also what the window shows.
QVector<FieldDescriptor> heron3Fields()
{
    // One list for all three priority fields; their defaults 0, 1 and 2 give each priority a
    // different channel.
    const QStringList channels = {QStringLiteral("SMS CMS "), QStringLiteral("GPRS CMS"), QStringLiteral("SMS USER")};
    const QStringList modes = {QStringLiteral("Pulse mode"), QStringLiteral("Level mode")};
    // Item indices match kTcp and kUdp.
    const QStringList transports = {QStringLiteral("TCP "), QStringLiteral("UDP")};
    const QStringList sounds = {QStringLiteral("Silent"), QStringLiteral("Audible")};
    // Item indices match kNrv01, kNrv03, kNrv04 and kAkc, the values forItem switches on.
    const QStringList protocols = {QStringLiteral("NRV 01 "), QStringLiteral("NRV 03"), QStringLiteral("NRV 04"),
                                   QStringLiteral("AKC")};
    const QStringList smsFormats = {QStringLiteral("NRV 01 SMS"), QStringLiteral("GSM SIG"), QStringLiteral("Gulfstream")};

    QVector<FieldDescriptor> f;
    // offset, (bit | width), key, control, form default
    f << itemIndex(1, "priority1Channel", "ComboBox1", channels, 0).withLabel("Priority 1");
    f << itemIndex(2, "priority2Channel", "ComboBox2", channels, 1).withLabel("Priority 2");
    f << itemIndex(3, "priority3Channel", "ComboBox4", channels, 2).withLabel("Priority 3");
    // Eight enable boxes share byte 9, one bit each: bits 0 and 1 for the SMS CMS phones, 2 and 3
    // for the remote IPs, 4 and 5 for the SMS user phones, 6 and 7 for the dialled user phones.
    f << bit(9, 0, "smsCmsTel1Enable", "CheckBox3").withLabel("enable");
    f << bit(9, 1, "smsCmsTel2Enable", "CheckBox4").withLabel("enable");
    f << bit(9, 2, "remoteIp1Enable", "CheckBox2").withLabel("enable");
    f << bit(9, 3, "remoteIp2Enable", "CheckBox5").withLabel("enable");
    f << bit(9, 4, "smsUserTel1Enable", "CheckBox6").withLabel("enable");
    f << bit(9, 5, "smsUserTel2Enable", "CheckBox7").withLabel("enable");
    f << bit(9, 6, "dialUserTel1Enable", "CheckBox8").withLabel("enable");
    f << bit(9, 7, "dialUserTel2Enable", "CheckBox9").withLabel("enable");
    f << fixedText(10, 6, "remoteControlPassword", "Edit10", "680975")
             .withLabel("SMS Remote Control Password (6 symbols):");
    f << itemIndex(18, "switchMode", "ComboBox8", modes, 0).withLabel("ON/OFF switch mode:");
    // Four flags at the consecutive offsets 19 to 22.
    f << flag(19, "toNext", "CheckBox1").withLabel("GPRS IP to next");
    f << flag(20, "autoArm", "CheckBox10").withLabel("Auto ARM");
    f << flag(21, "bellSquawk", "CheckBox11").withLabel("Bell Squawk");
    f << flag(22, "onlineMode", "CheckBox12").withLabel("Online Mode");
    // Defaults to kTcp; after a decode the protocol rule may overwrite the stored value.
    f << itemIndex(23, "transportProtocol", "ComboBox10", transports, kTcp).withLabel("Transport Protocol");
    f << flag(24, "pingEnable", "CheckBox13").withLabel("PING enable");
    f << decimal(26, 2, "pingInterval", "Edit4", "30").withLabel("Ping Interval");
    f << text(28, 5, "pinCode", "Edit12", "9046").withLabel("PIN CODE:");
    // Three signals share byte 36, one bit each, and the combo's item (Silent or Audible) is what
    // the bit carries.
    f << indexBit(36, 0, "medicalSignal", "ComboBox7", sounds, 0).withLabel("Medical [4]+[6]");
    f << indexBit(36, 1, "fireSignal", "ComboBox11", sounds, 0).withLabel("Fire [7]+[9]");
    f << indexBit(36, 2, "panicSignal", "ComboBox6", sounds, 0).withLabel("Panic [1]+[3]");
    f << flag(37, "remoteOpenClose", "CheckBox14").withLabel("Enable Remote Open/Close");
    // No field check: up to five characters; above 65535 only the low 16 bits are kept.
    f << decimal(38, 2, "pgmPulseTime", "Edit34", "10").withLabel("Pulse Time").withRange(0, 99999);
    f << itemIndex(54, "pgmControlMode", "ComboBox12", modes, 0).withLabel("PGM Control Mode");
    // Minutes at 112, hours at 116..117.
    f << hoursMinutes(116, 2, 112, 1, "testTime", "MaskEdit1", "13:00").withLabel("Test time");
    // Two bytes at 114..115, between the minutes at 112 and the hours at 116.
    f << decimal(114, 2, "testPeriod", "Edit35", "0").withLabel("Test Period");
    f << hexWord(124, "accountNumber", "Edit2", "0000").withLabel("Account Number:");
    f << fixedText(133, 6, "cmsSmsPassword", "Edit17", "680975")
             .withLabel("SMS Password (6 symbols):");
    // A single byte at 143, just before the APN.
    f << decimal(143, 1, "gprsConnectionRequests", "Edit26", "5")
             .withLabel("Number of GPRS connection requests:");
    // The APN takes 50 bytes from 144; the login starts at 200.
    f << text(144, 50, "apn", "Edit6", defaultApn()).withLabel("APN:");
    f << text(200, 30, "gprsLogin", "Edit7", "").withLabel("Login:");
    f << text(236, 30, "gprsPassword", "Edit8", "").withLabel("Password:");
    // Two bytes per port, at 274 and 276.
    f << decimal(274, 2, "remotePort1", "Edit13", "1000").withLabel("Remote port 1");
    f << decimal(276, 2, "remotePort2", "Edit14", "1000").withLabel("Remote port 2");
    // Four octet boxes at 280..283 whose control numbers start at 18, the first number
    // addAddressRow gets for Remote IP 1; withEach gives each of them the row's label.
    f << withEach(decimalBoxes(280, 4, "remoteIp1Octet%1", 18, "0"), "Remote IP 1");
    // Octets at 284..287, control numbers from 22.
    f << withEach(decimalBoxes(284, 4, "remoteIp2Octet%1", 22, "0"), "Remote IP 2");
    f << text(288, 20, "gprsDialString", "Edit1", "*99***1#").withLabel("Dial Tel:");
    // Seven bytes for a password of six symbols.
    f << text(308, 7, "dataPassword", "Edit27", "680975").withLabel("Data crypting password (6 symbols):");
    // The default is NRV 03, so at decode time the rule forces Online Mode on unless the image
    // holds another protocol.
    f << itemIndex(328, "dataProtocol", "ComboBox9", protocols, kNrv03).withLabel("Data Protocol");
    f << itemIndex(329, "cmsSmsFormat", "ComboBox3", smsFormats, 0).withLabel("CMS SMS Data format:");
    f << decimal(330, 1, "maxDialAttempts", "Edit29", "10").withLabel("Max number of dialing:");
    f << decimal(336, 1, "exitDelay", "Edit31", "20").withLabel("Exit Delay");
    f << decimal(337, 1, "entryDelay", "Edit30", "20").withLabel("Entry Delay");
    f << decimal(344, 2, "bellCutOff", "Edit32", "20").withLabel("Bell Cut-off");
    // Slots 0 to 5 start at 1024, 1042, 1060, 1078, 1096 and 1114.
    f << phone(0, "smsUserTel1", "Edit5", "Tel.1  +");
    f << phone(1, "smsUserTel2", "Edit9", "Tel.2  +");
    f << phone(2, "dialUserTel1", "Edit11", "Tel.1  +");
    f << phone(3, "dialUserTel2", "Edit28", "Tel.2  +");
    f << phone(4, "smsCmsTel1", "Edit15", "Tel.1  +");
    f << phone(5, "smsCmsTel2", "Edit16", "Tel.2  +");
    return f;
}

// Eight zones: the six inputs and the two supervision inputs.
TableDescriptor zonesTable()
{
    // The byte columns take their offset first. Codes are 4-byte slots from 512 holding
    // kCodeLength characters; the alarm and restore texts are 21-byte slots from 4098 and 4352.
    // The id and name columns have no offset and carry only what the rows give them.
    TableDescriptor t = table("zones", "ClientDataSet1", kZoneRows, {
        shownColumn("id", "Zone_ID", ValueKind::Integer).withLabel("Zn"),
        shownColumn("name", "Zn_Name", ValueKind::Text).withLabel("Zn Name"),
        rowBitColumn(128, 1, "alarm", "Alarm").withLabel("A"),
        rowBitColumn(129, 1, "restore", "Restore").withLabel("R"),
        rowBitColumn(368, 1, "byp", "BYP").withLabel("BYP"),
        pickColumn(776, 1, "definition", "Zn_Def", zoneDefinitions()).withLabel("Definition"),
        pickColumn(768, 1, "type", "Zone_Type", zoneTypes()).withLabel("Type"),
        codeColumn(512, 4, kCodeLength, "code", "Code").withLabel("Code"),
        textColumn(4098, 21, 21, "alarmText", "Alarm_Text").withLabel("Alarm text"),
        textColumn(4352, 21, 21, "restoreText", "Restore_Text").withLabel("Restore Text"),
        integerColumn(784, 2, 2, "speed", "Zn_Speed").withLabel("Speed"),
        integerColumn(832, 2, 2, "repeat", "Zn_Repeat").withLabel("Repeat"),
    });
    // Per-row defaults; each type and definition string must be an item of zoneTypes and
    // zoneDefinitions.
    const struct {
        const char *name;
        const char *type;
        const char *definition;
        int speed;
        int repeat;
    } rows[kZoneRows] = {
        {"Zone 1", "NO", "delay", 200, 60},          {"Zone 2", "NO", "interior", 200, 60},
        {"Zone 3", "NO", "instant", 200, 60},        {"Zone 4", "NO", "24 hours", 200, 60},
        {"Zone 5", "NO", "fire", 200, 60},           {"Zone 6", "NC", "ON/OFF", 200, 60},
        {"Low Battery", "NC", "silent", 60000, 600}, {"AC Loss", "NC", "silent", 60000, 600},
    };
    // Ids count from 1, so row 0 is Zone 1 and row 7 is AC Loss.
    for (int i = 0; i < kZoneRows; ++i)
        t.defaultRows << TableRow{{"id", i + 1},
                                  {"name", QString::fromLatin1(rows[i].name)},
                                  {"alarm", false},
                                  {"restore", false},
                                  {"byp", false},
                                  {"definition", QString::fromLatin1(rows[i].definition)},
                                  {"type", QString::fromLatin1(rows[i].type)},
                                  {"code", QStringLiteral("000")},
                                  // Every row starts with the first zone's texts.
                                  {"alarmText", QStringLiteral("Zone1 Alarm")},
                                  {"restoreText", QStringLiteral("Zone1 Restore")},
                                  {"speed", rows[i].speed},
                                  {"repeat", rows[i].repeat}};
    return t;
}

// The grid lets one type 16 characters; the 21-byte slot is read up to its
// first NUL and written back whole.
TableDescriptor statusEventsTable()
{
    TableDescriptor t = table("statusEvents", "ClientDataSet2", kEventRows, {
        shownColumn("id", "Event_ID", ValueKind::Integer).withLabel("ID"),
        shownColumn("name", "Event_Name", ValueKind::Text).withLabel("Name of Status Event"),
        rowBitColumn(340, 4, "enable", "Enable").withLabel("E"),
        codeColumn(1280, 4, kCodeLength, "code", "Event_Code").withLabel("Code"),
        textColumn(5120, 21, 21, "text", "Status_Text").withLabel("Text"),
    });
    // Each pair is a row's shown name and its default text; Remote Open and Remote Close share the
    // text "Remote O/C".
    const std::pair<const char *, const char *> rows[kEventRows] = {
        {"Periodical test", "Periodical test"}, {"GSM level", "GSM level"},
        {"Open", "Open"},                       {"Close", "Close"},
        {"System Reset", "System Reset"},       {"Remote Open", "Remote O/C"},
        {"Remote Close", "Remote O/C"},         {"Armed STAY", "Armed STAY"},
        {"Medical", "Medical"},                 {"Fire", "Fire"},
        {"Panic", "Panic"},                     {"Auto Close", "Auto Close"},
    };
    // Every event starts enabled with code 000, except the last row (i == 11, Auto Close), which
    // starts with 403.
    for (int i = 0; i < kEventRows; ++i)
        t.defaultRows << TableRow{{"id", i + 1},
                                  {"name", QString::fromLatin1(rows[i].first)},
                                  {"enable", true},
                                  {"code", QString::fromLatin1(i == kEventRows - 1 ? "403" : "000")},
                                  {"text", QString::fromLatin1(rows[i].second)}};
    return t;
}

// "PGM", OUT6's first text, is not in the pick list: it is stored as 0xFF,
// which OUT6 shows as "PGM" again.
TableDescriptor outputsTable()
{
    TableDescriptor t = table("outputs", "ClientDataSet3", kOutputRows, {
        shownColumn("id", "Out_ID", ValueKind::Integer).withLabel("ID"),
        shownColumn("name", "Out_Name", ValueKind::Text).withLabel("Name"),
        pickColumn(1536, 1, "definition", "Out_Def", outputDefinitions()).withLabel("Out definition"),
    });
    // One definition per output, in row order; the sixth is "PGM".
    t.defaultRows = outputRows({"Bell", "Flash", "State", "Ready", "Buzer", "PGM"});
    return t;
}

// A 19-byte record per user from 1792 (active flag in bit 0 of its first
// byte, the number in bytes 2..18) and the codes apart, 5 bytes each from 4864.
constexpr int kUserRecords = 1792;
// User n's record starts at 1792 + 19n: the last user, row 39, starts at 2533, and its 17-digit
// number lies at 2535..2551.
constexpr int kUserRecordSize = 19;

TableDescriptor usersTable()
{
    // The tel column reads from byte 2 of each 19-byte record, the code column reads 5-byte slots
    // from 4864 (row 39 at 4864 + 195 = 5059), and active is bit 0 of the record's first byte.
    TableDescriptor t = table("users", "ClientDataSet4", kUserRows, {
        shownColumn("id", "User_ID", ValueKind::Integer).withLabel("ID"),
        shownColumn("type", "User_Type", ValueKind::Text).withLabel("Type"),
        fixedTextColumn(kUserRecords + 2, kUserRecordSize, kUserTelLength, "tel", "User_Tel")
            .withLabel("User Tel."),
        textColumn(4864, 5, 5, "code", "User_Code").withLabel("User Code"),
        bitColumn(kUserRecords, kUserRecordSize, 0, "active", "User_Active").withLabel("User Active"),
    });
    // Ids count from 0 here; row 0 is the Master, the only row with a code, and the other rows are
    // named from "USER 2" (i + 1).
    for (int i = 0; i < kUserRows; ++i)
        t.defaultRows << TableRow{{"id", i},
                                  {"type", i == 0 ? QStringLiteral("Master") : QStringLiteral("USER %1").arg(i + 1)},
                                  {"tel", QStringLiteral("0")},
                                  {"code", i == 0 ? QStringLiteral("9046") : QString()},
                                  {"active", false}};
    return t;
}

// ComboBox9's rule runs after the window shows a decoded image, before
// CheckBox1 is set from its byte: the layout forces only what the rule
// overwrites there, "Online Mode" and the transport. "GPRS IP to next" is
// unchecked by the window when the protocol is chosen, never by decoding.
void applyProtocolRule(ConfigValue &value)
{
    // Reads the decoded protocol item; an item forItem does not list forces nothing, so the
    // decoded flags stay as they are.
    const Heron3ProtocolRule rule = Heron3ProtocolRule::forItem(value.index("dataProtocol"));
    if (rule.onlineMode)
        value.setField("onlineMode", *rule.onlineMode);
    if (rule.transport)
        value.setField("transportProtocol", *rule.transport);
}

} // namespace

const Layout &heron3Layout()
{
    // A function-local static, initialised once even when the first calls come at the same time;
    // every later call returns the same object. Only the first quirk slot is filled.
    static const Layout layout(Model::Heron3, kImageSize, true, heron3Fields(),
                               {zonesTable(), statusEventsTable(), outputsTable(), usersTable()},
                               Layout::Quirks{applyProtocolRule, {}, {}});
    return layout;
}

} // namespace aviary
