// The encodings the Lark table does not use, on a small layout of their own.
#include "FieldBuilders.h"
#include "Layout.h"

#include <gtest/gtest.h>

using namespace aviary;
using namespace aviary::fields;

namespace {

// Pick options in their stored order: a matching text is written as its position, so NC is stored
// as 1 and NO as 2.
const QStringList kTypes = {"EOL", "NC", "NO"};

Layout toyLayout(Layout::Quirks quirks = {})
{
    // One signed byte at offset 5. Because signedRead is set, decode reads a stored 250 back as
    // 250 - 256 = -6.
    FieldDescriptor period = decimal(5, 1, "period", "Edit35", "7");
    period.signedRead = true;
    FieldDescriptor clock;
    clock.key = "testTime";
    clock.control = "MaskEdit1";
    clock.kind = ValueKind::Text;
    clock.encoding = Encoding::Custom;
    clock.offset = 16;
    clock.defaultValue = QStringLiteral("00:00");
    // Writes the hours to base and the minutes to base + 1 as raw bytes. A text without exactly
    // one colon returns a message, which encode reports under this field's key. An empty string
    // means success.
    clock.encodeCustom = [](const FieldValue &v, QByteArray &image, int base) {
        const QStringList parts = std::get<QString>(v).split(':');
        if (parts.size() != 2)
            return QStringLiteral("is not hours:minutes");
        image[base] = char(parts[0].toInt());
        image[base + 1] = char(parts[1].toInt());
        return QString();
    };
    // Prints each byte as two zero-padded decimal digits, so bytes 7 and 5 read back as 07:05.
    clock.decodeCustom = [](const QByteArray &image, int base) -> std::optional<FieldValue> {
        return QStringLiteral("%1:%2").arg(int(uint8_t(image[base])), 2, 10, QLatin1Char('0'))
            .arg(int(uint8_t(image[base + 1])), 2, 10, QLatin1Char('0'));
    };

    // Ten rows. alarm is one bit per row in a two-byte mask at 32, and type is one byte per row
    // from 40. speed takes two bytes per row from 64, and password six bytes per row from 100.
    // active is bit 5 on a three-byte step from 200, so row 4 lands on byte 212.
    TableDescriptor zones = table("zones", "ClientDataSet1", 10, {
        rowBitColumn(32, 2, "alarm", "Alarm"),
        pickColumn(40, 1, "type", "Zone_Type", kTypes),
        integerColumn(64, 2, 2, "speed", "Zn_Speed"),
        fixedTextColumn(100, 6, 6, "password", "P_Pass"),
        bitColumn(200, 3, 5, "active", "User_Active"),
    });
    // Each row gets a full set of defaults, and the cells a value leaves out take these, as the
    // last test checks.
    for (int i = 0; i < 10; ++i)
        zones.defaultRows << TableRow{{"alarm", false}, {"type", QStringLiteral("NO")}, {"speed", 200},
                                      {"password", QString()}, {"active", false}};

    // A 256-byte image. fireSound index 1 sets bit 2 of byte 1 (0x04), and smsPassword fills bytes
    // 8 to 13.
    return Layout(Model::Heron3, 256, false,
                  {indexBit(1, 2, "fireSound", "ComboBox11", {"Silent", "Audible"}, 0), period, clock,
                   fixedText(8, 6, "smsPassword", "Edit10", "680975")},
                  {zones}, std::move(quirks));
}

} // namespace

