/*
 * Checks the Osprey layout against its image table. A fully changed value must put each field and
 * table cell at its listed offset, with no other byte differing, and decoding its encoding must
 * give the value back. Further tests pin down pick lists, wide texts, a signed byte, control names
 * and the saved file. everythingChanged builds the value most tests encode, and shownOverTheWindow
 * adds the panel serial and version text the window supplies, so a decoded value can equal it. The
 * byte checks go through the shared layout-testing helpers, which take maps from offset to
 * expected bytes.
 */
#include "Codec.h"
#include "ConfigFile.h"
#include "LayoutTesting.h"
#include "OspreyLayout.h"
#include "OspreyModules.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <map>

using namespace aviary;
using namespace aviary::testing;

namespace {

const Layout &L() { return ospreyLayout(); }

// Used only by the saved-file test, both to write the file and to unscramble it by hand for
// comparison.
const QByteArray kKey("HeronTest4");

// Reads a byte as unsigned, so values such as 0xFF compare as 255 whether char is signed or not.
uint8_t at(const QByteArray &image, int offset) { return uint8_t(image[offset]); }

QByteArray encoded(const ConfigValue &value) { return encodeOrFail(L(), value); }

// The form defaults with the listed top-level fields replaced.
ConfigValue with(std::initializer_list<std::pair<const char *, FieldValue>> changes) { return withFields(L(), changes); }

// Takes the value by copy and returns the changed copy, so calls can be nested as in alarmOn1And32
// below.
ConfigValue withCells(ConfigValue v, const char *table, int row,
                      std::initializer_list<std::pair<const char *, FieldValue>> cells)
{
    for (const auto &[column, value] : cells)
        v.setCell(QString::fromLatin1(table), row, QString::fromLatin1(column), value);
    return v;
}

// Pads with NUL bytes up to a slot's width, as the image stores short texts: padded("abc", 5) is
// abc followed by two NULs.
QByteArray padded(const QByteArray &bytes, int slot) { return bytes + QByteArray(slot - bytes.size(), '\0'); }

// Three uppercase hex digits, zero-padded: hex3(0x100 + 5) is 105 and hex3(0xE0A) is E0A.
QString hex3(int n) { return QStringLiteral("%1").arg(n, 3, 16, QLatin1Char('0')).toUpper(); }

// The bus modules of the value below: the panel (its serial and hardware are
// the window's), a wireless expansion, an 8-zone expansion, an output module,
// the three keypads, and nine rows of unknown type.
const char *const kSerials[osprey::kModuleRows] = {
    "0A0B0C0D", "3B000001", "34001A2B", "94000003", "11000004", "12000005", "13000006", "77000007",
    "77000008", "77000009", "7700000A", "7700000B", "7700000C", "7700000D", "7700000E", "7700000F"};

// The list positions of the 32 zones: the panel's six inputs, twenty of
// the wireless expansion's, its last, the 8-zone expansion's first and
// last, and each keypad's input.
const int kZonePositions[osprey::kZoneRows] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 38, 39, 46, 47, 48, 49};
// The same as (module number, input number), worked out by hand.
std::pair<int, int> zoneBinding(int i)
{
    // The module input list runs panel inputs at positions 1 to 6, the wireless expansion's 32
    // inputs at 7 to 38, the 8-zone expansion's at 39 to 46, then one input per keypad; the output
    // module in row 3 adds none. So position 26 gives module 2 input 20, 39 gives module 3 input
    // 1, and 47 gives module 5 input 1.
    const int p = kZonePositions[i];
    if (p <= 6)
        return {1, p};
    if (p <= 38)
        return {2, p - 6};
    if (p <= 46)
        return {3, p - 38};
    return {p - 42, 1}; // keypads in rows 4, 5, 6: modules 5, 6, 7
}

QString userTel(int u)
{
    // A 17-digit number cut to 1 + (u + 1) % 17 digits, so the lengths cycle through every width
    // up to the slot's 17: user 0 gets 37, user 15 all 17 digits, user 16 a single 3.
    const QString digits = QStringLiteral("37061%1").arg(u, 3, 10, QLatin1Char('0')) + QStringLiteral("987654321");
    return digits.left(1 + (u + 1) % 17);
}

// Partition 1 gets 12F0, the others 0xA0F0 plus 0x111 per step: p 1 gives A201, p 7 gives A867.
QString partitionAccount(int p) { return p == 0 ? QStringLiteral("12F0") : QStringLiteral("%1").arg(0xA0F0 + 0x111 * p, 4, 16).toUpper(); }

