/*
 * Describes the Lark configuration image as data: flat field descriptors at fixed byte offsets, a
 * table of four input rows, a table of three status-event rows, and the data protocol rule.
 * larkLayout builds a single Layout from larkFields, inputsTable and statusEventsTable on its
 * first call. It gives that Layout applyProtocolRule as its quirk, so a value gets the same
 * forcing the window applies when ComboBox1 changes. LarkProtocolRule::forItem decides the
 * protocol's effects, and both that quirk and LarkWindow::applyProtocolChoice read its result.
 */
#include "LarkLayout.h"

#include "FieldBuilders.h"

namespace aviary {

using namespace fields;

// Starts from the struct's defaults (nothing forced, everything enabled) and narrows them per
// item. For example, kEbs (1) forces To Next off and transport to item 0 ("TCP"), and disables To
// Next, transport and the slave address. The serial number box stays enabled. kNrv01 forces TCP
// but leaves To Next free.
LarkProtocolRule LarkProtocolRule::forItem(int item)
{
    LarkProtocolRule r;
    switch (item) {
    case lark::kNrv01:
        r.transport = 0;
        r.transportEnabled = r.serialEnabled = r.slaveAddressEnabled = false;
        break;
    case lark::kEbs:
        r.toNext = false;
        r.transport = 0;
        r.toNextEnabled = r.transportEnabled = r.slaveAddressEnabled = false;
        break;
    case lark::kRrk1:
        r.toNext = false;
        r.transport = 1;
        r.toNextEnabled = r.transportEnabled = r.serialEnabled = false;
        break;
    // The default case also covers -1 and any index above kRrk1.
    default: break; // nothing selected: everything stays free
    }
    return r;
}

namespace {

// Takes the list by value and returns it. It gives every box of a group one caption, one character
// limit and the range 0..maximum: limit 3 and maximum 255 for the IP octets, limit 2 for the MAC
// bytes.
QVector<FieldDescriptor> boxes(QVector<FieldDescriptor> list, const QString &label, int maxLength, qint64 maximum)
{
    for (FieldDescriptor &f : list)
        f.withLabel(label).withMaxLength(maxLength).withRange(0, maximum);
    return list;
}

QVector<FieldDescriptor> larkFields()
{
    const QStringList protocols = {QStringLiteral("NRV 01"), QStringLiteral("EBS"), QStringLiteral("RRK1")};
    const QStringList pgmFunctions = {QStringLiteral("Disable"), QStringLiteral("LAN OK"),
                                      QStringLiteral("Extrnal Device Is Connected"), QStringLiteral("EBS Output control"),
                                      QStringLiteral("Communication Trouble")};
    const QStringList transports = {QStringLiteral("TCP"), QStringLiteral("UDP")};
    // Serial Number's only bound is the largest qint32, 2147483647.
    const qint64 anyInt = std::numeric_limits<qint32>::max();

    QVector<FieldDescriptor> f;
    // offset, width, key, control, form default
    f << flag(1, "useInternalAccount", "CheckBox2").withLabel("Use internal account");
    f << flag(2, "toNext", "CheckBox3").withLabel("To Next");
    // The form default is kNrv01, so a new configuration starts with transport forced to TCP and
    // the transport, serial and slave-address controls disabled.
    f << itemIndex(3, "dataProtocol", "ComboBox1", protocols, lark::kNrv01).withLabel("TCP data protocol:");
    // No field check: any decimal number; above 65535 only its low 16 bits are kept.
    f << decimalBigEndian(6, 2, "ebsSerialNumber", "Edit1", "12345").withLabel("Serial Number:").withRange(0, anyInt);
    f << decimal(8, 2, "pingTime", "Edit16", "20").withLabel("PING time:").withMaxLength(3).withRange(0, 999);
    f << decimal(10, 1, "rrk1SlaveAddress", "Edit17", "01").withLabel("Slave Address:").withMaxLength(2).withRange(0, 99);
    // The fourth argument is the first Edit number. The own, gateway and mask octets take
    // Edit4..Edit15 over bytes 12..23, as kBoxRules in LarkWindow.cpp expects.
    f << boxes(decimalBoxes(12, 4, "internalIpOctet%1", 4, "0"), "Internal  IP", 3, 255);
    f << boxes(decimalBoxes(16, 4, "gatewayIpOctet%1", 8, "0"), "Gateway IP 2", 3, 255);
    f << boxes(decimalBoxes(20, 4, "subnetMaskOctet%1", 12, "0"), "Mask", 3, 255);
    // Six hex bytes from offset 24 (24..29) in Edit31..Edit36, each limited to two characters.
    f << boxes(hexByteBoxes(24, 6, "macAddressByte%1", 31, "0"), "MAC Address", 2, 255);
    f << decimal(32, 2, "testTime", "Edit3", "0").withLabel("Test time").withMaxLength(4).withRange(0, 9999);
    f << boxes(decimalBoxes(36, 4, "remoteIp1Octet%1", 23, "0"), "Remote IP 1", 3, 255);
    f << boxes(decimalBoxes(40, 4, "remoteIp2Octet%1", 27, "0"), "Remote IP 2", 3, 255);
    f << decimal(44, 2, "remotePort1", "Edit21", "1000").withLabel("Remote port 1").withMaxLength(5);
    f << decimal(46, 2, "remotePort2", "Edit22", "1000").withLabel("Remote port 2").withMaxLength(5);
    // Seven bytes are reserved at 48 for a password that must be exactly six characters.
    f << text(48, 7, "dataPassword", "Edit37", "680975")
             .withLabel("TCP/IP data crypting password (6 symbols):")
             .withExactLength(6);
    f << hexWord(56, "accountNumber", "Edit2", "0000").withLabel("Account Number");
    f << decimal(58, 2, "communicationTimeout", "Edit18", "60").withLabel("Communication Timeout:").withMaxLength(3).withRange(0, 999);
    f << itemIndex(60, "pgm1Function", "ComboBox8", pgmFunctions, 0).withLabel("PGM1");
    f << itemIndex(61, "pgm2Function", "ComboBox9", pgmFunctions, 0).withLabel("PGM2");
    // PGM1 invert and PGM2 invert share byte 62, as bits 1 and 2.
    f << bit(62, 1, "pgm1Invert", "CheckBox5").withLabel("PGM1 invert");
    f << bit(62, 2, "pgm2Invert", "CheckBox6").withLabel("PGM2 invert");
    f << flag(63, "pingEnable", "CheckBox4").withLabel("PING enable");
    f << itemIndex(64, "transportProtocol", "ComboBox2", transports, 0).withLabel("Transport Protocol");
    f << flag(258, "dhcp", "CheckBox1").withLabel("DHCP");
    return f;
}

TableDescriptor inputsTable()
{
    // Columns from shownColumn carry no offset, so ID, name and type live only in the value. The
    // bit and code columns name image offsets.
    TableDescriptor t = table("inputs", "ClientDataSet1", lark::kInputRows, {
        shownColumn("id", "Zone_ID", ValueKind::Integer).withLabel("Zn"),
        shownColumn("name", "Zn_Name", ValueKind::Text).withLabel("Zn Name").withMaxLength(20),
        rowBitColumn(259, 1, "alarm", "Alarm").withLabel("Alarm"),
        rowBitColumn(260, 1, "restore", "Restore").withLabel("Restore"),
        codeColumn(512, 10, 9, "alarmCode", "Alarm_Code").withLabel("Alarm Code"),
        codeColumn(573, 10, 9, "restoreCode", "Restore_Code").withLabel("Restore Code"),
        shownColumn("type", "Zone_Type", ValueKind::Text).withLabel("Type").withMaxLength(10),
    });
    // Rows are numbered from 1: "Input 1".."Input 4", both events off, all-zero codes, type NC.
    for (int i = 1; i <= lark::kInputRows; ++i)
        t.defaultRows << TableRow{{"id", i},
                                  {"name", QStringLiteral("Input %1").arg(i)},
                                  {"alarm", false},
                                  {"restore", false},
                                  {"alarmCode", QStringLiteral("000000000")},
                                  {"restoreCode", QStringLiteral("000000000")},
                                  {"type", QStringLiteral("NC")}};
    return t;
}

TableDescriptor statusEventsTable()
{
    TableDescriptor t = table("statusEvents", "ClientDataSet2", lark::kEventRows, {
        shownColumn("id", "Event_ID", ValueKind::Integer).withLabel("ID"),
        shownColumn("name", "Event_Name", ValueKind::Text).withLabel("Name of Status Event").withMaxLength(50),
        codeColumn(634, 10, 9, "code", "Event_Code").withLabel("Event Code"),
    });
    // names must hold kEventRows entries, because the loop reads names[i] for every row.
    const QStringList names = {QStringLiteral("Message transfer failed"), QStringLiteral("Periodical test"),
                               QStringLiteral("Module reset")};
    for (int i = 0; i < lark::kEventRows; ++i)
        t.defaultRows << TableRow{{"id", i + 1}, {"name", names[i]}, {"code", QStringLiteral("000000000")}};
    return t;
}

// ComboBox1's rule runs after the window shows a decoded image, and the
// window applies it whenever the protocol is chosen; a value from outside
// gets it too, so the image always holds what the window would.
void applyProtocolRule(ConfigValue &value)
{
    // Only the optional, forced settings reach the value. The enabled flags concern the window's
    // controls and are ignored here.
    const LarkProtocolRule rule = LarkProtocolRule::forItem(value.index("dataProtocol"));
    if (rule.toNext)
        value.setField("toNext", *rule.toNext);
    if (rule.transport)
        value.setField("transportProtocol", *rule.transport);
}

} // namespace

const Layout &larkLayout()
{
    // The function-local static builds the layout once, on the first call. The two empty Quirks
    // slots mean Lark has no custom read or write step, unlike Osprey.
    static const Layout layout(Model::Lark, 4096, true, larkFields(), {inputsTable(), statusEventsTable()},
                               Layout::Quirks{applyProtocolRule, {}, {}});
    return layout;
}

} // namespace aviary