TEST(LayoutEngine, EncodingsOfOtherModels)
{
    const Layout layout = toyLayout();
    ConfigValue v = layout.defaults();
    v.setField("fireSound", 1);
    v.setField("period", QStringLiteral("250")); // read back as a signed byte
    v.setField("testTime", QStringLiteral("07:05"));
    v.setField("smsPassword", QStringLiteral("abcdef")); // fills its six bytes, no NUL of its own
    v.setCell("zones", 0, "alarm", true);
    v.setCell("zones", 9, "alarm", true); // bit 9 of a 16-bit mask
    v.setCell("zones", 1, "type", QStringLiteral("nc")); // compared without case
    v.setCell("zones", 2, "type", QStringLiteral("PGM")); // not in the list
    v.setCell("zones", 3, "speed", 70000);               // low 16 bits
    v.setCell("zones", 4, "active", true);
    v.setCell("zones", 5, "password", QStringLiteral("123456"));

    const auto result = layout.encode(v);
    ASSERT_TRUE(result.ok()) << result.errors.value(0).text().toStdString();
    const QByteArray &img = result.image;
    EXPECT_EQ(uint8_t(img[1]), 0x04);
    EXPECT_EQ(uint8_t(img[5]), 250);
    EXPECT_EQ(img.mid(16, 2), QByteArray("\x07\x05", 2));
    // Byte 14 is checked to be still zero, so the six letters need no terminator inside their own
    // field.
    EXPECT_EQ(img.mid(8, 7), QByteArray("abcdef\0", 7));
    // Rows 0 and 9 make the mask 0x0201, stored low byte first.
    EXPECT_EQ(img.mid(32, 2), QByteArray("\x01\x02", 2));
    EXPECT_EQ(uint8_t(img[41]), 1);
    // A text outside kTypes is written as 0xFF.
    EXPECT_EQ(uint8_t(img[42]), 0xFF);
    // Row 3 starts at 64 + 3 * 2. 70000 is 0x11170, so 0x1170 (4464) is kept and written low byte
    // first.
    EXPECT_EQ(img.mid(64 + 6, 2), QByteArray("\x70\x11", 2));
    EXPECT_EQ(uint8_t(img[200 + 12]), 0x20);
    EXPECT_EQ(img.mid(130, 6), QByteArray("123456"));

    const ConfigValue back = layout.decode(img);
    EXPECT_EQ(back.index("fireSound"), 1);
    EXPECT_EQ(back.text("period"), "-6");
    EXPECT_EQ(back.text("testTime"), "07:05");
    EXPECT_EQ(back.text("smsPassword"), "abcdef");
    // Decode gives the list's own spelling, not the nc that was set.
    EXPECT_EQ(back.cell("zones", 1, "type"), std::optional<FieldValue>(QStringLiteral("NC")));
    // 0xFF decodes to ERROR, not to the text that was set.
    EXPECT_EQ(back.cell("zones", 2, "type"), std::optional<FieldValue>(QStringLiteral("ERROR")));
    EXPECT_EQ(back.cell("zones", 3, "speed"), std::optional<FieldValue>(4464));
    EXPECT_EQ(back.cell("zones", 9, "alarm"), std::optional<FieldValue>(true));
    // Row 8 is bit 0 of the same byte 33 as row 9 and stays clear.
    EXPECT_EQ(back.cell("zones", 8, "alarm"), std::optional<FieldValue>(false));
    EXPECT_EQ(back.cell("zones", 4, "active"), std::optional<FieldValue>(true));
    EXPECT_EQ(back.cell("zones", 5, "password"), std::optional<FieldValue>(QStringLiteral("123456")));
}

TEST(LayoutEngine, CustomFailuresAndHooks)
{
    int decoded = 0;
    // The first quirk member is left empty. The second runs on decode with the image and the value
    // being built, and the third runs on encode and may write into the image.
    const Layout layout = toyLayout(Layout::Quirks{
        {},
        [&](const QByteArray &image, ConfigValue &v) {
            ++decoded;
            v.setField("period", QString::number(uint8_t(image[200])));
        },
        [](const ConfigValue &, QByteArray &image) { image[255] = 0x5A; },
    });
    ConfigValue v = layout.defaults();
    // There is no colon, so split yields one part and the custom encoder returns its message.
    v.setField("testTime", QStringLiteral("0705"));
    const auto bad = layout.encode(v);
    // That message is the only error, and it is tied to the field's key.
    ASSERT_EQ(bad.errors.size(), 1);
    EXPECT_EQ(bad.errors[0].key, "testTime");
    EXPECT_EQ(layout.validate(v).size(), 1) << "validate sees conversion failures too";

    const auto good = layout.encode(layout.defaults());
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(uint8_t(good.image[255]), 0x5A);
    // The decoded value is dropped; only the hook's call count matters.
    layout.decode(good.image);
    EXPECT_EQ(decoded, 1);
}

TEST(LayoutEngine, MissingFieldsAndRowsTakeTheirDefaults)
{
    const Layout layout = toyLayout();
    // Holds only two settings, so encode fills every other field and cell from the defaults,
    // including the other columns of row 0.
    ConfigValue partial;
    partial.setField("period", QStringLiteral("9"));
    partial.setCell("zones", 0, "speed", 1);
    const auto result = layout.encode(partial);
    ASSERT_TRUE(result.ok());
    const ConfigValue back = layout.decode(result.image);
    EXPECT_EQ(back.text("period"), "9");
    EXPECT_EQ(back.text("smsPassword"), "680975");
    EXPECT_EQ(back.cell("zones", 0, "speed"), std::optional<FieldValue>(1));
    EXPECT_EQ(back.cell("zones", 0, "type"), std::optional<FieldValue>(QStringLiteral("NO")));
    // Row 7 was never set and keeps the default speed of 200.
    EXPECT_EQ(back.cell("zones", 7, "speed"), std::optional<FieldValue>(200));
}