// Every stored field and cell set to something other than the form default:
// every zone, event, output, user, bus module and partition.
ConfigValue everythingChanged()
{
    // Texts fill their slots to the limit where the table checks it, such as the 16-digit
    // smsToCmsTel2 and port 65535, and numbers are picked so both of their bytes are easy to spot,
    // such as 1999 stored as CF 07.
    ConfigValue v = with({
        {"priority1", 2}, {"priority2", 0}, {"priority3", 1},
        {"smsToCmsTel1Enable", true}, {"smsToCmsTel2Enable", true}, {"remoteIp1Enable", true},
        {"remoteIp2Enable", true}, {"smsToUserTel1Enable", true}, {"smsToUserTel2Enable", true},
        {"dialTel1Enable", true}, {"dialTel2Enable", true}, {"csdTelEnable", true},
        {"smsToUserTel3Enable", true}, {"smsToUserTel4Enable", true}, {"smsToUserTel5Enable", true},
        {"remoteControlPassword", "R3m0t3"},
        {"gprsIpToNext", true}, {"onlineMode", true}, {"transportProtocol", 1}, {"pingEnable", true},
        {"pingInterval", "1999"}, {"simPin", "1234"},
        {"medicalAlarm", 1}, {"fireAlarm", 1}, {"panicAlarm", 1},
        {"csdPassword", "Csd123"}, {"testTime", "07:05"}, {"testPeriod", "45"}, {"accountNumber", "00AB"},
        {"smsCharacterSet", 2}, {"smsPassword", "Sms456"}, {"gprsConnectionRequests", "255"},
        {"apn", "apn.example.lt"}, {"gprsLogin", "login"}, {"gprsPassword", "secret"},
        {"remotePort1", "4660"}, {"remotePort2", "65535"},
        {"remoteIp1Octet1", "10"}, {"remoteIp1Octet2", "20"}, {"remoteIp1Octet3", "30"}, {"remoteIp1Octet4", "40"},
        {"remoteIp2Octet1", "192"}, {"remoteIp2Octet2", "168"}, {"remoteIp2Octet3", "1"}, {"remoteIp2Octet4", "254"},
        {"gprsDialTel", "*99#"}, {"dataPassword", "abc"},
        {"dataProtocol", -1}, // nothing selected: the transport options are free
        {"cmsSmsDataFormat", 3}, {"maxDialing", "7"}, {"pulseTime", "300"}, {"pgmControlMode", 1},
        {"smsToUserTel1", "3706000001"}, {"smsToUserTel2", "3706000002"}, {"dialTel1", "3706000003"},
        {"dialTel2", "3706000004"}, {"smsToCmsTel1", "3706000005"}, {"smsToCmsTel2", "1234567890123456"},
        {"csdTel", "3706000007"}, {"smsToUserTel3", "3706000010"}, {"smsToUserTel4", "3706000011"},
        {"smsToUserTel5", "3706000012"},
        {"dialTel1AlarmsRestores", true}, {"dialTel1Troubles", true}, {"dialTel1OpenClose", true},
        {"dialTel1TestsMisc", true}, {"dialTel2AlarmsRestores", true}, {"dialTel2Troubles", true},
        {"dialTel2OpenClose", true}, {"dialTel2TestsMisc", true},
    });

    // Row 0 is the panel: its serial and its version text 1.05 belong to the window, with six
    // inputs and six outputs. Every other row takes hardware, inputs and outputs from the type its
    // serial's first byte selects, and a type without outputs shows 0.
    QVector<TableRow> modules = v.rows("modules");
    for (int m = 0; m < osprey::kModuleRows; ++m) {
        const osprey::ModuleType type = osprey::moduleTypeFor(uint8_t(QByteArray::fromHex(kSerials[m])[0]));
        modules[m].insert("serial", QString::fromLatin1(kSerials[m]));
        modules[m].insert("hardware", m == 0 ? QStringLiteral("1.05") : type.hardware);
        modules[m].insert("inputs", QString::number(m == 0 ? 6 : type.inputs));
        modules[m].insert("outputs", QString::number(m == 0 ? 6 : type.outputs.value_or(0)));
    }
    v.setRows("modules", modules);
    // The zone module pick list is built from these rows, so each zone's module text is the list
    // entry at its kZonePositions position.
    const QStringList list = osprey::moduleInputList(modules);
    // Partition i % 7 + 2 is stored one lower, as i % 7 + 1 at 384 + i. Definitions alternate so
    // both the silent and the instant STAY bytes appear, and speed and repeat are chosen to set
    // both bytes of their 16-bit slots. Zone 1's alarm text has 20 letters in its 21-byte stride.
    for (int i = 0; i < osprey::kZoneRows; ++i)
        v = withCells(v, "zones", i,
                      {{"module", list.at(kZonePositions[i])},
                       {"code", hex3(0x100 + i)},
                       {"partition", QString::number(i % 7 + 2)},
                       {"alarm", true},
                       {"restore", true},
                       {"type", "EOL"},
                       {"definition", i % 2 ? "silent" : "instant STAY"},
                       {"speed", 1000 + i},
                       {"repeat", 65535 - i},
                       {"alarmText", i == 0 ? QStringLiteral("ABCDEFGHIJKLMNOPQRST") : QStringLiteral("Alarm of %1").arg(i)},
                       {"restoreText", QStringLiteral("Restore of %1").arg(i)},
                       {"bypass", true}});
    // Every event is disabled, which gives four zero bytes at 3832, and event 1's status text has
    // 16 characters.
    for (int e = 0; e < osprey::kEventRows; ++e)
        v = withCells(v, "events", e,
                      {{"code", hex3(0xE00 + e)},
                       {"enable", false},
                       {"statusText", e == 0 ? QStringLiteral("Sixteen chars!!!") : QStringLiteral("Status %1").arg(e)}});
    const char *outputs[osprey::kOutputRows] = {"DIAL", "Battery OK", "AC OK", "SMS", "Bell", "Flash"};
    for (int o = 0; o < osprey::kOutputRows; ++o)
        v.setCell("outputs", o, "definition", QString::fromLatin1(outputs[o]));
    // User 1 (row 0) has no partition set and every other user has all but p1. The flag byte at
    // record + 49 is therefore 0x00 for the first and 0xFE for the rest, p1 being bit 0.
    for (int u = 0; u < osprey::kUserRows; ++u) {
        v = withCells(v, "users", u,
                      {{"name", u == 0 ? QStringLiteral("Sixteen letters!") : QStringLiteral("User %1").arg(u)},
                       {"tel", userTel(u)},
                       {"code", QStringLiteral("%1").arg(1000 + u)},
                       {"active", true}});
        for (int j = 1; j <= 8; ++j)
            v.setCell("users", u, QStringLiteral("p%1").arg(j), u != 0 && j != 1);
    }
    // Enable is cleared while squawk, auto arm and remote arm are set, which gives the flag byte
    // 0x0E; all eight p columns are set.
    for (int p = 0; p < osprey::kPartitionRows; ++p) {
        v = withCells(v, "partitions", p,
                      {{"name", QStringLiteral("Area %1").arg(p + 1)},
                       {"enable", false},
                       {"account", partitionAccount(p)},
                       {"entryTime", 255 - p},
                       {"exitTime", 100 + p},
                       {"bellTime", 65535 - p},
                       {"bellSquawk", true},
                       {"autoArm", true},
                       {"remoteArm", true}});
        for (int j = 1; j <= 8; ++j)
            v.setCell("partitions", p, QStringLiteral("p%1").arg(j), true);
    }
    return v;
}

