/*
 * Checks the Plover layout's mapping between a ConfigValue and its fixed-size image: which offsets
 * each field and user record reaches, what decoding makes of any byte, what validate refuses, what
 * the defaults are, how controls and grid columns are found by name, and how the scrambled file
 * form relates to the plain image. The helpers build values from the layout defaults (with,
 * withZone, everythingChanged) and encode them through encodeOrFail, so a refused encode fails the
 * test rather than producing an empty image. The shared checks from LayoutTesting compare image
 * bytes at given offsets and compare decoded values. User records begin at offset 4098 and take 18
 * bytes each, a flag byte followed by 17 number bytes, so row r begins at 4098 + 18 * r.
 */
#include "Codec.h"
#include "ConfigFile.h"
#include "LayoutTesting.h"
#include "PloverLayout.h"

#include <gtest/gtest.h>

#include <map>

using namespace aviary;
using namespace aviary::testing;

namespace {

const Layout &L() { return ploverLayout(); }

// Casts through uint8_t so that a byte such as 0xFF compares as 255 and not as a negative char.
uint8_t at(const QByteArray &image, int offset) { return uint8_t(image[offset]); }

QByteArray encoded(const ConfigValue &value) { return encodeOrFail(L(), value); }

ConfigValue with(std::initializer_list<std::pair<const char *, FieldValue>> changes)
{
    return withFields(L(), changes);
}

// Takes the value by copy and returns the changed copy. It only touches row 0, the single zone row
// of the layout.
ConfigValue withZone(ConfigValue v, std::initializer_list<std::pair<const char *, FieldValue>> cells)
{
    for (const auto &[column, value] : cells)
        v.setCell("zones", 0, QString::fromLatin1(column), value);
    return v;
}

QByteArray padded(const QByteArray &bytes, int slot)
{
    // Appends zero bytes up to the slot size. For example, padded("44201", 18) gives the five
    // digits followed by 13 zeros.
    return bytes + QByteArray(slot - bytes.size(), '\0');
}

// A different number for every user, of 1 to 17 digits.
QString userTel(int row)
{
    // The digits are "37069", the row as three digits, then "123456789", cut to 1 + row % 17
    // characters. For example, row 5 gives "370690" and row 16 gives all 17 characters,
    // "37069016123456789".
    const QString digits = QStringLiteral("37069%1").arg(row, 3, 10, QLatin1Char('0')) + QStringLiteral("123456789");
    return digits.left(1 + row % plover::kUserTelLength);
}

// Every stored field and cell set to something other than the form default,
// all 200 users included.
ConfigValue everythingChanged()
{
    // Each administrator field differs from its default of "0", "680975", "10" or no switch mode,
    // so a field that the encoder dropped would decode back as the default and fail the
    // comparison.
    ConfigValue v = with({
        {"tel1Enable", true},
        {"tel2Enable", true},
        {"remoteControlPassword", "a1b2c3"},
        {"allowAllIncoming", true},
        {"outputPulseTime", "4660"},
        {"outputSwitchMode", plover::kLevelMode},
        {"tel1", "3706123456789012"},
        {"tel2", "44201"},
    });
    // A speed of 65535 and a repeat of 3600 use both bytes of their 16-bit slots, so a byte-order
    // error would show.
    v = withZone(v, {{"alarm", true},
                     {"restore", true},
                     {"type", "EOL"},
                     {"alarmText", "Door open at night!!"},
                     {"restoreText", "Door closed"},
                     {"speed", 65535},
                     {"repeat", 3600}});
    for (int r = 0; r < plover::kUserRows; ++r) {
        v.setCell("users", r, "tel", userTel(r));
        // Rows 1, 4, 7 and so on stay inactive, so the image holds both states of the flag byte.
        v.setCell("users", r, "active", r % 3 != 1);
    }
    return v;
}

} // namespace

