// The Finch image table: where every field lands, the panel type stored by
// its code (an unknown code kept), the zone type, the custom MAC switch, the
// data protocol rule, and the file form with its trailing checksum.
#include "Codec.h"
#include "ConfigFile.h"
#include "ConfigJson.h"
#include "FinchLayout.h"
#include "LayoutTesting.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace aviary;
using namespace aviary::testing;

namespace {

// Shorthand for the Finch layout under test.
const Layout &L() { return finchLayout(); }

// The key passed to ConfigFile::encode and decode when the file form test builds and checks a
// Finch file.
const QByteArray kKey("Fk8$wQ2!pZ");

// Reads the byte as unsigned, so a stored 0xFF compares equal to 255 and not to a negative char.
uint8_t at(const QByteArray &image, int offset) { return uint8_t(image[offset]); }

// Encodes through the layout; the LayoutTesting helper makes the test fail if the value is
// refused.
QByteArray encoded(const ConfigValue &value) { return encodeOrFail(L(), value); }

// The default configuration with some fields changed (the form defaults
// cannot be stored: their pulse time box is empty).
ConfigValue from(std::initializer_list<std::pair<const char *, FieldValue>> changes)
{
    // Keys are applied in list order, so a later pair for the same key overrides an earlier one.
    ConfigValue v = finchDefaultConfiguration();
    for (const auto &[key, value] : changes)
        v.setField(QString::fromLatin1(key), value);
    return v;
}

// Takes the value by copy and returns the changed copy, so calls can be chained on one value.
ConfigValue withInput(ConfigValue v, int row, std::initializer_list<std::pair<const char *, FieldValue>> cells)
{
    for (const auto &[column, value] : cells)
        v.setCell("inputs", row, QString::fromLatin1(column), value);
    return v;
}

// Every stored field and cell set to something other than the form default.
ConfigValue everythingChanged()
{
    // RRK1 is chosen as the data protocol, and the table test expects UDP at byte 64 "as RRK1 sets
    // it"; transportProtocol 1 agrees with that rule.
    ConfigValue v = from({
        {"useInternalAccount", true},
        {"dataProtocol", finch::kRrk1},
        {"useCustomMac", true},
        {"ebsSerialNumber", "4660"},
        {"pingTime", "120"},
        {"rrk1SlaveAddress", "42"},
        {"internalIpOctet1", "192"}, {"internalIpOctet2", "168"}, {"internalIpOctet3", "1"}, {"internalIpOctet4", "10"},
        {"gatewayIpOctet1", "192"}, {"gatewayIpOctet2", "168"}, {"gatewayIpOctet3", "1"}, {"gatewayIpOctet4", "254"},
        {"subnetMaskOctet1", "255"}, {"subnetMaskOctet2", "255"}, {"subnetMaskOctet3", "255"}, {"subnetMaskOctet4", "128"},
        {"customMacByte1", "02"}, {"customMacByte2", "1B"}, {"customMacByte3", "2C"},
        {"customMacByte4", "3D"}, {"customMacByte5", "4E"}, {"customMacByte6", "5F"},
        {"testTime", "1440"},
        {"primaryIpOctet1", "10"}, {"primaryIpOctet2", "0"}, {"primaryIpOctet3", "0"}, {"primaryIpOctet4", "1"},
        {"backupIpOctet1", "10"}, {"backupIpOctet2", "0"}, {"backupIpOctet3", "0"}, {"backupIpOctet4", "2"},
        {"primaryPort", "5001"},
        {"backupPort", "65535"},
        {"dataPassword", "a1b2c3"},
        {"accountNumber", "ABCD"},
        {"pgm1Function", 2},
        {"pgm1Invert", true},
        {"pingEnable", true},
        {"transportProtocol", 1},
        {"panelType", 0x26},
        {"returnToPrimaryTime", "30"},
        {"pulseTime", "7"},
        {"pgmMode", 0},
        {"dhcp", true},
    });
    // The octets above that equal "0" are the form default; give them others.
    v.setField("primaryIpOctet2", QStringLiteral("3"));
    // Without these, primaryIpOctet2/3 and backupIpOctet2/3 would stay "0" and the round trip test
    // could not tell a stored value from a default.
    v.setField("primaryIpOctet3", QStringLiteral("4"));
    v.setField("backupIpOctet2", QStringLiteral("5"));
    v.setField("backupIpOctet3", QStringLiteral("6"));
    // Row 0 has only alarm set and row 1 only restore. The table test expects these flags as bit
    // masks: 0x01 at byte 259 (input 1) and 0x02 at byte 260 (input 2).
    v = withInput(v, 0, {{"alarm", true}, {"restore", false}, {"alarmCode", "1A2B3C4D5"}, {"restoreCode", "ABCDEF012"},
                         {"type", "EOL"}});
    v = withInput(v, 1, {{"alarm", false}, {"restore", true}, {"alarmCode", "999999999"}, {"restoreCode", "00000000F"},
                         {"type", "NO"}});
    // arg(r, 8, 10, '7') pads r on the left with '7' to width 8. For example, r = 0 gives
    // "E77777770", nine characters, which the table expects zero-padded to a 10-byte slot from
    // offset 634.
    for (int r = 0; r < finch::kEventRows; ++r)
        v.setCell("moduleEvents", r, "code", QStringLiteral("E%1").arg(r, 8, 10, QLatin1Char('7')));
    return v;
}

// Builds a byte string from ints; each is cut to a char, so values 0 to 255 give the bytes
// themselves.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int x : list)
        b.append(char(x));
    return b;
}