// What the window holds of its own when the image above is shown: the
// panel's serial number and the version text in the status bar.
ConfigValue shownOverTheWindow(const QByteArray &image)
{
    // Defaults with the panel serial 0A0B0C0D, and 1.05 as the status bar text, match row 0 of
    // everythingChanged so that a decode can compare equal.
    ConfigValue current = L().defaults();
    current.setCell("modules", 0, "serial", QStringLiteral("0A0B0C0D"));
    return ospreyImageToValue(image, current, QStringLiteral("1.05"));
}

} // namespace

// The map runs from image offset to the bytes expected there: top-level fields are listed first,
// and table rows are added in the loops.
TEST(OspreyLayout, EveryFieldLandsWhereTheImageTableSaysAndNothingElse)
{
    const QByteArray image = encoded(everythingChanged());
    ASSERT_EQ(image.size(), osprey::kImageSize);

    // Multi-byte numbers are stored low byte first: the ports at 274 give 34 12 for 4660 and FF FF
    // for 65535. The test time sits as minute at 112 and hour at 116, and the test period 45 is
    // 0x2D at 114.
    std::map<int, QByteArray> expected = {
        {1, QByteArray("\x02\x00\x01", 3)},
        {4, QByteArray("\xFF\x0F", 2)},
        {10, "R3m0t3"},
        {19, "\x01"},
        {22, QByteArray("\x01\x01\x01", 3)}, // online, UDP, ping
        {26, QByteArray("\xCF\x07", 2)},     // 1999 s
        {28, "1234"},
        {36, "\x07"},
        {37, "Csd123"},
        {112, "\x05"},
        {114, "\x2D"},
        {116, "\x07"},
        {124, QByteArray("\xAB\x00", 2)},
        {132, "\x02"},
        {133, "Sms456"},
        {143, "\xFF"},
        {144, "apn.example.lt"},
        {200, "login"},
        {236, "secret"},
        {274, QByteArray("\x34\x12\xFF\xFF", 4)},
        {280, QByteArray("\x0A\x14\x1E\x28\xC0\xA8\x01\xFE", 8)},
        {288, "*99#"},
        {308, "abc"},
        {328, QByteArray("\xFF\x03\x07", 3)}, // no protocol selected, NRV 03 SMS, 7 dialings
        {3872, QByteArray("\x2C\x01", 2)},
        {3936, "\x01"},
        {4098, "3706000001"},
        {4116, "3706000002"},
        {4134, "3706000003"},
        {4152, "3706000004"},
        {4170, "3706000005"},
        {4188, "1234567890123456"},
        {4206, "3706000007"},
        {4260, "3706000010"},
        {4278, "3706000011"},
        {4296, "3706000012"},
        {4592, QByteArray("\x0F\x0F", 2)},
        {368, QByteArray(12, '\xFF')}, // bypass, alarm and restore of all 32 zones
        {3832, QByteArray(4, '\0')},   // no event enabled
    };
    // Zone data lies in parallel arrays indexed by zone: partition at 384, module at 416, input at
    // 448, a 4-byte code at 512, type at 768, definition at 800, 16-bit speed at 832 and repeat at
    // 896, and 21-byte alarm and restore texts at 1024 and 1792.
    for (int i = 0; i < osprey::kZoneRows; ++i) {
        const auto [module, input] = zoneBinding(i);
        expected[384 + i] = QByteArray(1, char(i % 7 + 1));
        expected[416 + i] = QByteArray(1, char(module));
        expected[448 + i] = QByteArray(1, char(input));
        expected[512 + 4 * i] = hex3(0x100 + i).toLatin1();
        expected[768 + i] = QByteArray(1, '\0');
        // silent is stored as 4 and instant STAY as 8; EOL is type 0 at 768.
        expected[800 + i] = QByteArray(1, char(i % 2 ? 4 : 8));
        expected[832 + 2 * i] = QByteArray(1, char((1000 + i) & 0xFF)) + char((1000 + i) >> 8);
        // 65535 - i keeps the high byte 0xFF for each of the 32 zones.
        expected[896 + 2 * i] = QByteArray(1, char((65535 - i) & 0xFF)) + char(0xFF);
        expected[1024 + 21 * i] = i == 0 ? QByteArray("ABCDEFGHIJKLMNOPQRST") : QStringLiteral("Alarm of %1").arg(i).toLatin1();
        expected[1792 + 21 * i] = QStringLiteral("Restore of %1").arg(i).toLatin1();
    }
    for (int e = 0; e < osprey::kEventRows; ++e) {
        expected[2816 + 4 * e] = hex3(0xE00 + e).toLatin1();
        expected[3072 + 21 * e] = e == 0 ? QByteArray("Sixteen chars!!!") : QStringLiteral("Status %1").arg(e).toLatin1();
    }
    expected[3840] = QByteArray("\x08\x07\x06\x05\x00\x02", 6);
    // A user record is 50 bytes from 4608: an active flag, a zero byte, the name padded to 17, the
    // number padded to 17, the code from offset 36, and the partition flags at 49.
    for (int u = 0; u < osprey::kUserRows; ++u) {
        const int record = 4608 + 50 * u;
        const QByteArray name = u == 0 ? QByteArray("Sixteen letters!") : QStringLiteral("User %1").arg(u).toLatin1();
        expected[record] = QByteArray(1, '\x01') + QByteArray(1, '\0') + padded(name, 17)
                           + padded(userTel(u).toLatin1(), 17) + QStringLiteral("%1").arg(1000 + u).toLatin1();
        expected[record + 49] = QByteArray(1, char(u == 0 ? 0x00 : 0xFE));
    }
    // A partition record is 31 bytes from 6656: flags at 0, and from offset 6 the account and bell
    // time low byte first, then exit time and entry time, with the name from 14. For p 0 that is
    // F0 12, FF FF, 100, 255.
    for (int p = 0; p < osprey::kPartitionRows; ++p) {
        const int record = 6656 + 31 * p;
        const int account = partitionAccount(p).toInt(nullptr, 16);
        expected[record] = QByteArray(1, '\x0E'); // squawk, auto arm, remote arm; not enabled
        expected[record + 6] = QByteArray(1, char(account & 0xFF)) + char(account >> 8) + char(0xFF - p) + char(0xFF)
                               + char(100 + p) + char(255 - p) + '\0' + char(0xFF)
                               + QStringLiteral("Area %1").arg(p + 1).toLatin1();
    }
    // Bus-module serials are stored as raw bytes, 4 per row from 8194.
    for (int m = 0; m < osprey::kModuleRows; ++m)
        expected[8194 + 4 * m] = QByteArray::fromHex(kSerials[m]);
    expectImageHolds(image, expected, false);
}