TEST(PloverLayout, EveryFieldLandsWhereTheImageTableSaysAndNothingElse)
{
    const ConfigValue x = everythingChanged();
    const QByteArray image = encoded(x);
    ASSERT_EQ(image.size(), plover::kImageSize);

    // The map pairs an offset with the bytes expected from it onward. Offset 9 holds 0x30, which
    // is the Tel.1 bit 0x10 together with the Tel.2 bit 0x20 seen in the edge cases. The 16-bit
    // values go low byte first: 3600 is 0x0E10 and is stored as 10 0E, and 4660 is 0x1234 and is
    // stored as 34 12.
    std::map<int, QByteArray> expected = {
        {9, "\x30"},
        {10, "a1b2c3"},
        {19, "\x01"},
        {128, "\x01"}, {129, "\x01"},
        {144, QByteArray(1, '\0')},            // EOL
        {160, QByteArray("\xFF\xFF", 2)},      // 65535 ms
        {192, QByteArray("\x10\x0E", 2)},      // 3600 s
        {224, QByteArray("\x34\x12", 2)},      // 4660 s
        {226, QByteArray(1, '\0')},            // level mode
        {256, padded("3706123456789012", 18)},
        {274, padded("44201", 18)},
        {512, padded("Door open at night!!", 21)},
        {768, padded("Door closed", 21)},
    };
    // Each user record is its flag byte (0x01 when active) followed by the number zero-padded to
    // 17 bytes. For example, row 1 is at 4116 with flag 0x00.
    for (int r = 0; r < plover::kUserRows; ++r)
        expected[4098 + 18 * r] = QByteArray(1, r % 3 != 1 ? '\x01' : '\0')
                                  + padded(userTel(r).toLatin1(), plover::kUserTelLength);
    expectImageHolds(image, expected, true);
}

TEST(PloverLayout, DecodeOfEncodeGivesTheValueBackWithAllUsersSet)
{
    const ConfigValue x = everythingChanged();
    expectEveryFieldChanged(L(), x);
    // The predicate excuses the active cells of rows 1, 4, 7 and so on, which everythingChanged
    // leaves false, the same as the default.
    expectEveryCellChanged(L(), x, [](const QString &table, int row, const QString &column) {
        return table == "users" && column == "active" && row % 3 == 1;
    });
    expectRoundTrip(L(), x);
}

