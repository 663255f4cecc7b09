/*
 * Tests the layout that turns a configuration value into a fixed-size byte image and back again.
 * The helpers build values with chosen fields or table cells changed. everythingChanged() changes
 * every stored field and row, so one encode can be checked offset by offset against a hand-written
 * map, and its decode can be checked against the value. Further tests cover single-offset edge
 * cases, the protocol rule's forced fields, pick-list bytes outside their list, validation and
 * conversion errors, form defaults, control names and the scrambled file form.
 */
#include "ConfigFile.h"
#include "Heron3Layout.h"
#include "LayoutTesting.h"

#include <gtest/gtest.h>

#include <map>

using namespace aviary;
using namespace aviary::testing;

namespace {

// Shorthand for the layout under test, used by every helper and test below.
const Layout &L() { return heron3Layout(); }

// Casts through uint8_t so that a stored 0xFF compares as 255 and not as a negative char.
uint8_t at(const QByteArray &image, int offset) { return uint8_t(image[offset]); }

QByteArray encoded(const ConfigValue &value) { return encodeOrFail(L(), value); }

// Builds a value through withFields with only the named fields given, so each case lists just what
// differs.
ConfigValue with(std::initializer_list<std::pair<const char *, FieldValue>> changes) { return withFields(L(), changes); }

// Takes the value by copy and returns the changed copy, so callers assign the result back (v =
// withCells(v, ...)) or nest the calls. Table and column names are Latin-1 C strings.
ConfigValue withCells(ConfigValue v, const char *table, int row, std::initializer_list<std::pair<const char *, FieldValue>> cells)
{
    for (const auto &[column, value] : cells)
        v.setCell(QString::fromLatin1(table), row, QString::fromLatin1(column), value);
    return v;
}

// Pads with NULs up to slot bytes, so slot must be at least bytes.size(). For example, a 16-byte
// text in a 21-byte slot gets 5 NULs and a 21-byte text gets none.
QByteArray padded(const QByteArray &bytes, int slot) { return bytes + QByteArray(slot - bytes.size(), '\0'); }
// Builds a byte array from literal values so that expected bytes such as 0xFF need no char casts.
QByteArray bytes(std::initializer_list<uint8_t> list) { return QByteArray(reinterpret_cast<const char *>(list.begin()), int(list.size())); }

// Every zone row with its changed cells: definition and type (text, position).
const struct {
    const char *definition;
    // Index the definition is stored as, at 776 + row.
    uint8_t definitionAt;
    const char *type;
    // Index the type is stored as, at 768 + row: EOL 0, NC 1, NO 2, as the rows below pair them.
    uint8_t typeAt;
    // Three characters stored at 512 + 4 * row, which leaves the slot's fourth byte for a NUL.
    const char *code;
} kZones[heron3::kZoneRows] = {
    {"instant STAY", 8, "EOL", 0, "1F0"}, {"instant", 2, "NC", 1, "2E1"},  {"fire", 5, "EOL", 0, "3D2"},
    {"silent", 4, "NC", 1, "4C3"},        {"delay", 0, "EOL", 0, "5B4"},   {"interior STAY", 7, "NO", 2, "6A5"},
    {"ON/OFF", 6, "EOL", 0, "796"},       {"interior", 1, "NO", 2, "887"},
};
// Each output's definition and the byte expected for it at 1536 + row, for example Bell 0 and DIAL
// 8.
const std::pair<const char *, uint8_t> kOutputs[heron3::kOutputRows] = {
    {"DIAL", 8}, {"Battery OK", 7}, {"AC OK", 6}, {"SMS", 5}, {"Bell", 0}, {"Flash", 2}};

// A different number for every user, of 1 to 17 digits.
QString userTel(int row)
{
    // The prefix, then the row as two zero-padded decimal digits, then a fixed tail: row 5 gives
    // "370605" followed by "98765432109", 17 characters in all.
    const QString digits = QStringLiteral("3706%1").arg(row, 2, 10, QLatin1Char('0')) + QStringLiteral("98765432109");
    // Keeps 1 + row % kUserTelLength characters, so lengths cycle with the row; row 0 keeps only
    // "3".
    return digits.left(1 + row % heron3::kUserTelLength);
}
// Row 0 gets the two-digit "12"; every other row gets 1000 + 7 * row, for example row 1 "1007" and
// row 39 "1273".
QString userCode(int row) { return row == 0 ? QStringLiteral("12") : QString::number(1000 + 7 * row); }
// The row in two uppercase hex digits after B: row 0 gives "B00" and row 10 gives "B0A".
QString eventCode(int row) { return QStringLiteral("B%1").arg(row, 2, 16, QLatin1Char('0')).toUpper(); }

// Every stored field and every row's stored cells set to something other
// than the form default.
ConfigValue everythingChanged()
{
    // Multi-byte numbers are chosen so that their byte order shows in the image: pingInterval 1234
    // is 0x04D2, pgmPulseTime 4660 is 0x1234, bellCutOff 600 is 0x0258 and remotePort2 258 is
    // 0x0102.
    ConfigValue v = with({
        {"priority1Channel", 2}, {"priority2Channel", 0}, {"priority3Channel", 1},
        {"smsCmsTel1Enable", true}, {"smsCmsTel2Enable", true}, {"remoteIp1Enable", true}, {"remoteIp2Enable", true},
        {"smsUserTel1Enable", true}, {"smsUserTel2Enable", true}, {"dialUserTel1Enable", true}, {"dialUserTel2Enable", true},
        {"remoteControlPassword", "a1b2c3"},
        {"switchMode", 1},
        {"toNext", true}, {"autoArm", true}, {"bellSquawk", true}, {"onlineMode", true},
        {"transportProtocol", heron3::kUdp},
        {"pingEnable", true},
        {"pingInterval", "1234"},
        {"pinCode", "1357"},
        {"medicalSignal", 1}, {"fireSignal", 1}, {"panicSignal", 1},
        {"remoteOpenClose", true},
        {"pgmPulseTime", "4660"},
        {"pgmControlMode", 1},
        {"testTime", "23:59"},
        {"testPeriod", "99"},
        {"accountNumber", "ABCD"},
        {"cmsSmsPassword", "Q9w8E7"},
        {"gprsConnectionRequests", "200"},
        {"apn", "apn.example.net"},
        {"gprsLogin", "user"},
        {"gprsPassword", "secret"},
        {"remotePort1", "65535"}, {"remotePort2", "258"},
        {"remoteIp1Octet1", "10"}, {"remoteIp1Octet2", "20"}, {"remoteIp1Octet3", "30"}, {"remoteIp1Octet4", "40"},
        {"remoteIp2Octet1", "192"}, {"remoteIp2Octet2", "168"}, {"remoteIp2Octet3", "1"}, {"remoteIp2Octet4", "254"},
        {"gprsDialString", "*99#"},
        {"dataPassword", "abc"},
        {"dataProtocol", heron3::kAkc},
        {"cmsSmsFormat", 2},
        {"maxDialAttempts", "3"},
        {"exitDelay", "45"}, {"entryDelay", "30"},
        {"bellCutOff", "600"},
        {"smsUserTel1", "370611"}, {"smsUserTel2", "370622"}, {"dialUserTel1", "370633"},
        {"dialUserTel2", "370644"}, {"smsCmsTel1", "1234567890123456"}, {"smsCmsTel2", "9"},
    });
    // Speed 1000 + r and repeat 10 + r differ on every row, so a row written into a neighbour's
    // slot shows up in the offset map.
    for (int r = 0; r < heron3::kZoneRows; ++r)
        v = withCells(v, "zones", r, {{"alarm", true}, {"restore", true}, {"byp", true},
                                      {"definition", kZones[r].definition}, {"type", kZones[r].type},
                                      {"code", kZones[r].code},
                                      {"alarmText", QStringLiteral("Alarm of zone %1 !!").arg(r)},
                                      {"restoreText", QStringLiteral("Restore %1").arg(r)},
                                      {"speed", 1000 + r}, {"repeat", 10 + r}});
    // enable is set false because the defaults enable all twelve events (see the "all events
    // enabled at first" case), so false is the change here.
    for (int r = 0; r < heron3::kEventRows; ++r)
        v = withCells(v, "statusEvents", r, {{"enable", false}, {"code", eventCode(r)},
                                             {"text", QStringLiteral("Event text %1").arg(r)}});
    for (int r = 0; r < heron3::kOutputRows; ++r)
        v = withCells(v, "outputs", r, {{"definition", kOutputs[r].first}});
    // Every user is made active with its own telephone and code; row 0 keeps its two-digit code.
    for (int r = 0; r < heron3::kUserRows; ++r)
        v = withCells(v, "users", r, {{"tel", userTel(r)}, {"code", userCode(r)}, {"active", true}});
    return v;
}

} // namespace