// Appends zero bytes up to slot. For example, "a1b2c3" in a 7-byte slot gains one zero; b is taken
// to be no longer than slot.
QByteArray padded(const QByteArray &b, int slot) { return b + QByteArray(slot - b.size(), '\0'); }

} // namespace

TEST(FinchLayout, EveryFieldLandsWhereTheImageTableSaysAndNothingElse)
{
    const QByteArray image = encoded(everythingChanged());
    ASSERT_EQ(image.size(), 4096);
    // Each key is the offset where the bytes start. Numbers are stored in two forms. Some go high
    // byte first: 4660 = 0x1234 gives 12 34, and ports 5001 = 0x1389 give 89 13. Others go low
    // byte first: 1440 = 0x05A0 gives A0 05, and 120 gives 78 00. The account "ABCD" is packed as
    // hex with the last pair first, giving CD AB.
    const std::map<int, QByteArray> expected = {
        {1, bytes({1})},
        {3, bytes({2})},                    // RRK1
        {4, bytes({1})},                    // custom MAC
        {6, bytes({0x12, 0x34})},           // 4660, high byte first
        {8, bytes({120, 0})},
        {10, bytes({42})},
        {12, bytes({192, 168, 1, 10, 192, 168, 1, 254, 255, 255, 255, 128})},
        {24, bytes({0x02, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F})},
        {32, bytes({0xA0, 0x05})},          // 1440
        {36, bytes({10, 3, 4, 1, 10, 5, 6, 2})},
        {44, bytes({0x89, 0x13, 0xFF, 0xFF})}, // 5001, 65535
        {48, padded("a1b2c3", 7)},
        {56, bytes({0xCD, 0xAB})},
        {60, bytes({2})},
        {62, bytes({0x02})},
        {63, bytes({1})},
        {64, bytes({1})},                   // UDP, as RRK1 sets it
        {68, bytes({0x26})},
        {80, bytes({30, 0})},
        {96, bytes({7, 0})},
        {112, bytes({0})},                  // Pulse
        {258, bytes({1})},
        {259, bytes({0x01})},               // alarm: input 1
        {260, bytes({0x02})},               // restore: input 2
        {288, bytes({2, 1})},               // EOL, NO
        {512, padded("1A2B3C4D5", 10) + padded("999999999", 10)},
        {573, padded("ABCDEF012", 10) + padded("00000000F", 10)},
        {634, padded("E77777770", 10) + padded("E77777771", 10) + padded("E77777772", 10) + padded("E77777773", 10)
                  + padded("E77777774", 10)},
    };
    expectImageHolds(image, expected, true);
}

TEST(FinchLayout, DecodeOfEncodeGivesTheValueBack)
{
    const ConfigValue x = everythingChanged();
    expectEveryFieldChanged(L(), x);
    const ConfigValue defaults = L().defaults();
    // Checks every stored table cell in every row against the form default. Only the inputs' alarm
    // and restore flags are skipped, since each row sets one of them to false on purpose.
    for (const TableDescriptor &t : L().tables())
        for (int r = 0; r < t.rowCount; ++r)
            for (const FieldDescriptor &c : t.columns)
                if (c.stored() && !(t.key == "inputs" && (c.key == "alarm" || c.key == "restore"))) {
                    EXPECT_NE(x.cell(t.key, r, c.key), defaults.cell(t.key, r, c.key))
                        << t.key.toStdString() << "[" << r << "]." << c.key.toStdString() << " is still its default";
                }
    // Encoding everythingChanged() and decoding it again must give the same value back.
    expectRoundTrip(L(), x);
}