// Each row of each table differs from the defaults in at least one stored column. Such a value
// must come back whole from its own image and pass validation.
TEST(OspreyLayout, DecodeOfEncodeGivesTheValueBackWithEveryRowSet)
{
    const ConfigValue x = everythingChanged();
    const ConfigValue defaults = L().defaults();
    expectEveryFieldChanged(L(), x);
    for (const TableDescriptor &t : L().tables())
        for (int r = 0; r < t.rowCount; ++r) {
            int changed = 0;
            for (const FieldDescriptor &c : t.columns)
                changed += c.stored() && x.cell(t.key, r, c.key) != defaults.cell(t.key, r, c.key);
            EXPECT_GT(changed, 0) << t.key.toStdString() << "[" << r << "] is still its default";
        }

    // Compared over the window's own values, since decode alone gives the panel row the form's
    // values, as checked below.
    EXPECT_EQ(shownOverTheWindow(encoded(x)), x) << shownOverTheWindow(encoded(x)).dump().toStdString();
    const auto errors = L().validate(x);
    EXPECT_TRUE(errors.isEmpty()) << errors.value(0).text().toStdString();

    // Without the window's own values, the panel row is the form's.
    const ConfigValue plain = L().decode(encoded(x));
    EXPECT_EQ(plain.cell("modules", 0, "serial"), std::optional<FieldValue>(QStringLiteral("00000000")));
    EXPECT_EQ(plain.cell("modules", 0, "hardware"), std::optional<FieldValue>(QStringLiteral("0")));
    // The zone's module text is built from the panel row's serial and hardware, hence 00000000 ,0
    // ,Zn-1.
    EXPECT_EQ(plain.cell("zones", 0, "module"), std::optional<FieldValue>(QStringLiteral("00000000 ,0 ,Zn-1")));
    // Partitions take nothing from the window and come back unchanged either way.
    EXPECT_EQ(plain.rows("partitions"), x.rows("partitions"));
}

