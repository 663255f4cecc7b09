/*
 * Checks the Lark layout against its image. Each field and table cell must be written at its own
 * offset, in its own bit or byte order, with nothing else touched, and decode must give encoded
 * values back. The protocol rule ties the data protocol to To Next, the transport and which boxes
 * are enabled. Encode and validate refuse what the image cannot hold and name the field and
 * control. Fields never overlap, controls are found by object name, the form defaults hold, and
 * short or junk images still decode. The helpers build values by changing named fields of the
 * defaults.
 */
#include "ConfigFile.h"
#include "LarkLayout.h"
#include "LayoutTesting.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <map>

using namespace aviary;

namespace {

const Layout &L() { return larkLayout(); }

// The byte is read as unsigned so that 0xFF compares equal to 0xFF and not to -1.
uint8_t at(const QByteArray &image, int offset) { return uint8_t(image[offset]); }

// A failed encode is reported with its first error, but whatever image came back is still
// returned.
QByteArray encoded(const ConfigValue &value)
{
    const auto result = L().encode(value);
    EXPECT_TRUE(result.ok()) << (result.errors.isEmpty() ? std::string() : result.errors[0].text().toStdString());
    return result.image;
}

// Returns the defaults with the named fields replaced; keys are Latin-1 literals.
ConfigValue with(std::initializer_list<std::pair<const char *, FieldValue>> changes)
{
    ConfigValue v = L().defaults();
    for (const auto &[key, value] : changes)
        v.setField(QString::fromLatin1(key), value);
    return v;
}

// Nine-character event codes that differ per row.
QString code(const char *head, int row, const char *tail)
{
    // For head "A", row 2 and tail "345678F" this gives "A2345678F"; the result has nine
    // characters only while the row has one digit.
    return QString::fromLatin1(head) + QString::number(row) + QString::fromLatin1(tail);
}

// Every stored field and cell set to something other than the form default.
ConfigValue everythingChanged()
{
    // The decode test checks that each field here differs from its default, so a layout field left
    // out of this list fails there.
    ConfigValue v = with({
        {"useInternalAccount", true},  {"toNext", true},
        {"dataProtocol", -1}, // none selected: the protocol rule forces nothing
        {"ebsSerialNumber", "4660"},   {"pingTime", "300"},
        {"rrk1SlaveAddress", "17"},    {"testTime", "1440"},
        {"remotePort1", "5001"},       {"remotePort2", "65535"},
        {"dataPassword", "abc123"},    {"accountNumber", "12EF"},
        {"communicationTimeout", "120"}, {"pgm1Function", 3},
        {"pgm2Function", 4},           {"pgm1Invert", true},
        {"pgm2Invert", true},          {"pingEnable", true},
        {"transportProtocol", 1},      {"dhcp", true},
    });
    const char *octets[][4] = {{"192", "168", "1", "10"}, {"192", "168", "1", "254"}, {"255", "255", "255", "128"},
                               {"10", "20", "30", "40"},  {"11", "21", "31", "41"}};
    const char *groups[] = {"internalIpOctet%1", "gatewayIpOctet%1", "subnetMaskOctet%1", "remoteIp1Octet%1",
                            "remoteIp2Octet%1"};
    // Group g and octet i name a key such as gatewayIpOctet3 for g 1, i 2.
    for (int g = 0; g < 5; ++g)
        for (int i = 0; i < 4; ++i)
            v.setField(QString::fromLatin1(groups[g]).arg(i + 1), QString::fromLatin1(octets[g][i]));
    // Each MAC byte is two hexadecimal digits stored as one byte: "0A" becomes 0x0A.
    const char *mac[] = {"0A", "1B", "2C", "3D", "4E", "5F"};
    for (int i = 0; i < 6; ++i)
        v.setField(QStringLiteral("macAddressByte%1").arg(i + 1), QString::fromLatin1(mac[i]));
    for (int r = 0; r < 4; ++r) {
        v.setCell("inputs", r, "alarm", true);
        v.setCell("inputs", r, "restore", true);
        v.setCell("inputs", r, "alarmCode", code("A", r, "345678F"));
        v.setCell("inputs", r, "restoreCode", code("B", r, "345678E"));
    }
    for (int r = 0; r < 3; ++r)
        v.setCell("statusEvents", r, "code", code("C", r, "ABCDEF9"));
    return v;
}

// Pads s with NULs to the slot width: "abc123" in a slot of 7 gives six characters and one NUL.
QByteArray latin(const char *s, int slot)
{
    QByteArray b(s);
    b.append(QByteArray(slot - b.size(), '\0'));
    return b;
}

} // namespace

