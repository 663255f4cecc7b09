/*
 * Describes the Finch and Finchv2 configuration images as layouts. Each field and table column
 * ties an image offset, a form control and a form default together. Each Layout is built once, on
 * first use. The Finchv2 layout comes from the Finch one by dropping three fields and the zone
 * type column and by renaming the first panel. FinchProtocolRule maps a data protocol item to the
 * transport it forces and the controls it enables, and both layouts apply that forced transport to
 * any value through their quirk.
 */
#include "FinchLayout.h"

#include "FieldBuilders.h"
#include "ProgramText.h"

namespace aviary {

using namespace fields;

FinchProtocolRule FinchProtocolRule::forItem(int item)
{
    //                          transport  transport  serial  slave address
    //                                     enabled    enabled enabled
    switch (item) {
    // Every listed protocol forces a transport: NRV 03 and EBS force item 0 (TCP), and RRK1 forces
    // item 1 (UDP). Only under NRV 03 does ComboBox2 stay enabled. Each protocol enables at most
    // one of the serial number and slave address boxes.
    case finch::kNrv03: return {0, true, false, false};
    case finch::kEbs: return {0, false, true, false};
    case finch::kRrk1: return {1, false, false, true};
    default: return {}; // nothing selected: everything stays free
    }
}

static const ProgramText kUnknownPanel("UnknownPanel", "Unknown panel (0x%1)");

QString finch::unknownPanelText(int code)
{
    // Only the hex digits are upper-cased, padded to two places: code 7 gives "Unknown panel
    // (0x07)".
    return kUnknownPanel.arg(QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper());
}

namespace {

// ComboBox3 "Panel Type": item, text, code.
struct Panel {
    const char *text;
    int code;
};
// Item order is this array's order, not code order. Item 6 holds code 0x26 and item 7 holds 0x24,
// so an item index must never be taken for a code.
const Panel kPanels[] = {
    {"INTERFACE  Robin,Thrush,Swift", 0x01},
    {"DSC PC1616, PC1832, PC1864", 0x11},
    {"DSC PC585, PC1565, PC5020", 0x12},
    {"PARADOX SPECTRA SP5500, SP6000, SP7000", 0x21},
    {"PARADOX MAGELLAN MG5000, MG5050", 0x22},
    {"PARADOX DIGIPLEX EVO48, EVO192", 0x23},
    {"PARADOX DIGIPLEX NE96, EVO96", 0x26},
    {"PARADOX SPECTRA 1727, 1728, 1738", 0x24},
    {"PARADOX ESPRIT E55", 0x25},
    {"PARADOX ESPRIT 728ULT, 738ULT", 0x27},
    {"PYRONIX MATRIX 424, MATRIX 832, MATRIX 832+", 0x31},
    {"PYRONIX MATRIX 6, MATRIX 816", 0x32},
    {"GE CADDX NX-4, NX-6, NX-8", 0x41},
};

// Finchv2 names its first panel otherwise; the codes are the same.
const char kFinchv2FirstPanel[] = "INTERFACE  Kestrel,Robin,Siskin,Thrush";

// texts and codes are filled in step, so item i always pairs with kPanels[i].code. Finchv2 swaps
// only the text of item 0 and keeps its code, 0x01, which is also the default.
FieldDescriptor panelType(bool finchv2 = false)
{
    QStringList texts;
    QVector<int> codes;
    for (const Panel &p : kPanels) {
        texts << QString::fromLatin1(p.text);
        codes << p.code;
    }
    if (finchv2)
        texts[0] = QString::fromLatin1(kFinchv2FirstPanel);
    return itemCode(68, "panelType", "ComboBox3", texts, codes, finch::kDefaultPanelCode).withLabel("Panel Type");
}

QVector<FieldDescriptor> finchFields()
{
    const QStringList protocols = {QStringLiteral("NRV 03"), QStringLiteral("EBS"), QStringLiteral("RRK1")};
    const QStringList pgmFunctions = {QStringLiteral("Disable"), QStringLiteral("LAN OK"),
                                      QStringLiteral("Communication Trouble")};
    const QStringList transports = {QStringLiteral("TCP"), QStringLiteral("UDP")};
    const QStringList pgmModes = {QStringLiteral("Pulse"), QStringLiteral("Level")};

    QVector<FieldDescriptor> f;
    // offset, (bit | width), key, control, form default
    f << flag(1, "useInternalAccount", "CheckBox2").withLabel("Use internal account");
    f << itemIndex(3, "dataProtocol", "ComboBox1", protocols, finch::kNrv03).withLabel("TCP data protocol:");
    f << flag(4, "useCustomMac", "CheckBox3").withLabel("Use Custom MAC");
    // No exit check: five digits; above 65535 only the low 16 bits are kept.
    f << decimalBigEndian(6, 2, "ebsSerialNumber", "Edit1", "12345").withLabel("Serial Number:").withRange(0, 99999);
    f << decimal(8, 2, "pingTime", "Edit16", "20").withLabel("PING time:");
    f << decimal(10, 1, "rrk1SlaveAddress", "Edit17", "01").withLabel("Slave Address:");
    f << withEach(decimalBoxes(12, 4, "internalIpOctet%1", 4, "0"), "Internal  IP");
    f << withEach(decimalBoxes(16, 4, "gatewayIpOctet%1", 8, "0"), "Gateway IP 2");
    f << withEach(decimalBoxes(20, 4, "subnetMaskOctet%1", 12, "0"), "Mask");
    // All 0 while "Use Custom MAC" is off. Each box is named on its own in messages.
    int macBox = 0;
    // ++macBox starts the labels at 1, so the six boxes read "MAC Address box 1" to "box 6". Each
    // box follows useCustomMac.
    for (FieldDescriptor &mac : hexByteBoxes(24, 6, "customMacByte%1", 31, "0"))
        f << mac.withLabel(QStringLiteral("MAC Address box %1").arg(++macBox)).withEnabledBy("useCustomMac");
    f << decimal(32, 2, "testTime", "Edit3", "0").withLabel("Test time");
    f << withEach(decimalBoxes(36, 4, "primaryIpOctet%1", 23, "0"), "Primary IP ");
    f << withEach(decimalBoxes(40, 4, "backupIpOctet%1", 27, "0"), "Backup IP");
    f << decimal(44, 2, "primaryPort", "Edit21", "1000").withLabel("Primary Port");
    f << decimal(46, 2, "backupPort", "Edit22", "1000").withLabel("Backup Port");
    f << text(48, 7, "dataPassword", "Edit37", "680975")
             .withLabel("Password (6 symbols):");
    f << hexWord(56, "accountNumber", "Edit2", "0000")
             .withLabel("Account Number");
    f << itemIndex(60, "pgm1Function", "ComboBox8", pgmFunctions, 0).withLabel("PGM1");
    f << bit(62, 1, "pgm1Invert", "CheckBox5").withLabel("PGM1 invert");
    f << flag(63, "pingEnable", "CheckBox4").withLabel("PING enable");
    f << itemIndex(64, "transportProtocol", "ComboBox2", transports, 0).withLabel("Transport Protocol");
    f << panelType();
    f << decimal(80, 2, "returnToPrimaryTime", "Edit18", "5").withLabel("Time Return to Primary IP");
    // The form default is empty. finchDefaultConfiguration sets it to "0" so that it can be
    // stored.
    f << decimal(96, 2, "pulseTime", "Edit20", "").withLabel("Pulse Time");
    f << itemIndex(112, "pgmMode", "ComboBox4", pgmModes, 1).withLabel("PGM Mode");
    f << flag(258, "dhcp", "CheckBox1").withLabel("DHCP");
    return f;
}

TableDescriptor inputsTable()
{
    // kInputRows is 2. id and name are shown columns that take no offset, while the other columns
    // are tied to image offsets.
    TableDescriptor t = table("inputs", "ClientDataSet1", finch::kInputRows, {
        shownColumn("id", "Zone_ID", ValueKind::Integer).withLabel("ID"),
        shownColumn("name", "Zn_Name", ValueKind::Text).withLabel("Zn Name"),
        rowBitColumn(259, 1, "alarm", "Alarm").withLabel("A"),
        rowBitColumn(260, 1, "restore", "Restore").withLabel("R"),
        eventCodeColumn(512, 10, "alarmCode", "Alarm_Code").withLabel("Alarm Code"),
        eventCodeColumn(573, 10, "restoreCode", "Restore_Code").withLabel("Restore Code"),
        // A byte of 3 or more shows "ERROR", which is stored as 0xFF.
        pickColumn(288, 1, "type", "Zone_Type", {"NC", "NO", "EOL"}).withLabel("Type"),
    });
    t.defaultRows = inputRows(finch::kInputRows);
    return t;
}

TableDescriptor moduleEventsTable()
{
    TableDescriptor t = table("moduleEvents", "ClientDataSet2", finch::kEventRows, {
        shownColumn("id", "Event_ID", ValueKind::Integer).withLabel("ID"),
        shownColumn("name", "Event_Name", ValueKind::Text).withLabel("Name of Event"),
        eventCodeColumn(634, 10, "code", "Event_Code").withLabel("Event Code"),
    });
    // These five names make the five default rows, matching kEventRows.
    const QStringList names = {QStringLiteral("Message transfer failed"), QStringLiteral("Periodical test"),
                               QStringLiteral("Module reset"), QStringLiteral("Low Battery"),
                               QStringLiteral("Battery Restore")};
    t.defaultRows = eventRows(names);
    return t;
}

// ComboBox1's rule runs after the window shows a decoded image and whenever
// the protocol is chosen; a value from outside gets it too.
void applyProtocolRule(ConfigValue &value)
{
    // The value changes only when the rule forces a transport. For example, dataProtocol 2 (RRK1)
    // sets transportProtocol to 1 (UDP). An index outside the three items leaves the value as it
    // is.
    if (const auto transport = FinchProtocolRule::forItem(value.index("dataProtocol")).transport)
        value.setField("transportProtocol", *transport);
}

// Finchv2: the Finch's image without the custom MAC switch (its MAC bytes
// always shown), the pulse time, the PGM mode and the zone types.
QVector<FieldDescriptor> finchv2Fields()
{
    const QStringList notStored = {QStringLiteral("useCustomMac"), QStringLiteral("pulseTime"),
                                   QStringLiteral("pgmMode")};
    QVector<FieldDescriptor> f;
    for (FieldDescriptor field : finchFields()) {
        if (notStored.contains(field.key))
            continue;
        // Cleared so that no field depends on useCustomMac, a key this layout drops. encode also
        // copies form defaults only into fields that have an enabledBy.
        field.enabledBy.clear();
        f << (field.key == QLatin1String("panelType") ? panelType(true) : field);
    }
    return f;
}

TableDescriptor finchv2InputsTable()
{
    TableDescriptor t = inputsTable();
    t.columns.removeIf([](const FieldDescriptor &c) { return c.key == QLatin1String("type"); });
    for (TableRow &row : t.defaultRows) // a cell without its column is refused by validate()
        row.remove(QStringLiteral("type"));
    return t;
}

} // namespace

const Layout &finchv2Layout()
{
    // Built on the first call and shared after that. The image is 4096 bytes, as for the Finch,
    // and both layouts share applyProtocolRule as their quirk.
    static const Layout layout(Model::Finchv2, 4096, true, finchv2Fields(), {finchv2InputsTable(), moduleEventsTable()},
                               Layout::Quirks{applyProtocolRule, {}, {}});
    return layout;
}

const Layout &finchLayout()
{
    static const Layout layout(Model::Finch, 4096, true, finchFields(), {inputsTable(), moduleEventsTable()},
                               Layout::Quirks{applyProtocolRule, {}, {}});
    return layout;
}

ConfigValue finchDefaultConfiguration()
{
    // The layout's form defaults leave the pulse time empty; the next line fills it in.
    ConfigValue value = finchLayout().defaults();
    value.setField("pulseTime", QStringLiteral("0"));
    return finchLayout().normalized(value); // the MAC boxes empty, as the window shows them
}

} // namespace aviary