TEST(Heron3Layout, EveryFieldLandsWhereTheImageTableSaysAndNothingElse)
{
    const QByteArray image = encoded(everythingChanged());
    // Every offset below assumes this size, so the test stops here if the size differs.
    ASSERT_EQ(image.size(), heron3::kImageSize);

    // Maps each offset to the bytes expected to start there. Numbers are little-endian: 26 holds
    // 1234 as D2 04, 124 holds account ABCD as CD AB, and 274 holds ports 65535 and 258 as FF FF
    // 02 01.
    std::map<int, QByteArray> expected = {
        {1, bytes({2, 0, 1})},
        {9, bytes({0xFF})},
        {10, "a1b2c3"},
        {18, bytes({1, 1, 1, 1, 1, 1, 1})},  // 18..24
        {26, bytes({0xD2, 0x04})},           // 1234 s
        {28, "1357"},
        {36, bytes({0x07, 0x01, 0x34, 0x12})}, // sounds, remote open/close, 4660 s
        {54, bytes({1})},
        {112, bytes({59, 0, 99, 0, 23, 0})}, // minutes, -, period, hours
        {124, bytes({0xCD, 0xAB})},
        {133, "Q9w8E7"},
        {143, bytes({200})},
        {144, "apn.example.net"},
        {200, "user"},
        {236, "secret"},
        {274, bytes({0xFF, 0xFF, 0x02, 0x01})},
        {280, bytes({10, 20, 30, 40, 192, 168, 1, 254})},
        {288, "*99#"},
        {308, "abc"},
        {328, bytes({3, 2, 3})},
        {336, bytes({45, 30})},
        {344, bytes({0x58, 0x02})},
        {128, bytes({0xFF, 0xFF})},
        {368, bytes({0xFF})},
        {1024, "370611"},
        {1042, "370622"},
        {1060, "370633"},
        {1078, "370644"},
        {1096, "1234567890123456"},
        {1114, "9"},
    };
    // Per-row slots: zone codes sit 4 bytes apart, type and definition indices take one byte each,
    // speed and repeat are 16-bit, and the alarm and restore texts sit 21 bytes apart.
    for (int r = 0; r < heron3::kZoneRows; ++r) {
        expected[512 + 4 * r] = kZones[r].code;
        expected[768 + r] = bytes({kZones[r].typeAt});
        expected[776 + r] = bytes({kZones[r].definitionAt});
        // Low byte first. Row 0's speed is 1000 = 0x03E8, so the bytes are E8 then 03.
        expected[784 + 2 * r] = bytes({uint8_t((1000 + r) & 0xFF), uint8_t((1000 + r) >> 8)});
        // Repeat 10 + r stays below 256, so its high byte is 0.
        expected[832 + 2 * r] = bytes({uint8_t(10 + r), 0});
        expected[4098 + 21 * r] = QStringLiteral("Alarm of zone %1 !!").arg(r).toLatin1();
        expected[4352 + 21 * r] = QStringLiteral("Restore %1").arg(r).toLatin1();
    }
    for (int r = 0; r < heron3::kEventRows; ++r) {
        // Event codes sit 4 bytes apart from 1280, and event texts 21 bytes apart from 5120.
        expected[1280 + 4 * r] = eventCode(r).toLatin1();
        expected[5120 + 21 * r] = QStringLiteral("Event text %1").arg(r).toLatin1();
    }
    for (int r = 0; r < heron3::kOutputRows; ++r)
        expected[1536 + r] = bytes({kOutputs[r].second});
    for (int r = 0; r < heron3::kUserRows; ++r) {
        // Each user record is 19 bytes long, starting at 1792: 0x01 and 0x00, then the telephone
        // digits.
        expected[1792 + 19 * r] = bytes({0x01, 0x00}) + userTel(r).toLatin1();
        // User codes sit in 5-byte slots from 4864.
        expected[4864 + 5 * r] = userCode(r).toLatin1();
    }
    expectImageHolds(image, expected, true);
}

