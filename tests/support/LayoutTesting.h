#pragma once
// Helpers for layout tests of every model: values built from the form
// defaults, images that must encode, and tables of validation cases.
#include "ConfigFile.h"
#include "Layout.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace aviary::testing {

// The image of a value; a value that cannot be encoded fails the test with its first error.
inline QByteArray encodeOrFail(const Layout &layout, const ConfigValue &value)
{
    const auto result = layout.encode(value);
    EXPECT_TRUE(result.ok()) << (result.errors.isEmpty() ? std::string() : result.errors[0].text().toStdString());
    return result.image;
}

// The form defaults with some fields changed.
inline ConfigValue withFields(const Layout &layout, std::initializer_list<std::pair<const char *, FieldValue>> changes)
{
    ConfigValue v = layout.defaults();
    for (const auto &[key, value] : changes)
        v.setField(QString::fromLatin1(key), value);
    return v;
}

// The image holds exactly the expected bytes (offset -> bytes) and zero
// everywhere else, but for a correct image checksum at 4092 where it has one.
inline void expectImageHolds(const QByteArray &image, const std::map<int, QByteArray> &expected, bool innerChecksum)
{
    QByteArray want(image.size(), '\0');
    for (const auto &[offset, bytes] : expected)
        want.replace(offset, bytes.size(), bytes);
    const int checksumAt = ConfigFile::kInnerChecksumOffset;
    for (int i = 0; i < image.size(); ++i) {
        if (innerChecksum && i >= checksumAt && i < checksumAt + 4)
            continue;
        ASSERT_EQ(uint8_t(image[i]), uint8_t(want[i])) << "byte " << i;
    }
    if (innerChecksum) {
        EXPECT_TRUE(ConfigFile::innerChecksumMatches(image));
    }
}

// Every field of the layout differs from its form default in value.
inline void expectEveryFieldChanged(const Layout &layout, const ConfigValue &value)
{
    const ConfigValue defaults = layout.defaults();
    for (const FieldDescriptor &f : layout.fields())
        EXPECT_NE(value.field(f.key), defaults.field(f.key)) << f.key.toStdString() << " is still its default";
}

// Every stored cell of every row differs from its form default, but where
// mayStayDefault(table, row, column) says otherwise.
inline void expectEveryCellChanged(const Layout &layout, const ConfigValue &value,
                                   const std::function<bool(const QString &, int, const QString &)> &mayStayDefault = {})
{
    const ConfigValue defaults = layout.defaults();
    for (const TableDescriptor &t : layout.tables())
        for (int r = 0; r < t.rowCount; ++r)
            for (const FieldDescriptor &c : t.columns)
                if (c.stored() && !(mayStayDefault && mayStayDefault(t.key, r, c.key))) {
                    ASSERT_NE(value.cell(t.key, r, c.key), defaults.cell(t.key, r, c.key))
                        << t.key.toStdString() << "[" << r << "]." << c.key.toStdString() << " is still its default";
                }
}

// decode(encode(x)) gives x back, and x is a value the window can hold.
inline void expectRoundTrip(const Layout &layout, const ConfigValue &x)
{
    const ConfigValue back = layout.decode(encodeOrFail(layout, x));
    EXPECT_EQ(back, x) << back.dump().toStdString();
    const auto errors = layout.validate(x);
    EXPECT_TRUE(errors.isEmpty()) << errors.value(0).text().toStdString();
}