TEST(PloverLayout, EdgeCasesOfTheImageTable)
{
    const ConfigValue d = L().defaults();
    // Each case gives a name, a value, the bytes expected at given offsets, and the fields
    // expected after decoding. The zone type byte is 0 for EOL, 1 for NC and 2 for NO. A type that
    // matches none of these, even case-insensitively, is written as 0xFF and reads back as ERROR.
    // Numbers are stored even when their enable bit is clear. A 16-digit administrator number
    // leaves zeros after it in its 18-byte slot. A speed of 258 (0x0102) is stored as 02 01.
    expectImageCases(L(), {
        {"alarm and restore SMS enabled", withZone(d, {{"alarm", true}, {"restore", true}}),
         {{128, 0x01}, {129, 0x01}}, {{"zones[0].alarm", true}, {"zones[0].restore", true}}},
        {"restore SMS only", withZone(d, {{"restore", true}}), {{128, 0x00}, {129, 0x01}},
         {{"zones[0].alarm", false}, {"zones[0].restore", true}}},
        {"Tel.2 enabled, Tel.1 disabled, both numbers stored",
         with({{"tel1Enable", false}, {"tel2Enable", true}, {"tel1", "111"}, {"tel2", "222"}}),
         {{9, 0x20}, {256, '1'}, {258, '1'}, {259, 0}, {274, '2'}, {276, '2'}, {277, 0}},
         {{"tel1Enable", false}, {"tel2Enable", true}, {"tel1", "111"}, {"tel2", "222"}}},
        {"Tel.1 enabled only", with({{"tel1Enable", true}}), {{9, 0x10}}, {{"tel2Enable", false}}},
        {"numbers of 16 digits keep their terminator",
         with({{"tel1", "1234567890123456"}, {"tel2", "6543210987654321"}}),
         {{271, '6'}, {272, 0}, {273, 0}, {289, '1'}, {290, 0}, {291, 0}, {292, 0}},
         {{"tel1", "1234567890123456"}, {"tel2", "6543210987654321"}}},
        {"zone type NC", withZone(d, {{"type", "NC"}}), {{144, 1}}, {{"zones[0].type", "NC"}}},
        {"zone type NO", d, {{144, 2}}, {{"zones[0].type", "NO"}}},
        {"zone type typed in another case", withZone(d, {{"type", "eol"}}), {{144, 0}}, {{"zones[0].type", "EOL"}}},
        {"zone type outside the pick list", withZone(d, {{"type", "Fire"}}), {{144, 0xFF}},
         {{"zones[0].type", "ERROR"}}},
        {"ERROR written back", withZone(d, {{"type", "ERROR"}}), {{144, 0xFF}}, {{"zones[0].type", "ERROR"}}},
        {"pulse time 65535", with({{"outputPulseTime", "65535"}}), {{224, 0xFF}, {225, 0xFF}},
         {{"outputPulseTime", "65535"}}},
        {"no switch mode selected", with({{"outputSwitchMode", -1}}), {{226, 0xFF}}, {{"outputSwitchMode", -1}}},
        {"pulse mode", with({{"outputSwitchMode", plover::kPulseMode}}), {{226, 1}}, {{"outputSwitchMode", 1}}},
        {"password of six characters has no terminator", with({{"remoteControlPassword", "XYZ789"}}),
         {{10, 'X'}, {15, '9'}, {16, 0}}, {{"remoteControlPassword", "XYZ789"}}},
        {"shorter password is padded", with({{"remoteControlPassword", "abc"}}), {{12, 'c'}, {13, 0}, {15, 0}},
         {{"remoteControlPassword", "abc"}}},
        {"speed and repeat", withZone(d, {{"speed", 258}, {"repeat", 1}}),
         {{160, 0x02}, {161, 0x01}, {192, 0x01}, {193, 0x00}}, {{"zones[0].speed", 258}, {"zones[0].repeat", 1}}},
        {"texts of 20 characters keep their terminator",
         withZone(d, {{"alarmText", "ABCDEFGHIJKLMNOPQRST"}, {"restoreText", "abcdefghijklmnopqrst"}}),
         {{531, 'T'}, {532, 0}, {787, 't'}, {788, 0}},
         {{"zones[0].alarmText", "ABCDEFGHIJKLMNOPQRST"}, {"zones[0].restoreText", "abcdefghijklmnopqrst"}}},
    });
}

TEST(PloverLayout, ZoneTypeByteOutsideTheListShowsErrorAndWritesBackAsFF)
{
    // None of these bytes is 0, 1 or 2. Each must decode as ERROR, pass validate, and encode back
    // as 0xFF, so a damaged zone type never blocks a write.
    for (int byte : {3, 0x7F, 0x80, 0xFE, 0xFF}) {
        QByteArray image = encoded(L().defaults());
        image[144] = char(byte);
        const ConfigValue shown = L().decode(image);
        EXPECT_EQ(shown.cell("zones", 0, "type"), std::optional<FieldValue>(QStringLiteral("ERROR"))) << byte;
        EXPECT_TRUE(L().validate(shown).isEmpty()) << "what the window shows can be written";
        EXPECT_EQ(at(encoded(shown), 144), 0xFF) << byte;
    }
}