TEST(Heron3Layout, DecodeOfEncodeGivesTheValueBackWithEveryFieldAndRowChanged)
{
    const ConfigValue x = everythingChanged();
    expectEveryFieldChanged(L(), x);
    expectEveryCellChanged(L(), x);
    // Uses the same value the two checks above tested, so the round trip runs on a value with no
    // field or cell left at its default.
    expectRoundTrip(L(), x);
}

TEST(Heron3Layout, EdgeCasesOfTheImageTable)
{
    // In the defaults all twelve event bits are set, so 340 and 341 hold FF 0F: bits 0 to 7, then
    // bits 8 to 11.
    const ConfigValue d = L().defaults();
    // Event 1 is bit 0 of 340 (0x01) and event 12 is bit 11, which is bit 3 of 341 (0x08).
    ConfigValue eventsOneAndTwelve = d;
    for (int r = 0; r < heron3::kEventRows; ++r)
        eventsOneAndTwelve.setCell("statusEvents", r, "enable", r == 0 || r == heron3::kEventRows - 1);
    // Seventeen digits fill a user record: 19 bytes minus the two leading ones. For row 39 the
    // record starts at 1792 + 741 = 2533, the digits run from 2535 to 2551, and 2552 is the first
    // byte past the 40 records.
    const QString seventeen = QStringLiteral("12345678901234567");

    // Test time stores minutes at 112 and hours at 116 as 16-bit values, so "07:05" gives 5 and 0
    // at 112 and 7 and 0 at 116. Byte 9 holds one bit per channel box: all eight give 0xFF, and
    // SMS to CMS Tel.2 alone gives 0x02. AKC writes 1 into 22 and 23 even when neither was set,
    // NRV 04 writes 0 over a set online mode and UDP, and no protocol (-1) is stored as 0xFF.
    expectImageCases(L(), {
        {"account 00AB", with({{"accountNumber", "00AB"}}), {{124, 0xAB}, {125, 0x00}}, {{"accountNumber", "00AB"}}},
        {"test time 07:05", with({{"testTime", "07:05"}}), {{116, 7}, {117, 0}, {112, 5}, {113, 0}},
         {{"testTime", "07:05"}}},
        {"test time with a blank first hour digit", with({{"testTime", " 7:05"}}), {{116, 7}, {112, 5}},
         {{"testTime", "07:05"}}},
        {"test time beyond the mask, as an image may hold it", with({{"testTime", "65535:255"}}),
         {{116, 0xFF}, {117, 0xFF}, {112, 0xFF}}, {{"testTime", "65535:255"}}},
        {"panic and fire audible, medical silent",
         with({{"panicSignal", 1}, {"fireSignal", 1}, {"medicalSignal", 0}}), {{36, 0x06}},
         {{"panicSignal", 1}, {"fireSignal", 1}, {"medicalSignal", 0}}},
        {"all eight channel boxes checked",
         with({{"smsCmsTel1Enable", true}, {"smsCmsTel2Enable", true}, {"remoteIp1Enable", true},
               {"remoteIp2Enable", true}, {"smsUserTel1Enable", true}, {"smsUserTel2Enable", true},
               {"dialUserTel1Enable", true}, {"dialUserTel2Enable", true}}),
         {{9, 0xFF}}, {{"remoteIp2Enable", true}, {"dialUserTel2Enable", true}}},
        {"SMS to CMS Tel.2 only", with({{"smsCmsTel2Enable", true}}), {{9, 0x02}}, {{"smsCmsTel1Enable", false}}},
        {"events 1 and 12 enabled only", eventsOneAndTwelve, {{340, 0x01}, {341, 0x08}, {342, 0x00}, {343, 0x00}},
         {{"statusEvents[0].enable", true}, {"statusEvents[1].enable", false}, {"statusEvents[11].enable", true}}},
        {"all events enabled at first", d, {{340, 0xFF}, {341, 0x0F}, {342, 0}, {343, 0}}, {}},
        {"zone 4 \"24 hours\"", d, {{779, 3}}, {{"zones[3].definition", "24 hours"}}},
        {"zone 6 NC, ON/OFF", d, {{773, 1}, {781, 6}}, {{"zones[5].type", "NC"}}},
        {"OUT6 \"PGM\" is outside the pick list", d, {{1541, 0xFF}}, {{"outputs[5].definition", "PGM"}}},
        {"OUT1 \"Bell\"", d, {{1536, 0}, {1537, 2}}, {{"outputs[0].definition", "Bell"}}},
        {"master code 12", withCells(d, "users", 0, {{"code", "12"}}),
         {{4864, '1'}, {4865, '2'}, {4866, 0}, {4867, 0}, {4868, 0}, {4869, 0}},
         {{"users[0].code", "12"}, {"users[1].code", ""}}},
        {"master code 9046 at first", d, {{4864, '9'}, {4867, '6'}, {4868, 0}}, {{"users[0].code", "9046"}}},
        {"17-digit user number fills its record",
         withCells(withCells(d, "users", 39, {{"tel", seventeen}, {"active", true}}), "users", 38, {{"tel", "5"}}),
         {{1792 + 19 * 39, 0x01}, {1792 + 19 * 39 + 1, 0x00}, {1792 + 19 * 39 + 2, '1'}, {2551, '7'}, {2552, 0},
          {1792 + 19 * 38 + 2, '5'}, {1792 + 19 * 38 + 3, 0}},
         {{"users[39].tel", seventeen}, {"users[39].active", true}, {"users[38].tel", "5"}}},
        {"16-digit telephone keeps its terminator", with({{"smsCmsTel2", "1234567890123456"}}),
         {{1114, '1'}, {1129, '6'}, {1130, 0}, {1131, 0}}, {{"smsCmsTel2", "1234567890123456"}}},
        {"PIN of four keeps its terminator", with({{"pinCode", "4321"}}), {{31, '1'}, {32, 0}}, {{"pinCode", "4321"}}},
        {"zone code 1F0", withCells(d, "zones", 7, {{"code", "1F0"}}), {{540, '1'}, {541, 'F'}, {542, '0'}, {543, 0}},
         {{"zones[7].code", "1F0"}}},
        {"AKC forces online mode and UDP", with({{"dataProtocol", heron3::kAkc}}), {{328, 3}, {22, 1}, {23, 1}},
         {{"onlineMode", true}, {"transportProtocol", heron3::kUdp}}},
        {"NRV 04 forces TCP, online mode off",
         with({{"dataProtocol", heron3::kNrv04}, {"onlineMode", true}, {"transportProtocol", heron3::kUdp}}),
         {{22, 0}, {23, 0}}, {{"onlineMode", false}, {"transportProtocol", heron3::kTcp}}},
        {"NRV 03 leaves the transport free", with({{"transportProtocol", heron3::kUdp}}), {{22, 1}, {23, 1}},
         {{"onlineMode", true}, {"transportProtocol", heron3::kUdp}}},
        {"no protocol selected frees online mode", with({{"dataProtocol", -1}}), {{328, 0xFF}, {22, 0}},
         {{"dataProtocol", -1}, {"onlineMode", false}}},
    });
}