TEST(FinchLayout, PanelTypeIsStoredAsItsCode)
{
    const FieldDescriptor *panel = L().field("panelType");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->control, "ComboBox3");
    // The panel list has 13 items, each with its own code; items and codes are two parallel lists.
    ASSERT_EQ(panel->items.size(), 13);
    const int item = int(panel->items.indexOf("PARADOX DIGIPLEX NE96, EVO96"));
    ASSERT_EQ(item, 6);
    EXPECT_EQ(panel->codes[item], 0x26);
    EXPECT_EQ(panel->itemOfCode(0x26), item) << "a stored 0x26 selects it again";
    EXPECT_EQ(panel->itemOfCode(0x24), 7) << "codes are not in item order";
    EXPECT_EQ(panel->itemOfCode(0x5A), -1);

    // Each case gives a name, the value to encode, the image bytes expected at given offsets, and
    // the fields expected after decoding.
    expectImageCases(L(), {
        {"NE96, EVO96", from({{"panelType", 0x26}}), {{68, 0x26}}, {{"panelType", 0x26}}},
        {"the first item by default", finchDefaultConfiguration(), {{68, 0x01}}, {{"panelType", 0x01}}},
        {"GE CADDX", from({{"panelType", 0x41}}), {{68, 0x41}}, {{"panelType", 0x41}}},
    });
}

TEST(FinchLayout, AnUnknownPanelCodeSurvivesDecodeAndEncode)
{
    QByteArray image = encoded(finchDefaultConfiguration());
    // Byte 68 holds the panel code. The image's inner checksum is set again after the change, so
    // the altered image is still one the layout would produce.
    image[68] = char(0x5A);
    ConfigFile::setInnerChecksum(image);
    const ConfigValue shown = L().decode(image);
    EXPECT_EQ(shown.field("panelType"), std::optional<FieldValue>(0x5A));
    EXPECT_TRUE(L().validate(shown).isEmpty()) << "what the window shows can be written";
    // Encoding the decoded value reproduces the altered image byte for byte, the unknown code and
    // the inner checksum included.
    EXPECT_EQ(encoded(shown), image);
    EXPECT_EQ(finch::unknownPanelText(0x5A), "Unknown panel (0x5A)");
    EXPECT_EQ(finch::unknownPanelText(0x0C), "Unknown panel (0x0C)");

    // As JSON: a known code by its text, an unknown one as its number.
    EXPECT_TRUE(ConfigJson::toJson(L(), shown).contains("\"panelType\": 90"));
    EXPECT_TRUE(ConfigJson::toJson(L(), from({{"panelType", 0x26}})).contains("\"panelType\": \"PARADOX DIGIPLEX NE96, EVO96\""));
    QVector<FieldError> errors;
    // A panel name is matched without regard to case; this lower-case text still selects code
    // 0x26.
    const ConfigValue back = ConfigJson::fromJson(L(), R"({"panelType": "paradox digiplex ne96, evo96"})", &errors);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(back.field("panelType"), std::optional<FieldValue>(0x26));
    // A name that is in no panel item gives exactly one error, keyed to panelType.
    ConfigJson::fromJson(L(), R"({"panelType": "Robin"})", &errors);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].key, "panelType");
}

TEST(FinchLayout, ZoneTypeOutsideTheListShowsErrorAndWritesBackAsFF)
{
    // Byte 289 is input 1's zone type, and byte 288 is input 0's. From the cases below and the
    // table test, NC is 0, NO is 1 and EOL is 2, so each byte here is outside the list.
    for (int byte : {3, 4, 0x80, 0xFF}) {
        QByteArray image = encoded(finchDefaultConfiguration());
        image[289] = char(byte);
        const ConfigValue shown = L().decode(image);
        EXPECT_EQ(shown.cell("inputs", 1, "type"), std::optional<FieldValue>(QStringLiteral("ERROR"))) << byte;
        EXPECT_EQ(shown.cell("inputs", 0, "type"), std::optional<FieldValue>(QStringLiteral("NC")));
        // An ERROR zone type is written back as 0xFF, whatever out-of-list byte it was read from;
        // 3 also becomes FF.
        EXPECT_EQ(at(encoded(shown), 289), 0xFF) << byte;
    }
    expectImageCases(L(), {
        {"NC", finchDefaultConfiguration(), {{288, 0}, {289, 0}}, {{"inputs[1].type", "NC"}}},
        {"EOL typed in another case", withInput(finchDefaultConfiguration(), 1, {{"type", "eol"}}), {{289, 2}},
         {{"inputs[1].type", "EOL"}}},
    });
}