TEST(PloverLayout, UserNumberOfSeventeenDigitsFillsItsRecordWithoutTerminator)
{
    const QString full = QStringLiteral("12345678901234567");
    ASSERT_EQ(full.size(), plover::kUserTelLength);
    for (int row : {0, 1, 198, 199}) {
        SCOPED_TRACE(row);
        ConfigValue v = L().defaults();
        v.setCell("users", row, "tel", full);
        v.setCell("users", row, "active", true);
        // Giving the next row the number "9" makes a 17-digit number that ran past its record
        // visible at record + 19.
        if (row + 1 < plover::kUserRows)
            v.setCell("users", row + 1, "tel", QStringLiteral("9"));
        const QByteArray image = encoded(v);
        const int record = 4098 + 18 * row;
        EXPECT_EQ(at(image, record), 0x01);
        EXPECT_EQ(image.mid(record + 1, 17), full.toLatin1());
        if (row + 1 < plover::kUserRows) {
            EXPECT_EQ(at(image, record + 18), 0x00) << "the next record begins with its own flag byte";
            EXPECT_EQ(at(image, record + 19), '9');
        } else {
            // Row 199 begins at 4098 + 18 * 199 = 7680, so its record ends at 7698, and everything
            // from there to kImageSize must stay zero.
            EXPECT_EQ(record + 18, 7698) << "the last record ends where the reserved tail begins";
            EXPECT_EQ(image.mid(7698), QByteArray(plover::kImageSize - 7698, '\0'));
        }
        const ConfigValue shown = L().decode(image);
        EXPECT_EQ(shown.cell("users", row, "tel"), std::optional<FieldValue>(full));
        EXPECT_EQ(shown.cell("users", row, "active"), std::optional<FieldValue>(true));
    }
}

TEST(PloverLayout, UserRecordsReadOnlyTheirOwnBits)
{
    // A device may leave other bits in a record's flag byte: only bit 0 is the
    // active flag, and a rewritten image clears the others.
    QByteArray image = encoded(L().defaults());
    // 0xFE has bit 0 clear and 0x81 has bit 0 set. Decoding must give inactive and active
    // respectively, and re-encoding must write 0x00 and 0x01.
    image[4098 + 18 * 5] = char(0xFE);
    image[4098 + 18 * 6] = char(0x81);
    const ConfigValue shown = L().decode(image);
    EXPECT_EQ(shown.cell("users", 5, "active"), std::optional<FieldValue>(false));
    EXPECT_EQ(shown.cell("users", 6, "active"), std::optional<FieldValue>(true));
    const QByteArray again = encoded(shown);
    EXPECT_EQ(at(again, 4098 + 18 * 5), 0x00);
    EXPECT_EQ(at(again, 4098 + 18 * 6), 0x01);
}