TEST(Heron3Layout, AkcImageWithGprsIpToNextShowsItChecked)
{
    // The protocol rule runs before CheckBox1 takes its byte: it may force
    // online mode and the transport, but "GPRS IP to next" stays as stored.
    QByteArray image = encoded(L().defaults());
    // Builds an image that choosing AKC in the window would not produce: toNext is stored as 1
    // while the online-mode and transport bytes are 0.
    image[328] = char(heron3::kAkc);
    image[19] = 1;
    image[22] = 0;
    image[23] = 0;
    const ConfigValue shown = L().decode(image);
    EXPECT_EQ(shown.index("dataProtocol"), heron3::kAkc);
    EXPECT_TRUE(shown.checked("toNext"));
    EXPECT_TRUE(shown.checked("onlineMode"));
    EXPECT_EQ(shown.index("transportProtocol"), heron3::kUdp);
    EXPECT_EQ(at(encoded(shown), 19), 1);

    // The rule for a protocol picked in the window is stricter than decoding: it forces toNext off
    // and disables all three controls.
    const Heron3ProtocolRule akc = Heron3ProtocolRule::forItem(heron3::kAkc);
    EXPECT_EQ(akc.toNext, std::optional<bool>(false)) << "choosing AKC in the window unchecks it";
    EXPECT_FALSE(akc.toNextEnabled || akc.onlineModeEnabled || akc.transportEnabled);
    // Index -1 means no protocol. An optional in a boolean test is false only when empty, so the
    // last check confirms that nothing is forced, not that anything is forced false.
    const Heron3ProtocolRule none = Heron3ProtocolRule::forItem(-1);
    EXPECT_TRUE(none.toNextEnabled && none.onlineModeEnabled && none.transportEnabled);
    EXPECT_FALSE(none.onlineMode || none.transport || none.toNext);
}