// Every stored field and cell at the top of what its bytes hold: numbers at
// the largest value of their width, texts filling their whole slot, the last
// item of every list, every box checked; a list chosen by code holds its
// byte's top, a code no item has, which the image keeps. Texts are digits,
// which every box's typing check lets through. The model's rules are applied.
inline ConfigValue topOfWidth(const Layout &layout)
{
    const auto top = [](const FieldDescriptor &f) -> std::optional<FieldValue> {
        const qint64 widthMax = f.width >= 7 ? std::numeric_limits<qint64>::max() : (qint64(1) << (8 * f.width)) - 1;
        switch (f.encoding) {
        case Encoding::None:
        case Encoding::Custom: return std::nullopt;
        case Encoding::Flag:
        case Encoding::Bit:
        case Encoding::RowBit: return FieldValue(true);
        case Encoding::ItemIndex: return FieldValue(int(f.items.size()) - 1);
        case Encoding::ItemCode: return FieldValue(int(std::min(widthMax, f.maximum)));
        case Encoding::IndexBit: return FieldValue(1);
        case Encoding::Decimal:
        case Encoding::DecimalBE:
            // A number read back signed stops at the largest it reads back as.
            return f.kind == ValueKind::Integer ? FieldValue(int(std::min(widthMax, f.maximum)))
                                                : FieldValue(QString::number(std::min(widthMax, f.maximum)));
        case Encoding::HexWord:
        case Encoding::HexBytes: return FieldValue(QString(2 * f.width, u'F'));
        case Encoding::Text:
        case Encoding::FixedText: return FieldValue(QString(f.width, u'9'));
        case Encoding::PickText: return FieldValue(f.items.last());
        }
        return std::nullopt;
    };
    ConfigValue v = layout.defaults();
    for (const FieldDescriptor &f : layout.fields())
        if (const auto value = top(f))
            v.setField(f.key, *value);
    for (const TableDescriptor &t : layout.tables())
        for (int row = 0; row < t.rowCount; ++row)
            for (const FieldDescriptor &c : t.columns)
                if (const auto value = top(c))
                    v.setCell(t.key, row, c.key, *value);
    return layout.normalized(v);
}

// What decode() gives for any image is a value the image can store, and
// encode -> decode -> encode is the identity: random images, fixed seeds.
inline void expectAnyDecodedImageEncodesBack(const Layout &layout, int images = 200)
{
    std::mt19937 random(20261215);
    for (int n = 0; n < images; ++n) {
        QByteArray bytes(layout.imageSize(), '\0');
        for (char &b : bytes)
            b = char(random() & 0xFF);
        const ConfigValue shown = layout.decode(bytes);
        const auto errors = layout.validate(shown);
        ASSERT_TRUE(errors.isEmpty()) << "image " << n << ": " << errors[0].text().toStdString();
        const Layout::Encoded once = layout.encode(shown);
        ASSERT_TRUE(once.ok()) << "image " << n << ": " << once.errors[0].text().toStdString();
        const Layout::Encoded again = layout.encode(layout.decode(once.image));
        ASSERT_TRUE(again.ok());
        ASSERT_EQ(again.image, once.image) << "image " << n;
    }
}

// A value, the image bytes it must give, and what the window shows again
// for that image: by field key, or by cell as "table[row].column".
struct ImageCase {
    const char *name;
    ConfigValue value;
    std::map<int, uint8_t> bytes;
    std::map<QString, FieldValue> shownAgain;
};

inline std::optional<FieldValue> shownValue(const ConfigValue &value, const QString &key)
{
    static const QRegularExpression cellKey(QStringLiteral("^(\\w+)\\[(\\d+)\\]\\.(\\w+)$"));
    const auto m = cellKey.match(key);
    return m.hasMatch() ? value.cell(m.captured(1), m.captured(2).toInt(), m.captured(3)) : value.field(key);
}

inline void expectImageCases(const Layout &layout, const std::vector<ImageCase> &cases)
{
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray image = encodeOrFail(layout, c.value);
        for (const auto &[offset, byte] : c.bytes)
            EXPECT_EQ(uint8_t(image[offset]), byte) << "byte " << offset;
        const ConfigValue shown = layout.decode(image);
        for (const auto &[key, v] : c.shownAgain)
            EXPECT_EQ(shownValue(shown, key), std::optional<FieldValue>(v)) << key.toStdString();
    }
}

struct ValidationCase {
    const char *name;
    ConfigValue value;
    const char *badKey; // nullptr: the value is valid
};

// Each value is either valid or refused for exactly its one bad key.
inline void expectValidation(const Layout &layout, const std::vector<ValidationCase> &cases)
{
    for (const ValidationCase &c : cases) {
        const auto errors = layout.validate(c.value);
        if (!c.badKey) {
            EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.value(0).text().toStdString();
            continue;
        }
        ASSERT_EQ(errors.size(), 1) << c.name;
        EXPECT_EQ(errors[0].key, QString::fromLatin1(c.badKey)) << c.name;
    }
}

} // namespace aviary::testing