TEST(LarkLayout, EveryFieldLandsWhereTheImageTableSaysAndNothingElse)
{
    const QByteArray image = encoded(everythingChanged());
    ASSERT_EQ(image.size(), 4096);

    // Numbers are stored low byte first except the EBS serial. 300 = 0x012C is stored 2C 01, 1440
    // = 0x05A0 is A0 05 and 5001 = 0x1389 is 89 13, but 4660 = 0x1234 is 12 34. The account "12EF"
    // is hexadecimal, low byte first, and byte 62 holds both PGM inverts as 0x02 and 0x04.
    std::map<int, QByteArray> expected = {
        {1, "\x01"}, {2, "\x01"}, {3, "\xFF"},
        {6, QByteArray("\x12\x34", 2)},         // big-endian
        {8, QByteArray("\x2C\x01", 2)},         // 300
        {10, "\x11"},
        {12, QByteArray("\xC0\xA8\x01\x0A", 4)}, {16, QByteArray("\xC0\xA8\x01\xFE", 4)},
        {20, QByteArray("\xFF\xFF\xFF\x80", 4)}, {24, QByteArray("\x0A\x1B\x2C\x3D\x4E\x5F", 6)},
        {32, QByteArray("\xA0\x05", 2)},        // 1440
        {36, QByteArray("\x0A\x14\x1E\x28", 4)}, {40, QByteArray("\x0B\x15\x1F\x29", 4)},
        {44, QByteArray("\x89\x13", 2)},        // 5001
        {46, QByteArray("\xFF\xFF", 2)},
        {48, latin("abc123", 7)},
        {56, QByteArray("\xEF\x12", 2)},
        {58, QByteArray("\x78\x00", 2)},
        {60, "\x03"}, {61, "\x04"}, {62, "\x06"}, {63, "\x01"}, {64, "\x01"},
        {258, "\x01"}, {259, "\x0F"}, {260, "\x0F"},
    };
    // Table text sits in ten-byte slots of nine characters and a NUL: input alarm codes from 512,
    // restore codes from 573 and status codes from 634, ten bytes per row.
    for (int r = 0; r < 4; ++r) {
        expected[512 + 10 * r] = latin(code("A", r, "345678F").toLatin1(), 10);
        expected[573 + 10 * r] = latin(code("B", r, "345678E").toLatin1(), 10);
    }
    for (int r = 0; r < 3; ++r)
        expected[634 + 10 * r] = latin(code("C", r, "ABCDEF9").toLatin1(), 10);

    // Every byte before the last four that is not listed must be zero, so an encode that writes
    // anywhere else fails. The last four bytes hold the checksum, which is checked separately
    // below.
    QByteArray want(4092, '\0');
    for (const auto &[offset, bytes] : expected)
        want.replace(offset, bytes.size(), bytes);
    for (int i = 0; i < 4092; ++i)
        ASSERT_EQ(at(image, i), uint8_t(want[i])) << "byte " << i;
    EXPECT_TRUE(ConfigFile::innerChecksumMatches(image));
}