TEST(Heron3Layout, PickListByteOutsideTheListShowsErrorAndWritesBackAsFF)
{
    // firstInvalid is the first byte past each pick list: 3 for a zone type (EOL, NC, NO) and 9
    // for a zone or output definition.
    const struct {
        int offset;
        const char *table;
        int row;
        const char *column;
        int firstInvalid;
    } places[] = {{768, "zones", 0, "type", 3}, {783, "zones", 7, "definition", 9}, {1538, "outputs", 2, "definition", 9}};
    for (const auto &p : places)
        for (int byte : {p.firstInvalid, 0x7F, 0x80, 0xFF}) {
            SCOPED_TRACE(QStringLiteral("%1 = %2").arg(p.offset).arg(byte).toStdString());
            QByteArray image = encoded(L().defaults());
            image[p.offset] = char(byte);
            const ConfigValue shown = L().decode(image);
            EXPECT_EQ(shown.cell(p.table, p.row, p.column), std::optional<FieldValue>(QStringLiteral("ERROR")));
            EXPECT_TRUE(L().validate(shown).isEmpty()) << "what the window shows can be written";
            // ERROR has no index in the list, so it is written back as 0xFF whatever byte was
            // read.
            EXPECT_EQ(at(encoded(shown), p.offset), 0xFF);
        }
}