TEST(PloverLayout, ValidateRefusesOnlyWhatTheImageCannotStore)
{
    ConfigValue letterInUserTel = L().defaults();
    letterInUserTel.setCell("users", 42, "tel", QStringLiteral("3706A"));
    ConfigValue eighteenDigits = L().defaults();
    eighteenDigits.setCell("users", 199, "tel", QStringLiteral("123456789012345678"));
    ConfigValue emptyUserTel = L().defaults();
    emptyUserTel.setCell("users", 3, "tel", QString());
    ConfigValue extraUser = L().defaults();
    QVector<TableRow> users = extraUser.rows("users");
    users.append(users.last());
    extraUser.setRows("users", users);
    ConfigValue fullText = withZone(L().defaults(), {{"alarmText", "ABCDEFGHIJKLMNOPQRSTU"}});
    ConfigValue longText = withZone(L().defaults(), {{"alarmText", "ABCDEFGHIJKLMNOPQRSTUV"}});
    ConfigValue slowZone = withZone(L().defaults(), {{"speed", 65536}});
    // Each case names the key validate should report, or nullptr when the value must pass. Letters
    // in a user number and an empty user number pass. An administrator number may hold a plus sign
    // and up to 17 characters, while 19 fail. The password passes at five characters and fails at
    // seven. The alarm text passes at 21 characters and fails at 22. A speed of 65536 fails. A
    // 201st user row is reported against the table key "users".
    expectValidation(L(), {
        {"defaults", L().defaults(), nullptr},
        {"everything changed", everythingChanged(), nullptr},
        {"empty user number", emptyUserTel, nullptr},
        {"pulse time 65535", with({{"outputPulseTime", "65535"}}), nullptr},
        {"pulse time 70000", with({{"outputPulseTime", "70000"}}), "outputPulseTime"},
        {"pulse time of letters", with({{"outputPulseTime", "1s"}}), "outputPulseTime"},
        {"administrator number with a plus", with({{"tel1", "+3706"}}), nullptr},
        {"administrator number of 17 digits", with({{"tel2", "12345678901234567"}}), nullptr},
        {"administrator number beyond its slot", with({{"tel2", "1234567890123456789"}}), "tel2"},
        {"password of five", with({{"remoteControlPassword", "12345"}}), nullptr},
        {"password of seven", with({{"remoteControlPassword", "1234567"}}), "remoteControlPassword"},
        {"third switch mode", with({{"outputSwitchMode", 2}}), "outputSwitchMode"},
        {"letter in a user number", letterInUserTel, nullptr},
        {"user number of 18 digits", eighteenDigits, "users[199].tel"},
        {"a 201st user", extraUser, "users"},
        {"alarm text filling its 21 bytes", fullText, nullptr},
        {"alarm text of 22 characters", longText, "zones[0].alarmText"},
        {"speed above 65535", slowZone, "zones[0].speed"},
    });
}

TEST(PloverLayout, FormDefaults)
{
    const ConfigValue d = L().defaults();
    EXPECT_EQ(d.text("tel1"), "0");
    EXPECT_EQ(d.text("tel2"), "0");
    EXPECT_EQ(d.text("remoteControlPassword"), "680975");
    EXPECT_EQ(d.text("outputPulseTime"), "10");
    // An index of -1 means that no switch mode is chosen. It is encoded as 0xFF at offset 226.
    EXPECT_EQ(d.index("outputSwitchMode"), -1);
    EXPECT_FALSE(d.checked("tel1Enable") || d.checked("tel2Enable") || d.checked("allowAllIncoming"));
    // The defaults hold exactly one zone row, with a speed of 200 ms and a repeat of 60 s.
    const TableRow zone{{"id", 1},          {"name", QStringLiteral("Zone 1")},
                        {"alarm", false},   {"restore", false},
                        {"type", QStringLiteral("NO")},
                        {"alarmText", QStringLiteral("Zone1 Alarm")},
                        {"restoreText", QStringLiteral("Zone1 Restore")},
                        {"speed", 200},     {"repeat", 60}};
    EXPECT_EQ(d.rows("zones"), QVector<TableRow>{zone});
    ASSERT_EQ(d.rows("users").size(), plover::kUserRows);
    for (int r = 0; r < plover::kUserRows; ++r)
        ASSERT_EQ(d.rows("users")[r], (TableRow{{"id", r + 1}, {"tel", QStringLiteral("0")}, {"active", false}})) << r;

    EXPECT_TRUE(L().validate(d).isEmpty());
    const QByteArray image = encoded(d);
    EXPECT_EQ(at(image, 226), 0xFF) << "no switch mode is selected at first";
    // Decoding the encoded defaults must give the defaults back, so opening a window and reading
    // an untouched device agree.
    EXPECT_EQ(L().decode(image), d);
}