TEST(OspreyLayout, EdgeCasesOfTheImageTable)
{
    const ConfigValue d = L().defaults();
    // Alarm bits take one bit per zone from 372: zone 1 is bit 0 of 372 and zone 32 is bit 7 of
    // 375, hence 0x01 and 0x80.
    ConfigValue alarmOn1And32 = withCells(withCells(d, "zones", 0, {{"alarm", true}}), "zones", 31, {{"alarm", true}});
    // Each case gives a name, a value, bytes expected at single offsets and cells expected after
    // decoding. The cells may differ from the value where the layout normalises, as 7:5 reads back
    // as 07:05. Bypass bits start at 368, so zone 9 is bit 0 of 369. User 40's record starts at
    // 4608 + 1950, partition 3's account at 6656 + 62 + 6, and partition 8's flags at 6656 + 217.
    expectImageCases(L(), {
        {"account 00AB", with({{"accountNumber", "00AB"}}), {{124, 0xAB}, {125, 0x00}}, {{"accountNumber", "00AB"}}},
        {"partition account 12F0", withCells(d, "partitions", 2, {{"account", "12F0"}}),
         {{6656 + 62 + 6, 0xF0}, {6656 + 62 + 7, 0x12}}, {{"partitions[2].account", "12F0"}}},
        {"alarm on zones 1 and 32 only", alarmOn1And32, {{372, 0x01}, {373, 0x00}, {374, 0x00}, {375, 0x80}},
         {{"zones[0].alarm", true}, {"zones[1].alarm", false}, {"zones[31].alarm", true}}},
        {"bypass of zone 9", withCells(d, "zones", 8, {{"bypass", true}}), {{368, 0}, {369, 0x01}, {376, 0}},
         {{"zones[8].bypass", true}}},
        {"test time 07:05", with({{"testTime", "07:05"}}), {{116, 7}, {112, 5}}, {{"testTime", "07:05"}}},
        {"test time 7:5 is shown with two digits each", with({{"testTime", "7:5"}}), {{116, 7}, {112, 5}},
         {{"testTime", "07:05"}}},
        {"CSD and SMS remote passwords each in its own box",
         with({{"csdPassword", "CSDpw1"}, {"remoteControlPassword", "SMSpw2"}}),
         {{10, 'S'}, {15, '2'}, {16, 0}, {37, 'C'}, {42, '1'}, {43, 0}},
         {{"csdPassword", "CSDpw1"}, {"remoteControlPassword", "SMSpw2"}}},
        {"zone definition 24 hours", withCells(d, "zones", 6, {{"definition", "24 hours"}}), {{806, 3}},
         {{"zones[6].definition", "24 hours"}}},
        {"pick lists compared without regard to case",
         withCells(withCells(d, "zones", 3, {{"definition", "FIRE"}, {"type", "eol"}}), "outputs", 1,
                   {{"definition", "battery ok"}}),
         {{803, 5}, {771, 0}, {3841, 7}},
         {{"zones[3].definition", "fire"}, {"zones[3].type", "EOL"}, {"outputs[1].definition", "Battery OK"}}},
        {"ERROR written back as 0xFF", withCells(d, "zones", 0, {{"definition", "ERROR"}}), {{800, 0xFF}},
         {{"zones[0].definition", "ERROR"}}},
        {"built-in partition 0 and output PGM are not in their lists", d, {{384, 0}, {390, 0xFF}, {3845, 0xFF}},
         {{"zones[0].partition", "1"}, {"zones[6].partition", "0"}, {"outputs[5].definition", "PGM"}}},
        {"silent or audible: medical, fire, panic", with({{"fireAlarm", 1}}), {{36, 0x02}},
         {{"medicalAlarm", 0}, {"fireAlarm", 1}, {"panicAlarm", 0}}},
        {"a box with nothing selected is not silent", with({{"panicAlarm", -1}}), {{36, 0x04}}, {{"panicAlarm", 1}}},
        {"enable bits of byte 4 and 5", with({{"smsToCmsTel1Enable", true}, {"dialTel2Enable", true}, {"smsToUserTel5Enable", true}}),
         {{4, 0x81}, {5, 0x08}}, {{"smsToCmsTel2Enable", false}, {"dialTel2Enable", true}}},
        {"report classes of the dialed numbers", with({{"dialTel1AlarmsRestores", true}, {"dialTel2TestsMisc", true}}),
         {{4592, 0x08}, {4593, 0x01}}, {{"dialTel1AlarmsRestores", true}, {"dialTel2TestsMisc", true}}},
        {"phone slots 6 and 9 are slots apart", with({{"csdTel", "6"}, {"smsToUserTel3", "9"}}),
         {{4206, '6'}, {4224, 0}, {4242, 0}, {4260, '9'}}, {{"csdTel", "6"}, {"smsToUserTel3", "9"}}},
        {"protocol AKC forces UDP and online mode", with({{"dataProtocol", osprey::kAkc}, {"gprsIpToNext", true}}),
         {{19, 0}, {22, 1}, {23, 1}, {328, 3}}, {{"gprsIpToNext", false}, {"onlineMode", true}, {"transportProtocol", 1}}},
        {"protocol NRV 01 forces TCP, not online", with({{"dataProtocol", osprey::kNrv01}, {"onlineMode", true}, {"transportProtocol", 1}, {"gprsIpToNext", true}}),
         {{19, 1}, {22, 0}, {23, 0}}, {{"onlineMode", false}, {"transportProtocol", 0}}},
        {"second SMS character set", with({{"smsCharacterSet", 1}}), {{132, 1}}, {{"smsCharacterSet", 1}}},
        {"user with a 17-digit number: the code follows at once",
         withCells(d, "users", 39, {{"tel", "12345678901234567"}, {"code", "4321"}, {"active", true}}),
         {{4608 + 1950, 0x01}, {4608 + 1950 + 35, '7'}, {4608 + 1950 + 36, '4'}, {4608 + 1950 + 40, 0}},
         {{"users[39].tel", "12345678901234567"}, {"users[39].code", "4321"}}},
        {"partition flags", withCells(d, "partitions", 7, {{"enable", false}, {"autoArm", true}}), {{6656 + 217, 0x02}},
         {{"partitions[7].autoArm", true}, {"partitions[7].enable", false}}},
    });
}