TEST(Heron3Layout, WhatCannotBeConvertedRefusesNamingTheFieldByItsCaption)
{
    const struct {
        const char *name;
        ConfigValue value;
        const char *key;
        const char *label;
    } cases[] = {
        {"blank minutes", with({{"testTime", "07:"}}), "testTime", "Test time"},
        {"blank hours", with({{"testTime", ":30"}}), "testTime", "Test time"},
        {"no separator", with({{"testTime", "0730"}}), "testTime", "Test time"},
        {"empty pulse time", with({{"pgmPulseTime", ""}}), "pgmPulseTime", "Pulse Time"},
        {"pulse time of letters", with({{"pgmPulseTime", "10s"}}), "pgmPulseTime", "Pulse Time"},
        {"empty test period", with({{"testPeriod", ""}}), "testPeriod", "Test Period"},
    };
    for (const auto &c : cases) {
        // Each case has exactly one field that cannot be converted. Encode must report one error
        // with the field's key and caption, and return an empty image rather than a partial one.
        const Layout::Encoded result = L().encode(c.value);
        ASSERT_EQ(result.errors.size(), 1) << c.name;
        EXPECT_TRUE(result.image.isEmpty()) << c.name;
        EXPECT_EQ(result.errors[0].key, QString::fromLatin1(c.key)) << c.name;
        EXPECT_EQ(result.errors[0].label, QString::fromLatin1(c.label)) << c.name;
    }
}

TEST(Heron3Layout, ValidateRefusesOnlyWhatTheImageCannotStore)
{
    // A null key expects no error; otherwise the entry names the single field expected to be
    // refused. 99999 is accepted although it is stored cut to 16 bits (99999 - 65536 = 34463), but
    // 100000 is refused. Entry delay and octets take one byte, so 256 is refused. A zone code
    // takes at most 4 characters, a status text 21 and a user telephone 17.
    expectValidation(L(), {
        {"defaults", L().defaults(), nullptr},
        {"everything changed", everythingChanged(), nullptr},
        {"pulse time 99999 (cut to 16 bits when stored)", with({{"pgmPulseTime", "99999"}}), nullptr},
        {"pulse time beyond what the box takes", with({{"pgmPulseTime", "100000"}}), "pgmPulseTime"},
        {"ping interval below what the box takes", with({{"pingInterval", "29"}}), nullptr},
        {"ping interval beyond 16 bits", with({{"pingInterval", "65536"}}), "pingInterval"},
        {"entry delay 256", with({{"entryDelay", "256"}}), "entryDelay"},
        {"octet 256", with({{"remoteIp2Octet4", "256"}}), "remoteIp2Octet4"},
        {"account of three digits", with({{"accountNumber", "0AB"}}), "accountNumber"},
        {"account in lower case", with({{"accountNumber", "00ab"}}), "accountNumber"},
        {"telephone with a plus", with({{"dialUserTel1", "+3706"}}), nullptr},
        {"APN beyond its 50 bytes", with({{"apn", QString(51, QLatin1Char('a'))}}), "apn"},
        {"test time of letters", with({{"testTime", "ab:cd"}}), "testTime"},
        {"test hours beyond 16 bits", with({{"testTime", "65536:00"}}), "testTime"},
        {"test minutes beyond 8 bits", with({{"testTime", "07:256"}}), "testTime"},
        {"zone code of two", withCells(L().defaults(), "zones", 2, {{"code", "12"}}), nullptr},
        {"zone code beyond its slot", withCells(L().defaults(), "zones", 2, {{"code", "12345"}}), "zones[2].code"},
        {"status text of 22", withCells(L().defaults(), "statusEvents", 0, {{"text", QString(22, QLatin1Char('x'))}}),
         "statusEvents[0].text"},
        {"user number of 18", withCells(L().defaults(), "users", 9, {{"tel", "123456789012345678"}}), "users[9].tel"},
        {"fifth data protocol", with({{"dataProtocol", 4}}), "dataProtocol"},
    });
}