TEST(PloverLayout, ControlsAndColumnsAreFoundByTheirNames)
{
    const std::pair<const char *, const char *> names[] = {
        {"Edit2", "tel1"},      {"Edit4", "tel2"},           {"Edit30", "remoteControlPassword"},
        {"Edit3", "outputPulseTime"}, {"ComboBox10", "outputSwitchMode"}, {"CheckBox10", "tel1Enable"},
        {"CheckBox11", "tel2Enable"}, {"CheckBox12", "allowAllIncoming"}};
    for (const auto &[control, key] : names) {
        const FieldDescriptor *f = L().fieldByControl(QString::fromLatin1(control));
        ASSERT_NE(f, nullptr) << control;
        EXPECT_EQ(f->key, QString::fromLatin1(key));
    }
    EXPECT_EQ(L().tableByControl("ClientDataSet1")->key, "zones");
    EXPECT_EQ(L().tableByControl("ClientDataSet4")->key, "users");
    // 4099 is the first byte after row 0's flag byte at 4098, so a column's offset is that of its
    // field in the first record.
    EXPECT_EQ(L().table("users")->columnByControl("User_Tel")->offset, 4099);
    EXPECT_EQ(L().table("zones")->columnByControl("Zone_Type")->items, (QStringList{"EOL", "NC", "NO"}));
}

TEST(PloverLayout, BytesOutsideTheFieldsDoNotReachTheValue)
{
    // The administrator slots 2..5, the two bytes between the parts and the
    // tail after the users are not the window's: junk there changes nothing.
    QByteArray image = encoded(everythingChanged());
    // Bytes 292 to 363 follow the Tel.2 slot at 274 + 18. Filling them, the two bytes at 4096 and
    // 4097, and the tail from 7698 with junk must leave the decoded value unchanged.
    for (int i = 292; i < 364; ++i)
        image[i] = 'J';
    image[4096] = char(0xAA);
    image[4097] = char(0x55);
    for (int i = 7698; i < plover::kImageSize; ++i)
        image[i] = char(0xEE);
    EXPECT_EQ(L().decode(image), everythingChanged());
    // An empty image still decodes to the full 200 user rows, so decode does not depend on the
    // input length.
    EXPECT_EQ(L().decode(QByteArray()).rows("users").size(), plover::kUserRows) << "a short image reads padded";
}

TEST(PloverLayout, ScramblingTheWholeImageEqualsScramblingItsParts)
{
    // Any key serves here, since the test only compares two ways of scrambling with the same key.
    const QByteArray key("Ab3$Zq9!xY");
    const QByteArray image = encoded(everythingChanged());
    QByteArray whole = image;
    ScrambleImage(reinterpret_cast<uint8_t *>(whole.data()), plover::kImageSize, key.constData(), int(key.size()));
    QByteArray parts = image;
    // Each 4096-byte half is scrambled on its own with the same key. The result must equal
    // scrambling the whole image in one call.
    for (int part = 0; part < 2; ++part)
        ScrambleImage(reinterpret_cast<uint8_t *>(parts.data()) + 4096 * part, 4096, key.constData(), int(key.size()));
    EXPECT_EQ(whole, parts);
    EXPECT_NE(whole, image);

    // The file form of the Plover holds the scrambled image and nothing after it.
    ConfigFile::Check check;
    // The file form must report Ok and equal the whole scrambled image byte for byte, with no
    // header or trailer.
    const QByteArray file = ConfigFile::encode(Model::Plover, image, key, &check);
    ASSERT_EQ(check, ConfigFile::Check::Ok);
    EXPECT_EQ(file, whole);
    const auto back = ConfigFile::decode(Model::Plover, file, key);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(L().decode(back.image), everythingChanged());
}

TEST(PloverLayout, WhatTheImageHoldsEncodesBackWhateverTheBoxesTake)
{
    // Checks that any image which decodes encodes back, then that a value with every field and
    // cell at its widest survives an encode and decode unchanged.
    aviary::testing::expectAnyDecodedImageEncodesBack(L());
    // Every field and cell at the top of its width reaches the image and comes back.
    const ConfigValue top = aviary::testing::topOfWidth(L());
    EXPECT_EQ(L().decode(aviary::testing::encodeOrFail(L(), top)), top);
}