// Writes bytes beyond each pick list into one cell at a time. Such a byte shows ERROR, except that
// 0xFF in a cell whose row starts with a text outside the list reads as that text, as zone 7's
// partition 0 and OUT6's PGM do. In every case, encoding the shown value writes 0xFF.
TEST(OspreyLayout, PickBytesOutsideTheirListsShowErrorAndWriteBackAsFF)
{
    struct Case {
        int offset;
        const char *cell;
        const char *startText; // the row's first text where it is outside the list
    };
    for (const Case &c : {Case{800, "zones[0].definition", nullptr}, Case{831, "zones[31].definition", nullptr},
                          Case{768, "zones[0].type", nullptr}, Case{384, "zones[0].partition", nullptr},
                          Case{390, "zones[6].partition", "0"}, Case{3845, "outputs[5].definition", "PGM"},
                          Case{3842, "outputs[2].definition", nullptr}})
        for (int byte : {9, 0x80, 0xFF}) {
            SCOPED_TRACE(std::string(c.cell) + " byte " + std::to_string(byte));
            QByteArray image = encoded(L().defaults());
            image[c.offset] = char(byte);
            const ConfigValue shown = L().decode(image);
            const bool inList = (c.offset == 384 || c.offset == 390) && byte < 8;
            // 0xFF is what a row's first text outside the list is written as,
            // and it reads back as that text; any other byte beyond the list is "ERROR".
            const QString expected = inList                         ? QString::number(byte + 1)
                                     : byte == 0xFF && c.startText ? QString::fromLatin1(c.startText)
                                                                   : QStringLiteral("ERROR");
            EXPECT_EQ(shownValue(shown, QString::fromLatin1(c.cell)), std::optional<FieldValue>(expected));
            EXPECT_EQ(at(encoded(shown), c.offset), 0xFF);
        }
}

// A new window and the default file made from its form: partitions "0" of
// zones 7 to 32 and OUT6 "PGM" are written as 0xFF and read back as they started.
TEST(OspreyLayout, TheFormDefaultsReadBackAsThemselves)
{
    const QByteArray image = encoded(L().defaults());
    // 384 + 6 is zone 7's partition byte and 3845 is OUT6's definition byte.
    EXPECT_EQ(at(image, 384 + 6), 0xFF);
    EXPECT_EQ(at(image, 3845), 0xFF);
    const ConfigValue shown = L().decode(image);
    EXPECT_EQ(shown.cell("outputs", 5, "definition"), std::optional<FieldValue>(QStringLiteral("PGM")));
    for (int zone = 6; zone < osprey::kZoneRows; ++zone)
        EXPECT_EQ(shown.cell("zones", zone, "partition"), std::optional<FieldValue>(QStringLiteral("0"))) << zone;
    // No cell of the defaults reads back as ERROR.
    EXPECT_FALSE(shown.dump().contains(QStringLiteral("ERROR"))) << shown.dump().toStdString();
}

TEST(OspreyLayout, WhatTheImageDoesNotSetKeepsTheWindowsValue)
{
    ConfigValue current = L().defaults();
    // Row 4 is event 5: its code slot is at 2816 + 4 * 4 and its status slot at 3072 + 21 * 4, the
    // ones zeroed below.
    current.setCell("events", 4, "code", QStringLiteral("1A3"));
    current.setCell("events", 4, "statusText", QStringLiteral("Kept status"));
    current.setField("csdTel", QStringLiteral("370611111"));
    current.setField("dialTel1", QStringLiteral("370622222"));

    // An empty slot, or a 17-digit CSD slot with no NUL, leaves the window's value in place, while
    // a 16-digit number followed by a NUL is read from the image.
    QByteArray image = encoded(everythingChanged());
    std::fill(image.begin() + 2816 + 16, image.begin() + 2816 + 20, '\0');     // event 5's code slot empty
    std::fill(image.begin() + 3072 + 84, image.begin() + 3072 + 105, '\0');    // and its status text
    std::fill(image.begin() + 4206, image.begin() + 4206 + 17, '5');            // CSD slot: 17 digits, no NUL
    std::fill(image.begin() + 4134, image.begin() + 4134 + 16, '3');            // Tel 1 dialing: 16 digits and NUL

    const ConfigValue shown = ospreyImageToValue(image, current, QString());
    EXPECT_EQ(shown.cell("events", 4, "code"), std::optional<FieldValue>(QStringLiteral("1A3")));
    EXPECT_EQ(shown.cell("events", 4, "statusText"), std::optional<FieldValue>(QStringLiteral("Kept status")));
    // Row 5 was untouched and still comes from the image.
    EXPECT_EQ(shown.cell("events", 5, "code"), std::optional<FieldValue>(hex3(0xE05)));
    EXPECT_EQ(shown.text("csdTel"), "370611111");
    EXPECT_EQ(shown.text("dialTel1"), QString(16, QLatin1Char('3')));
    // A fresh window shows the form's own values there.
    EXPECT_EQ(L().decode(image).cell("events", 4, "code"), std::optional<FieldValue>(QStringLiteral("000")));
    EXPECT_EQ(L().decode(image).text("csdTel"), "0");
}