TEST(LarkLayout, DecodeOfEncodeGivesTheValueBack)
{
    const ConfigValue x = everythingChanged();
    const ConfigValue defaults = L().defaults();
    for (const FieldDescriptor &f : L().fields())
        ASSERT_NE(x.field(f.key), defaults.field(f.key)) << f.key.toStdString() << " is still its default";
    EXPECT_EQ(L().decode(encoded(x)), x) << L().decode(encoded(x)).dump().toStdString();
    const auto errors = L().validate(x);
    EXPECT_TRUE(errors.isEmpty()) << errors.value(0).text().toStdString();
}

TEST(LarkLayout, EdgeCasesOfTheImageTable)
{
    // bytes lists only the offsets a case is about, and shownAgain lists the fields whose decoded
    // form is checked against a given value.
    struct Case {
        const char *name;
        ConfigValue value;
        std::map<int, uint8_t> bytes;
        std::map<QString, FieldValue> shownAgain; // fields as decode shows them
    };
    ConfigValue alarms13 = L().defaults();
    alarms13.setCell("inputs", 0, "alarm", true);
    alarms13.setCell("inputs", 2, "alarm", true);
    // Worked cases: 12345 = 0x3039 is stored 30 39, and 70000 = 0x11170 keeps 0x1170, which
    // decodes as 4464. Inputs 1 and 3 are rows 0 and 2, which are bits 0 and 2 of byte 259, giving
    // 0x05. "01" and "A" come back in the image's own form, "1" and "0A".
    const Case cases[] = {
        {"account 00AB", with({{"accountNumber", "00AB"}}), {{56, 0xAB}, {57, 0x00}}, {{"accountNumber", "00AB"}}},
        {"account ABCD", with({{"accountNumber", "ABCD"}}), {{56, 0xCD}, {57, 0xAB}}, {{"accountNumber", "ABCD"}}},
        {"EBS serial 12345", with({{"ebsSerialNumber", "12345"}}), {{6, 0x30}, {7, 0x39}}, {{"ebsSerialNumber", "12345"}}},
        {"EBS serial 70000 keeps its low 16 bits", with({{"ebsSerialNumber", "70000"}}), {{6, 0x11}, {7, 0x70}},
         {{"ebsSerialNumber", "4464"}}},
        {"both PGM inverts", with({{"pgm1Invert", true}, {"pgm2Invert", true}}), {{62, 0x06}}, {}},
        {"PGM2 invert only", with({{"pgm2Invert", true}}), {{62, 0x04}}, {{"pgm1Invert", false}}},
        {"alarm on inputs 1 and 3", alarms13, {{259, 0x05}, {260, 0x00}}, {}},
        {"MAC byte A", with({{"macAddressByte1", "A"}}), {{24, 0x0A}}, {{"macAddressByte1", "0A"}}},
        {"slave address 01", with({{"rrk1SlaveAddress", "01"}}), {{10, 0x01}}, {{"rrk1SlaveAddress", "1"}}},
        {"slave address at the top of its byte", with({{"rrk1SlaveAddress", "255"}}), {{10, 0xFF}}, {{"rrk1SlaveAddress", "255"}}},
        {"no PGM1 function", with({{"pgm1Function", -1}}), {{60, 0xFF}}, {{"pgm1Function", -1}}},
        {"RRK1 forces UDP and clears To Next", with({{"dataProtocol", 2}, {"toNext", true}}),
         {{3, 2}, {2, 0}, {64, 1}}, {{"toNext", false}, {"transportProtocol", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray image = encoded(c.value);
        for (const auto &[offset, byte] : c.bytes)
            EXPECT_EQ(at(image, offset), byte) << "byte " << offset;
        const ConfigValue shown = L().decode(image);
        for (const auto &[key, v] : c.shownAgain)
            EXPECT_EQ(shown.field(key), std::optional<FieldValue>(v)) << key.toStdString();
        // No case changes the input table, so it must come back as it went in.
        EXPECT_EQ(shown.rows("inputs"), c.value.rows("inputs"));
    }
}

TEST(LarkLayout, ByteThreeOneShowsEbsWithItsRule)
{
    // The value is built with To Next and the transport set and no protocol chosen, so both bytes
    // start at 1.
    QByteArray image = encoded(with({{"toNext", true}, {"transportProtocol", 1}, {"dataProtocol", -1}}));
    ASSERT_EQ(at(image, 2), 1);
    ASSERT_EQ(at(image, 64), 1);
    // Writing EBS straight into byte 3 skips encode, so the cleared To Next and transport 0 below
    // must come from decode applying the rule.
    image[3] = 1;
    const ConfigValue shown = L().decode(image);
    EXPECT_EQ(shown.index("dataProtocol"), lark::kEbs);
    EXPECT_FALSE(shown.checked("toNext"));
    EXPECT_EQ(shown.index("transportProtocol"), 0);

    const LarkProtocolRule ebs = LarkProtocolRule::forItem(lark::kEbs);
    EXPECT_TRUE(ebs.serialEnabled);
    EXPECT_FALSE(ebs.toNextEnabled);
    EXPECT_FALSE(ebs.transportEnabled);
    EXPECT_FALSE(ebs.slaveAddressEnabled);
}

TEST(LarkLayout, ProtocolRuleTable)
{
    // nullopt means the rule forces nothing on that field.
    struct Row {
        int item;
        std::optional<bool> toNext;
        std::optional<int> transport;
        bool toNextOn, transportOn, serialOn, slaveOn;
    } rows[] = {
        {0, std::nullopt, 0, true, false, false, false},
        {1, false, 0, false, false, true, false},
        {2, false, 1, false, false, false, true},
        {-1, std::nullopt, std::nullopt, true, true, true, true},
    };
    // Item 0 forces transport 0 and enables only To Next. Item 1 clears To Next, forces transport
    // 0 and enables only the serial. Item 2 clears To Next, forces transport 1 and enables only
    // the slave address. Item -1 forces nothing and enables every box.
    for (const Row &r : rows) {
        const auto rule = LarkProtocolRule::forItem(r.item);
        EXPECT_EQ(rule.toNext, r.toNext) << r.item;
        EXPECT_EQ(rule.transport, r.transport) << r.item;
        EXPECT_EQ(rule.toNextEnabled, r.toNextOn) << r.item;
        EXPECT_EQ(rule.transportEnabled, r.transportOn) << r.item;
        EXPECT_EQ(rule.serialEnabled, r.serialOn) << r.item;
        EXPECT_EQ(rule.slaveAddressEnabled, r.slaveOn) << r.item;
    }
}

TEST(LarkLayout, UncheckedDecimalBoxesThatHoldNoNumberRefuseTheImage)
{
    const std::pair<const char *, const char *> boxes[] = {
        {"ebsSerialNumber", "Edit1"}, {"pingTime", "Edit16"}, {"rrk1SlaveAddress", "Edit17"},
        {"communicationTimeout", "Edit18"}};
    for (const auto &[key, control] : boxes)
        for (const char *text : {"", "12a", "-5", " 7", "99999999999", "2147483648"}) {
            // The texts are empty input, letters after digits, a sign, a leading space, more
            // digits than an int takes, and 2147483648, one past the largest int. Each must refuse
            // the whole image with one error naming the key and its Edit control.
            SCOPED_TRACE(std::string(key) + " = \"" + text + "\"");
            const auto result = L().encode(with({{key, QString::fromLatin1(text)}}));
            ASSERT_FALSE(result.ok());
            EXPECT_TRUE(result.image.isEmpty());
            ASSERT_EQ(result.errors.size(), 1);
            EXPECT_EQ(result.errors[0].key, QString::fromLatin1(key));
            EXPECT_EQ(result.errors[0].control, QString::fromLatin1(control));
            EXPECT_TRUE(result.errors[0].text().contains(QString::fromLatin1(control)));
        }
    // The largest number the conversion takes is still written, cut to the width.
    EXPECT_TRUE(L().encode(with({{"ebsSerialNumber", "2147483647"}})).ok());

    // What is wrong is said: no number at all, or a number and its range.
    const struct {
        const char *key;
        const char *text;
        const char *message;
    } messages[] = {
        {"ebsSerialNumber", "12a", "\"12a\" is not a decimal number"},
        {"ebsSerialNumber", "99999999999", "99999999999 is out of range 0..2147483647"},
        {"ebsSerialNumber", "123456789012345678901234", "123456789012345678901234 is out of range 0..2147483647"},
        {"pingTime", "65536", "65536 is out of range 0..65535"},
        {"rrk1SlaveAddress", "256", "256 is out of range 0..255"},
    };
    // The message must match exactly. The EBS serial's range is that of int, although only 16 bits
    // are stored.
    for (const auto &m : messages) {
        const auto result = L().encode(with({{m.key, QString::fromLatin1(m.text)}}));
        ASSERT_EQ(result.errors.size(), 1) << m.text;
        EXPECT_EQ(result.errors[0].message, QString::fromLatin1(m.message));
    }
}

TEST(LarkLayout, EncodeNamesEveryBadFieldAndCell)
{
    // Four different faults: lower-case hex in the account, a non-hex MAC digit, text for a check
    // box and an int for a bool cell. The keys are sorted below because their order is not what is
    // checked.
    ConfigValue v = with({{"accountNumber", "00ab"}, {"macAddressByte3", "G1"}, {"dhcp", QStringLiteral("yes")}});
    v.setCell("inputs", 1, "alarm", 1);
    const auto result = L().encode(v);
    QStringList keys;
    for (const FieldError &e : result.errors)
        keys << e.key;
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"accountNumber", "dhcp", "inputs[1].alarm", "macAddressByte3"}));
    EXPECT_TRUE(result.image.isEmpty());
}