TEST(FinchLayout, CustomMacIsStoredOnlyWhileItsBoxIsChecked)
{
    ConfigValue on = everythingChanged();
    ConfigValue off = on;
    off.setField("useCustomMac", false);
    // Unchecked: the boxes are emptied; whatever they held, the image holds zeros.
    const QByteArray image = encoded(off);
    EXPECT_EQ(image.mid(24, 6), QByteArray(6, '\0'));
    EXPECT_EQ(at(image, 4), 0);
    const ConfigValue shown = L().decode(image);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(shown.text(QStringLiteral("customMacByte%1").arg(i)), QString()) << i;
    EXPECT_TRUE(L().validate(shown).isEmpty()) << "empty boxes are what the window holds then";
    EXPECT_EQ(encoded(shown), image);

    // A device that keeps MAC bytes with the switch off: not shown.
    QByteArray kept = image;
    // Offset 25 is customMacByte2, one past the start of the MAC bytes at 24.
    kept[25] = char(0x77);
    EXPECT_EQ(L().decode(kept).text("customMacByte2"), QString());

    // With the switch on, the six bytes are stored as given. Once it is checked, each box must
    // hold a value, and an empty one gives exactly one error keyed to that byte.
    EXPECT_EQ(encoded(on).mid(24, 6), bytes({0x02, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}));
    on.setField("customMacByte3", QString());
    ASSERT_EQ(L().validate(on).size(), 1) << "checked: an empty box is refused";
    EXPECT_EQ(L().validate(on)[0].key, "customMacByte3");
}

TEST(FinchLayout, DataProtocolSetsTheTransport)
{
    // Byte 3 holds the protocol item (NRV 03 = 0, EBS = 1, RRK1 = 2, none = 0xFF), and byte 64 the
    // transport (TCP = 0, UDP = 1). A chosen protocol overrides the transport field on encode;
    // with none chosen the field is kept as set.
    expectImageCases(L(), {
        {"NRV 03 forces TCP", from({{"dataProtocol", finch::kNrv03}, {"transportProtocol", 1}}), {{3, 0}, {64, 0}},
         {{"transportProtocol", 0}}},
        {"EBS forces TCP", from({{"dataProtocol", finch::kEbs}, {"transportProtocol", 1}}), {{3, 1}, {64, 0}},
         {{"transportProtocol", 0}}},
        {"RRK1 forces UDP", from({{"dataProtocol", finch::kRrk1}, {"transportProtocol", 0}}), {{3, 2}, {64, 1}},
         {{"transportProtocol", 1}}},
        {"none selected leaves it", from({{"dataProtocol", -1}, {"transportProtocol", 1}}), {{3, 0xFF}, {64, 1}},
         {{"transportProtocol", 1}, {"dataProtocol", -1}}},
    });
    // Each protocol item enables only the one related control it needs: the transport for NRV 03,
    // the serial number for EBS, the slave address for RRK1.
    const FinchProtocolRule nrv = FinchProtocolRule::forItem(finch::kNrv03);
    EXPECT_TRUE(nrv.transportEnabled);
    EXPECT_FALSE(nrv.serialEnabled || nrv.slaveAddressEnabled);
    const FinchProtocolRule ebs = FinchProtocolRule::forItem(finch::kEbs);
    EXPECT_TRUE(ebs.serialEnabled);
    EXPECT_FALSE(ebs.transportEnabled || ebs.slaveAddressEnabled);
    const FinchProtocolRule rrk1 = FinchProtocolRule::forItem(finch::kRrk1);
    EXPECT_TRUE(rrk1.slaveAddressEnabled);
    EXPECT_FALSE(rrk1.transportEnabled || rrk1.serialEnabled);
    // With no protocol chosen nothing is forced and all three controls stay enabled.
    const FinchProtocolRule none = FinchProtocolRule::forItem(-1);
    EXPECT_FALSE(none.transport.has_value());
    EXPECT_TRUE(none.transportEnabled && none.serialEnabled && none.slaveAddressEnabled);
}