TEST(OspreyLayout, TextsLongerThanTheirTableFieldsAreKeptWhole)
{
    // A slot wider than what its cell lets one type: what the image holds is
    // shown and written back whole.
    QByteArray image = encoded(L().defaults());
    // User 4's record: the name starts 2 bytes in and the code 36 bytes in.
    const int user = 4608 + 50 * 3;
    std::fill(image.begin() + user + 2, image.begin() + user + 19, 'N'); // 17 letters, no NUL
    std::fill(image.begin() + user + 36, image.begin() + user + 41, '7'); // 5 digits, no NUL
    std::fill(image.begin() + 3072, image.begin() + 3072 + 20, 'S');       // 20 letters in a 16-letter field
    std::fill(image.begin() + 512, image.begin() + 516, 'C');              // 4 characters in a code of 3
    const ConfigValue shown = L().decode(image);
    EXPECT_EQ(shown.cell("users", 3, "name"), std::optional<FieldValue>(QString(17, QLatin1Char('N'))));
    EXPECT_EQ(shown.cell("users", 3, "code"), std::optional<FieldValue>(QStringLiteral("77777")));
    EXPECT_EQ(shown.cell("events", 0, "statusText"), std::optional<FieldValue>(QString(20, QLatin1Char('S'))));
    EXPECT_EQ(shown.cell("zones", 0, "code"), std::optional<FieldValue>(QStringLiteral("CCCC")));
    // The wide texts survive another encode and decode unchanged.
    EXPECT_EQ(L().decode(encoded(shown)), shown);
}

TEST(OspreyLayout, WhatTheImageHoldsEncodesBackWhateverTheBoxesTake)
{
    aviary::testing::expectAnyDecodedImageEncodesBack(L());
}

TEST(OspreyLayout, TestPeriodIsReadBackAsASignedByte)
{
    // 0xF6 is 246 unsigned and 246 - 256 = -10 signed, which is what the box shows.
    QByteArray image = encoded(L().defaults());
    image[114] = char(0xF6);
    const ConfigValue shown = L().decode(image);
    EXPECT_EQ(shown.text("testPeriod"), "-10");
    EXPECT_EQ(at(encoded(shown), 114), 0xF6) << "written again as the same byte";

    // Its range is a signed byte's: what would read back as another number is refused.
    for (const char *period : {"-128", "127", "0", "99"})
        EXPECT_EQ(L().decode(encoded(with({{"testPeriod", period}}))).text("testPeriod"), period);
    // 200, 128 and 255 would read back as other, negative numbers, and -129 does not fit. Each
    // gives exactly one error for testPeriod, and encode refuses the value.
    for (const char *period : {"200", "128", "255", "-129"}) {
        SCOPED_TRACE(period);
        const QVector<FieldError> errors = L().validate(with({{"testPeriod", period}}));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].key, "testPeriod");
        EXPECT_TRUE(errors[0].message.contains("out of range -128..127")) << errors[0].message.toStdString();
        EXPECT_FALSE(L().encode(with({{"testPeriod", period}})).ok());
    }
}

TEST(OspreyLayout, FormDefaults)
{
    // Pins the form's starting values and a few of the image bytes they produce.
    const ConfigValue d = L().defaults();
    EXPECT_EQ(d.text("accountNumber"), "0000");
    EXPECT_EQ(d.text("simPin"), "9046");
    EXPECT_EQ(d.text("testTime"), "13:00");
    EXPECT_EQ(d.text("pingInterval"), "30");
    EXPECT_EQ(d.text("gprsDialTel"), "*99***1#");
    EXPECT_EQ(d.index("dataProtocol"), osprey::kNrv03);
    // -1 means no entry is selected in the box.
    EXPECT_EQ(d.index("smsCharacterSet"), -1);
    EXPECT_EQ(d.index("cmsSmsDataFormat"), -1);
    EXPECT_EQ(d.index("priority3"), 2);

    EXPECT_EQ(d.cell("zones", 4, "definition"), std::optional<FieldValue>(QStringLiteral("fire")));
    EXPECT_EQ(d.cell("zones", 5, "type"), std::optional<FieldValue>(QStringLiteral("NC")));
    EXPECT_EQ(d.cell("zones", 31, "alarmText"), std::optional<FieldValue>(QStringLiteral("Zn32 Alarm")));
    EXPECT_EQ(d.cell("events", 18, "code"), std::optional<FieldValue>(QStringLiteral("531")));
    EXPECT_EQ(d.cell("events", 16, "statusText"), std::optional<FieldValue>(QStringLiteral("Exp Mod failure")));
    EXPECT_EQ(d.cell("users", 0, "type"), std::optional<FieldValue>(QStringLiteral("Master")));
    EXPECT_EQ(d.cell("users", 39, "type"), std::optional<FieldValue>(QStringLiteral("USER 40")));
    EXPECT_EQ(d.cell("users", 39, "p2"), std::optional<FieldValue>(false));
    EXPECT_EQ(d.cell("partitions", 7, "name"), std::optional<FieldValue>(QStringLiteral("Parttion 8")));

    const QByteArray image = encoded(d);
    EXPECT_TRUE(L().validate(d).isEmpty()) << L().validate(d).value(0).text().toStdString();
    // The module and input bytes of all 32 zones, 416 to 479, are zero.
    EXPECT_EQ(QByteArray(image.constData() + 416, 64), QByteArray(64, '\0')) << "no zone is bound before a read";
    EXPECT_EQ(at(image, 22), 1) << "NRV 03 puts the panel online";
    // User 1's 50-byte record: 2 zero bytes, an empty 17-byte name, 0 padded to 17, the code 9046,
    // nine zero bytes and 0xFF at 49.
    EXPECT_EQ(QByteArray(image.constData() + 4608, 50).toHex(),
              (QByteArray(2, '\0') + padded("", 17) + padded("0", 17) + "9046" + QByteArray(9, '\0') + '\xFF').toHex());
    // The first 14 bytes of partition 1's record, up to where its name starts.
    EXPECT_EQ(QByteArray(image.constData() + 6656, 14).toHex(), QByteArray::fromHex("01000000000000007800140F0000").toHex());
}