TEST(LarkLayout, ValidateRefusesOnlyWhatTheImageCannotStore)
{
    // The limits of typing are the window's: a value decoded from an image
    // always passes, whatever its boxes let one type.
    struct Case {
        const char *name;
        ConfigValue value;
        const char *badKey; // nullptr: valid
    };
    ConfigValue shortCode = L().defaults();
    shortCode.setCell("inputs", 3, "restoreCode", QStringLiteral("12345"));
    ConfigValue longCode = L().defaults();
    longCode.setCell("inputs", 3, "restoreCode", QStringLiteral("12345678901"));
    ConfigValue fiveRows = L().defaults();
    // A fifth row copied from the last one, one more than the table's four.
    QVector<TableRow> inputs = fiveRows.rows("inputs");
    inputs.append(inputs.last());
    fiveRows.setRows("inputs", inputs);
    ConfigValue unknownCell = L().defaults();
    unknownCell.setCell("inputs", 0, "colour", QStringLiteral("red"));
    // Limits follow storage: an octet goes up to 255, a port up to 65535, the password up to its
    // seven-byte slot, and an eleven-character code is refused. The test time and the serial pass
    // beyond what their boxes take.
    const Case cases[] = {
        {"defaults", L().defaults(), nullptr},
        {"octet 255", with({{"internalIpOctet2", "255"}}), nullptr},
        {"octet 256", with({{"internalIpOctet2", "256"}}), "internalIpOctet2"},
        {"port 65535", with({{"remotePort2", "65535"}}), nullptr},
        {"port 65536", with({{"remotePort2", "65536"}}), "remotePort2"},
        {"test time 10000 beyond its box", with({{"testTime", "10000"}}), nullptr},
        {"ping time of four digits", with({{"pingTime", "1000"}}), nullptr},
        {"serial above 16 bits is taken", with({{"ebsSerialNumber", "123456"}}), nullptr},
        {"serial beyond any number", with({{"ebsSerialNumber", "99999999999"}}), "ebsSerialNumber"},
        {"account of three digits", with({{"accountNumber", "0AB"}}), "accountNumber"},
        {"password of five", with({{"dataPassword", "12345"}}), nullptr},
        {"password filling its slot", with({{"dataPassword", "1234567"}}), nullptr},
        {"password beyond its slot", with({{"dataPassword", "12345678"}}), "dataPassword"},
        {"MAC of three digits", with({{"macAddressByte6", "ABC"}}), "macAddressByte6"},
        {"item beyond the list", with({{"transportProtocol", 2}}), "transportProtocol"},
        {"check state given as text", with({{"pingEnable", QStringLiteral("1")}}), "pingEnable"},
        {"unknown field", with({{"colour", QStringLiteral("red")}}), "colour"},
        {"code of five characters", shortCode, nullptr},
        {"code beyond its slot", longCode, "inputs[3].restoreCode"},
        {"a fifth input", fiveRows, "inputs"},
        {"unknown column", unknownCell, "inputs[0].colour"},
    };
    for (const Case &c : cases) {
        const auto errors = L().validate(c.value);
        if (!c.badKey) {
            EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.value(0).text().toStdString();
            continue;
        }
        // Each bad case gives exactly one error, under the expected key.
        ASSERT_EQ(errors.size(), 1) << c.name;
        EXPECT_EQ(errors[0].key, QString::fromLatin1(c.badKey)) << c.name;
    }
}