TEST(Heron3Layout, WhatTheImageHoldsEncodesBackWhateverTheBoxesTake)
{
    expectAnyDecodedImageEncodesBack(L());
    // The value comes from topOfWidth for this layout; its decode after encoding must equal it
    // exactly.
    const ConfigValue top = topOfWidth(L());
    EXPECT_EQ(L().decode(encodeOrFail(L(), top)), top);
}

TEST(Heron3Layout, FormDefaults)
{
    const ConfigValue d = L().defaults();
    EXPECT_EQ(d.text("accountNumber"), "0000");
    EXPECT_EQ(d.text("pinCode"), "9046");
    EXPECT_EQ(d.text("testTime"), "13:00");
    EXPECT_EQ(d.text("apn"), heron3::defaultApn());
    EXPECT_EQ(d.text("gprsDialString"), "*99***1#");
    EXPECT_EQ(d.index("dataProtocol"), heron3::kNrv03);
    EXPECT_EQ((QList<int>{d.index("priority1Channel"), d.index("priority2Channel"), d.index("priority3Channel")}),
              (QList<int>{0, 1, 2}));
    // Zone row 7 (index 6) is compared whole, all twelve columns; ids start at 1.
    const TableRow lowBattery{{"id", 7}, {"name", QStringLiteral("Low Battery")}, {"alarm", false}, {"restore", false},
                              {"byp", false}, {"definition", QStringLiteral("silent")}, {"type", QStringLiteral("NC")},
                              {"code", QStringLiteral("000")}, {"alarmText", QStringLiteral("Zone1 Alarm")},
                              {"restoreText", QStringLiteral("Zone1 Restore")}, {"speed", 60000}, {"repeat", 600}};
    EXPECT_EQ(d.rows("zones").at(6), lowBattery);
    EXPECT_EQ(d.rows("statusEvents").at(11),
              (TableRow{{"id", 12}, {"name", QStringLiteral("Auto Close")}, {"enable", true},
                        {"code", QStringLiteral("403")}, {"text", QStringLiteral("Auto Close")}}));
    EXPECT_EQ(d.rows("statusEvents").at(5).value("text"), FieldValue(QStringLiteral("Remote O/C")));
    EXPECT_EQ(d.rows("outputs").at(5).value("definition"), FieldValue(QStringLiteral("PGM")));
    ASSERT_EQ(d.rows("users").size(), heron3::kUserRows);
    EXPECT_EQ(d.rows("users").at(0).value("type"), FieldValue(QStringLiteral("Master")));
    EXPECT_EQ(d.rows("users").at(1).value("type"), FieldValue(QStringLiteral("USER 2")));
    EXPECT_EQ(d.rows("users").at(39).value("type"), FieldValue(QStringLiteral("USER 40")));
    EXPECT_TRUE(L().validate(d).isEmpty());

    // What the window shows for its own defaults: the protocol rule of
    // "NRV 03" checks online mode; OUT6's "PGM", written as 0xFF, reads back
    // as "PGM".
    const ConfigValue shown = L().normalized(d);
    EXPECT_TRUE(shown.checked("onlineMode"));
    EXPECT_EQ(at(encoded(d), 1541), 0xFF);
    // The decode equals the normalized defaults, not the raw ones, because the NRV 03 rule checks
    // onlineMode.
    EXPECT_EQ(L().decode(encoded(d)), shown);
}

// 0xFF is what "PGM" is written as: OUT6, which starts on "PGM", shows it
// again; an output that starts on a listed definition shows "ERROR" for it,
// as every output does for a byte beyond the list.
TEST(Heron3Layout, Out6ReadsItsFFAsPgm)
{
    const struct {
        int row;
        int byte;
        const char *shown;
    } cases[] = {{5, 0xFF, "PGM"}, {5, 9, "ERROR"}, {5, 0x80, "ERROR"}, {2, 0xFF, "ERROR"}, {5, 8, "DIAL"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("OUT%1 = %2").arg(c.row + 1).arg(c.byte).toStdString());
        QByteArray image = encoded(L().defaults());
        image[1536 + c.row] = char(c.byte);
        const ConfigValue shown = L().decode(image);
        EXPECT_EQ(shown.cell("outputs", c.row, "definition"), std::optional<FieldValue>(QString::fromLatin1(c.shown)));
        // Bytes 9 and 0x80 read as ERROR and come back as 0xFF. 0xFF comes back unchanged both as
        // PGM and as ERROR, and 8 reads as DIAL and is written as 8.
        EXPECT_EQ(at(encoded(shown), 1536 + c.row), c.byte == 9 || c.byte == 0x80 ? 0xFF : c.byte);
    }
}