TEST(OspreyLayout, ControlsAndColumnsAreFoundByTheirNames)
{
    // Each form control name must map to its field's image offset, and each data set to its table.
    const std::pair<const char *, int> controls[] = {
        {"ComboBox1", 1},   {"ComboBox4", 3},  {"Edit10", 10},   {"CheckBox1", 19},   {"Edit4", 26},
        {"Edit12", 28},     {"Edit36", 37},    {"MaskEdit1", 116}, {"Edit35", 114},   {"Edit2", 124},
        {"ComboBox13", 132}, {"Edit17", 133},  {"Edit26", 143},  {"Edit6", 144},      {"Edit7", 200},
        {"Edit8", 236},     {"Edit13", 274},   {"Edit14", 276},  {"Edit18", 280},     {"Edit25", 287},
        {"Edit1", 288},     {"Edit27", 308},   {"ComboBox9", 328}, {"ComboBox3", 329}, {"Edit29", 330},
        {"Edit34", 3872},   {"ComboBox12", 3936}, {"Edit5", 4098}, {"Edit33", 4206},  {"Edit3", 4260},
        {"Edit38", 4296},   {"CheckBox16", 4592}, {"CheckBox23", 4593}};
    for (const auto &[control, offset] : controls) {
        const FieldDescriptor *f = L().fieldByControl(QString::fromLatin1(control));
        ASSERT_NE(f, nullptr) << control;
        EXPECT_EQ(f->offset, offset) << control;
    }
    const std::pair<const char *, const char *> tables[] = {
        {"ClientDataSet1", "zones"}, {"ClientDataSet2", "events"},  {"ClientDataSet3", "outputs"},
        {"ClientDataSet4", "users"}, {"ClientDataSet5", "modules"}, {"ClientDataSet6", "partitions"}};
    for (const auto &[control, key] : tables)
        EXPECT_EQ(L().tableByControl(QString::fromLatin1(control))->key, QString::fromLatin1(key));
    QStringList zoneFields;
    for (const FieldDescriptor &c : L().table("zones")->columns)
        zoneFields << c.control;
    // The zone columns must keep the form's order.
    EXPECT_EQ(zoneFields, (QStringList{"Zone_ID", "Zn_Name", "Zn_Module", "Code", "Partition", "Alarm", "Restore",
                                       "Zone_Type", "Zn_Def", "Zn_Speed", "Zn_Repeat", "Alarm_Text", "Restore_Text",
                                       "BYP", "Zn_ModZn"}));
    // User_P8 is the partition flag byte at record + 49, P_Name starts 14 bytes into a partition
    // record, and Module_SN is the first serial slot.
    EXPECT_EQ(L().table("users")->columnByControl("User_P8")->offset, 4608 + 49);
    EXPECT_EQ(L().table("partitions")->columnByControl("P_Name")->offset, 6656 + 14);
    EXPECT_EQ(L().table("modules")->columnByControl("Module_SN")->offset, 8194);
}

TEST(OspreyLayout, SavedFileIs12292BytesEndingInThePlainImagesChecksum)
{
    // The saved file is the 12288-byte image scrambled with the key, followed by the Crc32 of the
    // plain image stored little-endian: 12292 bytes in all.
    const QByteArray image = encoded(everythingChanged());
    ConfigFile::Check check;
    const QByteArray file = ConfigFile::encode(Model::Osprey, image, kKey, &check);
    ASSERT_EQ(check, ConfigFile::Check::Ok);
    ASSERT_EQ(file.size(), 12292);
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 12288),
              Crc32(reinterpret_cast<const uint8_t *>(image.constData()), 12288));
    QByteArray whole = image;
    ScrambleImage(reinterpret_cast<uint8_t *>(whole.data()), 12288, kKey.constData(), int(kKey.size()));
    EXPECT_EQ(file.left(12288), whole) << "the image is scrambled whole";

    const auto back = ConfigFile::decode(Model::Osprey, file, kKey);
    ASSERT_TRUE(back.ok());
    // The file decodes back to the same value over the window's own values.
    EXPECT_EQ(shownOverTheWindow(back.image), everythingChanged());

    QByteArray damaged = file;
    // One flipped bit inside the scrambled image is caught by the trailing checksum.
    damaged[9000] = char(damaged[9000] ^ 0x01);
    EXPECT_EQ(ConfigFile::decode(Model::Osprey, damaged, kKey).check, ConfigFile::Check::TrailingChecksum);
}