TEST(LarkLayout, FieldsDoNotOverlap)
{
    // Each image bit belongs to at most one field or cell.
    std::map<std::pair<int, int>, QString> owner;
    auto claim = [&](int byte, int bit, const QString &who) {
        // emplace leaves the map alone when the bit is already owned, so fresh is false and the
        // first owner is named.
        const auto [it, fresh] = owner.emplace(std::make_pair(byte, bit), who);
        EXPECT_TRUE(fresh) << who.toStdString() << " overlaps " << it->second.toStdString() << " at " << byte;
    };
    auto claimField = [&](const FieldDescriptor &f, int row, const QString &who) {
        // A row moves by stride bytes; plain fields pass row 0.
        const int base = f.offset + f.stride * row;
        switch (f.encoding) {
        case Encoding::None: return;
        case Encoding::Bit:
        case Encoding::IndexBit: claim(base, f.bit, who); return;
        // Row bits run on across bytes: with bit 6 and row 3 the bit is 9, which is byte offset +
        // 1, bit 1.
        case Encoding::RowBit: claim(f.offset + (f.bit + row) / 8, (f.bit + row) % 8, who); return;
        // Every other encoding owns all eight bits of each byte in its width.
        default:
            for (int b = 0; b < f.width; ++b)
                for (int bit = 0; bit < 8; ++bit)
                    claim(base + b, bit, who);
        }
    };
    for (const FieldDescriptor &f : L().fields())
        claimField(f, 0, f.key);
    for (const TableDescriptor &t : L().tables())
        for (int r = 0; r < t.rowCount; ++r)
            for (const FieldDescriptor &c : t.columns)
                claimField(c, r, QStringLiteral("%1[%2].%3").arg(t.key).arg(r).arg(c.key));
    // Bytes from 4092 on hold the checksum, so no field may reach them.
    for (const auto &[place, who] : owner)
        EXPECT_LT(place.first, 4092) << who.toStdString() << " reaches the image checksum";
}