// The status text slot is 21 bytes: a text is read up to its first NUL and
// written back whole, whatever the grid lets one type.
TEST(Heron3Layout, StatusTextsAreReadToTheirNulAndWrittenBackWhole)
{
    // For length 21 the slot holds no NUL, so the read stops at the slot end rather than running
    // into the next row.
    for (int length : {16, 17, 20, 21}) {
        SCOPED_TRACE(length);
        const QByteArray text = QByteArray("Status text of twenty-one").left(length);
        QByteArray image = encoded(L().defaults());
        // Row 4's slot starts at 5120 + 84 = 5204.
        const int slot = 5120 + 21 * 4;
        // Replaces exactly 21 bytes, so neighbouring slots keep their defaults.
        image.replace(slot, 21, padded(text, 21));
        const ConfigValue shown = L().decode(image);
        EXPECT_EQ(shown.cell("statusEvents", 4, "text"), std::optional<FieldValue>(QString::fromLatin1(text)));
        EXPECT_EQ(encoded(shown).mid(slot, 21), padded(text, 21));
    }
}

TEST(Heron3Layout, EveryControlAndFieldIsFoundByItsWindowName)
{
    QStringList controls = {"ComboBox1", "ComboBox2", "ComboBox4", "Edit10", "ComboBox8", "CheckBox1", "CheckBox10",
                            "CheckBox11", "CheckBox12", "ComboBox10", "CheckBox13", "Edit4", "Edit12", "ComboBox6",
                            "ComboBox7", "ComboBox11", "CheckBox14", "Edit34", "ComboBox12", "MaskEdit1", "Edit35",
                            "Edit2", "Edit17", "Edit26", "Edit6", "Edit7", "Edit8", "Edit13", "Edit14", "Edit1", "Edit27",
                            "ComboBox9", "ComboBox3", "Edit29", "Edit31", "Edit30", "Edit32", "Edit5", "Edit9", "Edit11",
                            "Edit28", "Edit15", "Edit16"};
    for (int n = 2; n <= 9; ++n)
        controls << QStringLiteral("CheckBox%1").arg(n);
    for (int n = 18; n <= 25; ++n)
        controls << QStringLiteral("Edit%1").arg(n);
    for (const QString &c : controls)
        EXPECT_NE(L().fieldByControl(c), nullptr) << c.toStdString();
    // There are 59 names: the 43 listed above, CheckBox2 to CheckBox9, and Edit18 to Edit25. Equal
    // counts, with every name found, leave no field without one of these controls unless two names
    // find the same field.
    EXPECT_EQ(controls.size(), L().fields().size()) << "a stored control for every field, and no other";

    const std::pair<const char *, QStringList> tables[] = {
        {"ClientDataSet1", {"Zone_ID", "Zn_Name", "Alarm", "Restore", "BYP", "Zn_Def", "Zone_Type", "Code", "Alarm_Text",
                            "Restore_Text", "Zn_Speed", "Zn_Repeat"}},
        {"ClientDataSet2", {"Event_ID", "Event_Name", "Enable", "Event_Code", "Status_Text"}},
        {"ClientDataSet3", {"Out_ID", "Out_Name", "Out_Def"}},
        {"ClientDataSet4", {"User_ID", "User_Type", "User_Tel", "User_Code", "User_Active"}},
    };
    for (const auto &[name, fields] : tables) {
        // Each table is looked up by its grid's data set name.
        const TableDescriptor *t = L().tableByControl(QString::fromLatin1(name));
        ASSERT_NE(t, nullptr) << name;
        QStringList columns;
        // Columns are collected in descriptor order, so the comparison also fails on a reordering.
        for (const FieldDescriptor &c : t->columns)
            columns << c.control;
        EXPECT_EQ(columns, fields) << name << ": the grid's columns in order";
    }
}

TEST(Heron3Layout, TheFileFormIsTheWholeImageScrambled)
{
    // Any key will do here, as long as decoding uses the same one.
    const QByteArray key("Ab3$Zq9!xY");
    ConfigFile::Check check;
    const QByteArray file = ConfigFile::encode(Model::Heron3, encoded(everythingChanged()), key, &check);
    ASSERT_EQ(check, ConfigFile::Check::Ok);
    // The file is exactly kImageSize bytes, so scrambling adds nothing to the image.
    EXPECT_EQ(file.size(), heron3::kImageSize);
    const auto back = ConfigFile::decode(Model::Heron3, file, key);
    ASSERT_TRUE(back.ok());
    // The unscrambled image decodes to the original value, so nothing changes on the way through
    // the file.
    EXPECT_EQ(L().decode(back.image), everythingChanged());
}