TEST(FinchLayout, FormDefaultsAndTheDefaultConfiguration)
{
    const ConfigValue d = L().defaults();
    EXPECT_EQ(d.text("accountNumber"), "0000");
    EXPECT_EQ(d.text("pingTime"), "20");
    EXPECT_EQ(d.text("rrk1SlaveAddress"), "01");
    EXPECT_EQ(d.text("returnToPrimaryTime"), "5");
    EXPECT_EQ(d.text("dataPassword"), "680975");
    EXPECT_EQ(d.text("pulseTime"), QString()) << "the pulse time box starts empty";
    EXPECT_EQ(d.index("pgmMode"), 1);
    EXPECT_EQ(d.field("panelType"), std::optional<FieldValue>(0x01));
    EXPECT_EQ(d.rows("inputs").size(), 2);
    EXPECT_EQ(d.cell("moduleEvents", 4, "name"), std::optional<FieldValue>(QStringLiteral("Battery Restore")));

    // The empty pulse time cannot be stored; the default configuration holds one.
    const auto refused = L().encode(d);
    ASSERT_EQ(refused.errors.size(), 1);
    EXPECT_EQ(refused.errors[0].key, "pulseTime");
    EXPECT_EQ(refused.errors[0].label, "Pulse Time");
    const ConfigValue start = finchDefaultConfiguration();
    EXPECT_EQ(start.text("pulseTime"), "0");
    EXPECT_TRUE(L().validate(start).isEmpty());
    ConfigValue shown = start;
    // A decode gives numbers without leading zeros, so "01" comes back as "1"; every other default
    // field comes back unchanged.
    shown.setField("rrk1SlaveAddress", QStringLiteral("1")); // numbers come back without leading zeros
    EXPECT_EQ(L().decode(encoded(start)), shown);
}

TEST(FinchLayout, FileFormCarriesTheTrailingChecksumAndADefaultFileIsCheckedByIt)
{
    // The file is 8192 bytes. Bytes 4096 to 4099 hold the CRC-32 of the 4096 plain image bytes,
    // little-endian, and all bytes after them are zero.
    const QByteArray image = encoded(everythingChanged());
    ConfigFile::Check check;
    const QByteArray file = ConfigFile::encode(Model::Finch, image, kKey, &check);
    ASSERT_EQ(check, ConfigFile::Check::Ok);
    ASSERT_EQ(file.size(), 8192);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(file.constData() + 4096), Crc32(reinterpret_cast<const uint8_t *>(image.constData()), 4096))
        << "the checksum of all 4096 plain bytes, in clear";
    EXPECT_EQ(file.mid(4100), QByteArray(8192 - 4100, '\0'));

    // An intact file decodes to the same value whether opened as a file or as the default file.
    for (FilePurpose purpose : {FilePurpose::Open, FilePurpose::Default}) {
        const auto back = ConfigFile::decode(Model::Finch, file, kKey, purpose);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(L().decode(back.image), everythingChanged());
    }

    // A default file whose trailing checksum is wrong is refused, though its
    // image checks out; an opened file is checked by its inner checksum only.
    QByteArray wrongTrailer = file;
    // Byte 4097 is inside the trailing checksum; flipping its lowest bit leaves the image itself
    // untouched.
    wrongTrailer[4097] = char(wrongTrailer[4097] ^ 0x01);
    EXPECT_EQ(ConfigFile::decode(Model::Finch, wrongTrailer, kKey, FilePurpose::Default).check,
              ConfigFile::Check::TrailingChecksum);
    EXPECT_TRUE(ConfigFile::decode(Model::Finch, wrongTrailer, kKey, FilePurpose::Open).ok());
    EXPECT_FALSE(ConfigFile::decode(Model::Finch, file, QByteArray("Lk7pQ2v9Xr"), FilePurpose::Default).ok())
        << "another model's key";
}

// Any image, Finch or Finchv2 (whose inputs have no zone type), shows a value
// that passes the checks and encodes back to itself.
TEST(FinchLayout, AnyDecodedImageEncodesBackInBothModels)
{
    // SCOPED_TRACE tags any failure with the model id of the layout being checked.
    for (const Layout *layout : {&finchLayout(), &finchv2Layout()}) {
        SCOPED_TRACE(modelId(layout->model()).toStdString());
        expectAnyDecodedImageEncodesBack(*layout);
    }
}