TEST(LarkLayout, ControlsAreFoundByObjectName)
{
    const struct {
        const char *control;
        const char *key;
    } names[] = {{"Edit2", "accountNumber"}, {"ComboBox1", "dataProtocol"}, {"CheckBox2", "useInternalAccount"},
                 {"Edit4", "internalIpOctet1"}, {"Edit15", "subnetMaskOctet4"}, {"Edit36", "macAddressByte6"},
                 {"Edit30", "remoteIp2Octet4"}, {"CheckBox6", "pgm2Invert"}};
    for (const auto &n : names) {
        const FieldDescriptor *f = L().fieldByControl(QString::fromLatin1(n.control));
        ASSERT_NE(f, nullptr) << n.control;
        EXPECT_EQ(f->key, QString::fromLatin1(n.key));
    }
    EXPECT_EQ(L().tableByControl("ClientDataSet2")->key, "statusEvents");
    // This is the same offset the image test uses for restore codes.
    EXPECT_EQ(L().table("inputs")->columnByControl("Restore_Code")->offset, 573);

    // Every Edit box 1..37 but the unused 19, 20 has a field.
    for (int n = 1; n <= 37; ++n)
        if (n != 19 && n != 20)
            EXPECT_NE(L().fieldByControl(QStringLiteral("Edit%1").arg(n)), nullptr) << "Edit" << n;
}

TEST(LarkLayout, FormDefaults)
{
    const ConfigValue d = L().defaults();
    EXPECT_EQ(d.text("accountNumber"), "0000");
    EXPECT_EQ(d.text("remotePort1"), "1000");
    EXPECT_EQ(d.text("dataPassword"), "680975");
    EXPECT_EQ(d.text("ebsSerialNumber"), "12345");
    EXPECT_EQ(d.text("pingTime"), "20");
    // The default keeps its leading zero as text, though decode shows the slave address as "1".
    EXPECT_EQ(d.text("rrk1SlaveAddress"), "01");
    EXPECT_EQ(d.text("communicationTimeout"), "60");
    EXPECT_EQ(d.index("pgm2Function"), 0);
    ASSERT_EQ(d.rows("inputs").size(), 4);
    EXPECT_EQ(d.cell("inputs", 3, "name"), std::optional<FieldValue>(QStringLiteral("Input 4")));
    EXPECT_EQ(d.cell("inputs", 0, "type"), std::optional<FieldValue>(QStringLiteral("NC")));
    EXPECT_EQ(d.cell("statusEvents", 1, "name"), std::optional<FieldValue>(QStringLiteral("Periodical test")));

    // The defaults are a value the window can hold, and they survive the image.
    EXPECT_TRUE(L().validate(d).isEmpty());
    // After the round through the image, the MAC byte comes back in two-digit form as "00".
    const ConfigValue back = L().decode(encoded(d));
    EXPECT_EQ(back.text("ebsSerialNumber"), "12345");
    EXPECT_EQ(back.text("macAddressByte1"), "00");
    EXPECT_EQ(back.rows("inputs"), d.rows("inputs"));
}

TEST(LarkLayout, ShortOrDamagedImagesDecodeWithoutHarm)
{
    // An image with no bytes still decodes: the account reads "0000", the password is empty and
    // the inputs keep the form's names.
    const ConfigValue fromEmpty = L().decode(QByteArray());
    EXPECT_EQ(fromEmpty.text("accountNumber"), "0000");
    EXPECT_EQ(fromEmpty.text("dataPassword"), "");
    EXPECT_EQ(fromEmpty.cell("inputs", 0, "name"), std::optional<FieldValue>(QStringLiteral("Input 1")));

    // Every byte is 0xEE: no item has that number, the seven-byte password finds no NUL, and the
    // serial reads 0xEEEE = 61166.
    QByteArray junk(4096, '\xEE');
    const ConfigValue fromJunk = L().decode(junk);
    EXPECT_EQ(fromJunk.index("dataProtocol"), -1) << "0xEE is no item";
    EXPECT_EQ(fromJunk.text("dataPassword").size(), 7) << "a slot without NUL reads its whole width";
    EXPECT_EQ(fromJunk.text("ebsSerialNumber"), "61166");
}

TEST(LarkLayout, WhatTheImageHoldsEncodesBackWhateverTheBoxesTake)
{
    // Both helpers come from LayoutTesting; the value from topOfWidth must decode back equal after
    // encoding.
    aviary::testing::expectAnyDecodedImageEncodesBack(L());
    // Every field and cell at the top of its width reaches the image and comes back.
    const ConfigValue top = aviary::testing::topOfWidth(L());
    EXPECT_EQ(L().decode(aviary::testing::encodeOrFail(L(), top)), top);
}
