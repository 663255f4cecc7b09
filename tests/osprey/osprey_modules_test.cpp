/*
 * Checks how the Osprey bus-module table, the zone-to-module bindings and the list of module
 * inputs are read from an image, shown and written back. Most tests start from the layout's
 * encoded defaults and patch serial and binding bytes into them. They then turn the image into a
 * ConfigValue through ospreyImageToValue and inspect the module rows, the zone texts or the
 * re-encoded bytes. The input list puts "N/A" at position 0, followed by each module's inputs in
 * row order as "serial ,hardware ,Zn-n". The arithmetic between list positions and (module, input)
 * pairs is also tested on its own.
 */
#include "OspreyLayout.h"
#include "OspreyModules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace aviary;
using namespace aviary::osprey;

namespace {

// Shorthand for the Osprey layout, used both to encode the default image and to supply default
// values.
const Layout &L() { return ospreyLayout(); }

// An image with the given bus-module serials (rows 1..) and zone bindings.
struct Binding {
    // The notes name zones from 1, so row 4 appears as Zn5.
    int zone; // row, from 0
    // Module number as stored in the byte: 1 is the panel in row 0, 2 the bus module in row 1, and
    // so on, while 0 means no module.
    int module;
    // Input number on that module, counted from 1, where 0 goes with "no module".
    int input;
};

// Starting from the encoded defaults keeps every untouched byte a valid default value.
QByteArray imageWith(const std::vector<const char *> &serials, const std::vector<Binding> &bindings)
{
    QByteArray image = L().encode(L().defaults()).image;
    // Serial m lands at kModuleSerialOffset + 4 * (m + 1), skipping the panel's four bytes, so
    // serials[0] fills bus-module row 1.
    for (int m = 0; m < int(serials.size()); ++m)
        image.replace(kModuleSerialOffset + 4 * (m + 1), 4, QByteArray::fromHex(serials[m]));
    for (const Binding &b : bindings) {
        // One byte per zone in each of two parallel arrays; char() carries values above 127, such
        // as 200 or 255, as raw bytes.
        image[kZoneModuleOffset + b.zone] = char(b.module);
        image[kZoneInputOffset + b.zone] = char(b.input);
    }
    return image;
}

// What the window shows for an image: panel version 1.05, its rows as they were.
ConfigValue shown(const QByteArray &image, const ConfigValue &current = L().defaults())
{
    // "1.05" becomes the panel's hardware text in row 0 and in every panel entry of the input
    // list.
    return ospreyImageToValue(image, current, QStringLiteral("1.05"));
}

// std::get throws if the Module cell holds anything other than a QString.
QString zoneText(const ConfigValue &v, int zone) { return std::get<QString>(*v.cell(kZones, zone, kZoneModule)); }

QString cellText(const ConfigValue &v, int row, const QString &column)
{
    return std::get<QString>(*v.cell(kModules, row, column));
}

} // namespace

// listSize counts "N/A" plus every module's inputs: 7 is 1 + the panel's 6, and a wireless
// expansion adds 32 (39), an 8-zone expansion 8 (15) and a keypad 1 (8). Rows without inputs, such
// as an output module or an unknown type code, leave the size at 7, and the last entry is then the
// panel's sixth input.
TEST(OspreyModules, ReadingAnImageFillsTheRowsAndTheInputList)
{
    struct Case {
        const char *name;
        std::vector<const char *> serials;
        int listSize;
        int row; // a bus-module row to look at
        const char *hardware;
        const char *inputs;
        const char *outputs;
        const char *lastEntry;
    };
    const Case cases[] = {
        {"panel only", {}, 7, 1, "", "0", "0", "00000000 ,1.05 ,Zn-6"},
        {"wireless expansion in row 1", {"3B00A1B2"}, 39, 1, "Fir Wireless Expansion", "32", "16",
         "3B00A1B2 ,Fir Wireless Expansion ,Zn-32"},
        {"8-zone expansion", {"34001A2B"}, 15, 1, "Elm 8-Zone Expansion", "8", "1",
         "34001A2B ,Elm 8-Zone Expansion ,Zn-8"},
        {"output module adds no inputs", {"94000001"}, 7, 1, "Gorse", "0", "4", "00000000 ,1.05 ,Zn-6"},
        {"unknown type code", {"0000000A", "5500000B"}, 7, 2, "", "0", "0", "00000000 ,1.05 ,Zn-6"},
        {"keypad Alder", {"11000001"}, 8, 1, "Keypad Alder", "1", "0", "11000001 ,Keypad Alder ,Zn-1"},
        {"keypad Birch after a gap", {"00000000", "00000000", "12000001"}, 8, 3, "Keypad Birch(H)", "1", "0",
         "12000001 ,Keypad Birch(H) ,Zn-1"},
        {"keypad Cedar in the last row", {"00000000", "00000000", "00000000", "00000000", "00000000", "00000000",
                                          "00000000", "00000000", "00000000", "00000000", "00000000", "00000000",
                                          "00000000", "00000000", "13FFFFFF"},
         8, 15, "Keypad Cedar", "1", "0", "13FFFFFF ,Keypad Cedar ,Zn-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigValue v = shown(imageWith(c.serials, {}));
        const QStringList list = moduleInputList(v.rows(kModules));
        EXPECT_EQ(list.size(), c.listSize);
        EXPECT_EQ(list.first(), "N/A");
        EXPECT_EQ(list.value(1), "00000000 ,1.05 ,Zn-1");
        EXPECT_EQ(list.last(), QString::fromLatin1(c.lastEntry));
        // Row 0 is the panel whatever the image holds: 6 inputs and 6 outputs.
        EXPECT_EQ(cellText(v, 0, kModuleInputs), "6");
        EXPECT_EQ(cellText(v, 0, kModuleOutputs), "6");
        EXPECT_EQ(cellText(v, c.row, kModuleHardware), QString::fromLatin1(c.hardware));
        EXPECT_EQ(cellText(v, c.row, kModuleInputs), QString::fromLatin1(c.inputs));
        EXPECT_EQ(cellText(v, c.row, kModuleOutputs), QString::fromLatin1(c.outputs));
    }
}

TEST(OspreyModules, KeypadKeepsThePgmTextItHadAndThePanelKeepsItsSerial)
{
    // current stands for what was shown before the read; the keypad row's PGM text and the panel
    // serial come from it, while the expansion's outputs come from its type.
    ConfigValue current = L().defaults();
    current.setCell(kModules, 1, kModuleOutputs, QStringLiteral("3"));
    current.setCell(kModules, 2, kModuleOutputs, QStringLiteral("3"));
    current.setCell(kModules, 0, kModuleSerial, QStringLiteral("ABCDEF01"));
    // Zone row 0 is bound to module 1 input 2, the panel's second input, so its text carries the
    // panel serial taken from current.
    QByteArray image = imageWith({"12000001", "34000002"}, {{0, 1, 2}});
    // The image's panel serial differs from current's, to show it is ignored on read.
    image.replace(kModuleSerialOffset, 4, QByteArray::fromHex("99999999"));
    const ConfigValue v = shown(image, current);
    EXPECT_EQ(cellText(v, 1, kModuleOutputs), "3") << "a keypad row keeps its PGM text";
    EXPECT_EQ(cellText(v, 2, kModuleOutputs), "1") << "an expansion's PGM count is its type's";
    EXPECT_EQ(cellText(v, 0, kModuleSerial), "ABCDEF01") << "the panel's serial is not read from the image";
    EXPECT_EQ(zoneText(v, 0), "ABCDEF01 ,1.05 ,Zn-2");
    // Encoding writes the shown serial, so 0xAB is the first byte of "ABCDEF01".
    EXPECT_EQ(uint8_t(L().encode(v).image[kModuleSerialOffset]), 0xAB) << "and is written all the same";
}

TEST(OspreyModules, ZoneBindingsThroughTheImage)
{
    struct Case {
        const char *name;
        std::vector<const char *> serials;
        Binding binding;
        int position; // in the module input list
        const char *text;
        int writtenModule;
        int writtenInput;
    };
    // Positions traced: wireless input 32 sits at 6 + 32 = 38, and an 8-zone expansion after it
    // starts at 1 + 6 + 32 = 39, so its input 3 is at 41. An output module in row 1 adds nothing,
    // so the keypad's input 1 follows the panel's six at 7. A binding that names no listed input
    // shows "N/A" and is written back as 0, 0.
    const Case cases[] = {
        {"no module", {}, {3, 0, 0}, 0, "N/A", 0, 0},
        {"panel input 4", {}, {3, 1, 4}, 4, "00000000 ,1.05 ,Zn-4", 1, 4},
        {"wireless expansion input 32", {"3B00A1B2"}, {31, 2, 32}, 38, "3B00A1B2 ,Fir Wireless Expansion ,Zn-32", 2, 32},
        {"8-zone expansion after a wireless one", {"3B00A1B2", "34001A2B"}, {7, 3, 3}, 41,
         "34001A2B ,Elm 8-Zone Expansion ,Zn-3", 3, 3},
        {"keypad after an output module", {"94000001", "13000002"}, {0, 3, 1}, 7, "13000002 ,Keypad Cedar ,Zn-1", 3, 1},
        {"input past the list", {}, {0, 1, 9}, -1, "N/A", 0, 0},
        {"module 16 without inputs", {}, {0, 16, 1}, -1, "N/A", 0, 0},
        {"module above 16", {"3B00A1B2"}, {4, 17, 1}, -1, "N/A", 0, 0},
        {"module 255", {}, {4, 255, 255}, -1, "N/A", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigValue v = shown(imageWith(c.serials, {c.binding}));
        const QStringList list = moduleInputList(v.rows(kModules));
        EXPECT_EQ(zoneText(v, c.binding.zone), QString::fromLatin1(c.text));
        // A -1 case skips the index check, since "N/A" would be found at 0 whichever binding
        // produced it.
        if (c.position >= 0)
            EXPECT_EQ(list.indexOf(QString::fromLatin1(c.text)), c.position);
        const QByteArray again = L().encode(v).image;
        EXPECT_EQ(uint8_t(again[kZoneModuleOffset + c.binding.zone]), c.writtenModule);
        EXPECT_EQ(uint8_t(again[kZoneInputOffset + c.binding.zone]), c.writtenInput);
    }
}

TEST(OspreyModules, ModuleAboveSixteenIsLoggedNamingTheZone)
{
    // Row 4 (module 17) and row 9 (module 200) each give a note, named Zn5 and Zn10. Module 16,
    // the highest number a row exists for, gives none even though it has no inputs here.
    const QByteArray image = imageWith({"3B00A1B2"}, {{4, 17, 2}, {9, 200, 0}, {10, 16, 0}});
    const QStringList notes = unknownModuleNotes(image);
    ASSERT_EQ(notes.size(), 2) << notes.join('\n').toStdString();
    EXPECT_TRUE(notes[0].startsWith("Zn5:")) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains("module 17")) << notes[0].toStdString();
    EXPECT_TRUE(notes[1].startsWith("Zn10:")) << notes[1].toStdString();
    EXPECT_TRUE(notes[1].contains("written as no module")) << notes[1].toStdString();
    EXPECT_TRUE(unknownModuleNotes(imageWith({}, {{0, 16, 3}})).isEmpty());
}

TEST(OspreyModules, TwoZonesOnOneInputInAnImageAreBothShown)
{
    // Both zones keep module 2 input 5 on read and on write.
    const ConfigValue v = shown(imageWith({"34001A2B"}, {{2, 2, 5}, {20, 2, 5}}));
    EXPECT_EQ(zoneText(v, 2), "34001A2B ,Elm 8-Zone Expansion ,Zn-5");
    EXPECT_EQ(zoneText(v, 20), "34001A2B ,Elm 8-Zone Expansion ,Zn-5");
    const QByteArray again = L().encode(v).image;
    EXPECT_EQ(uint8_t(again[kZoneInputOffset + 2]), 5);
    EXPECT_EQ(uint8_t(again[kZoneInputOffset + 20]), 5);
    // The rule applies only when a zone's module is chosen afterwards.
    EXPECT_FALSE(assignZoneModule(v.rows(kZones), 7, zoneText(v, 2)).accepted);
}

TEST(OspreyModules, ZoneTextsAreMatchedWithoutRegardToCase)
{
    // Matching ignores letter case but needs the whole text. Zone 0's text in other case resolves
    // to module 2 (row 1) input 7, while zone 1's trailing space matches nothing, so it is written
    // as 0, 0.
    ConfigValue v = shown(imageWith({"3B00a1b2"}, {}));
    v.setCell(kZones, 0, kZoneModule, QStringLiteral("3b00A1B2 ,FIR wireless expansion ,zn-7"));
    v.setCell(kZones, 1, kZoneModule, QStringLiteral("3B00A1B2 ,Fir Wireless Expansion ,Zn-7 ")); // not the whole text
    const QByteArray image = L().encode(v).image;
    EXPECT_EQ(uint8_t(image[kZoneModuleOffset]), 2);
    EXPECT_EQ(uint8_t(image[kZoneInputOffset]), 7);
    EXPECT_EQ(uint8_t(image[kZoneModuleOffset + 1]), 0);
    EXPECT_EQ(uint8_t(image[kZoneInputOffset + 1]), 0);
}

TEST(OspreyModules, ConversionsBetweenListPositionsAndModuleInputs)
{
    // The panel and, in row 1, a module of 8 inputs: positions 1..6 are the
    // panel's, 7..14 the module's.
    QVector<TableRow> rows = L().defaults().rows(kModules);
    // Row 2 keeps no inputs, so position 15, past 6 + 8 = 14, skips module 3 and falls to row 3,
    // module 4, input 1.
    rows[0].insert(kModuleInputs, QStringLiteral("6"));
    rows[1].insert(kModuleInputs, QStringLiteral("8"));
    rows[3].insert(kModuleInputs, QStringLiteral("1"));
    struct Case {
        int position;
        int module;
        int input;
    };
    for (const Case &c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{6, 1, 6}, Case{7, 2, 1}, Case{9, 2, 3}, Case{14, 2, 8},
                          Case{15, 4, 1}}) {
        SCOPED_TRACE(c.position);
        // Each pair is checked both ways, so the two conversions must stay inverses over the whole
        // list.
        EXPECT_EQ(IndexToModuleInput(rows, c.position), (std::pair<uint8_t, uint8_t>(c.module, c.input)));
        EXPECT_EQ(ModuleInputToIndex(rows, c.module, c.input), c.position);
    }
    EXPECT_EQ(IndexToModuleInput(rows, -1), (std::pair<uint8_t, uint8_t>(0, 0))) << "a text not in the list";
    EXPECT_EQ(IndexToModuleInput(rows, 16), (std::pair<uint8_t, uint8_t>(0, 0))) << "past the list";
    EXPECT_EQ(ModuleInputToIndex(rows, 0, 5), 0);
    // 17 = 6 + 8 + 1 inputs.
    EXPECT_EQ(ModuleInputToIndex(rows, 17, 1), 15) << "no row of that number: the sum of all inputs";
    // Modules 1 and 2 give 6 + 8 = 14, and input 0 adds nothing, landing on module 2's last input.
    EXPECT_EQ(ModuleInputToIndex(rows, 3, 0), 14) << "input 0 names the entry before the module's first";
}

TEST(OspreyModules, ATypedSerialNumberKeepsTheZonesOnThatModule)
{
    // Zones 0 and 1 are on module 2 (row 1), zone 2 on the keypad (module 3) and zone 3 on panel
    // input 6.
    ConfigValue v = shown(imageWith({"34001A2B", "11000002"}, {{0, 2, 3}, {1, 2, 8}, {2, 3, 1}, {3, 1, 6}}));
    QVector<TableRow> modules = v.rows(kModules);
    QVector<TableRow> zones = v.rows(kZones);
    // The zone texts carry the serial, so both tables go in. Zones bound to row 1 must still
    // resolve to module 2 when encoded, and other zones stay as they were.
    setModuleSerial(modules, zones, 1, QStringLiteral("34FFFF01"));
    v.setRows(kModules, modules);
    v.setRows(kZones, zones);
    EXPECT_EQ(zoneText(v, 0), "34FFFF01 ,Elm 8-Zone Expansion ,Zn-3");
    EXPECT_EQ(zoneText(v, 1), "34FFFF01 ,Elm 8-Zone Expansion ,Zn-8");
    EXPECT_EQ(zoneText(v, 2), "11000002 ,Keypad Alder ,Zn-1");
    EXPECT_EQ(cellText(v, 1, kModuleHardware), "Elm 8-Zone Expansion") << "the hardware changes only with a read";

    const QByteArray image = L().encode(v).image;
    const std::pair<int, int> bindings[] = {{2, 3}, {2, 8}, {3, 1}, {1, 6}};
    for (int zone = 0; zone < 4; ++zone) {
        EXPECT_EQ(uint8_t(image[kZoneModuleOffset + zone]), bindings[zone].first) << zone;
        EXPECT_EQ(uint8_t(image[kZoneInputOffset + zone]), bindings[zone].second) << zone;
    }
    // Row 1's serial is the four bytes after the panel's.
    EXPECT_EQ(image.mid(kModuleSerialOffset + 4, 4), QByteArray::fromHex("34FFFF01"));
}

TEST(OspreyModules, AssigningAZoneToAnInputAnotherZoneUses)
{
    QVector<TableRow> zones = L().defaults().rows(kZones);
    const QString panel2 = QStringLiteral("00000000 ,V1.0 ,Zn-2");
    const QString panel3 = QStringLiteral("00000000 ,V1.0 ,Zn-3");
    // Zn5 and Zn12 hold panel inputs 2 and 3; Zn9 and Zn10 hold "N/A".
    zones[4].insert(kZoneModule, panel2); // Zn5
    zones[8].insert(kZoneModule, QStringLiteral("N/A"));
    zones[9].insert(kZoneModule, QStringLiteral("N/A"));
    zones[11].insert(kZoneModule, panel3); // Zn12

    struct Case {
        const char *name;
        int zone;
        QString text;
        bool accepted;
        QString result;
        QString message;
    };
    // A refusal keeps the zone's current text and names the first zone, in row order and the zone
    // itself included, whose text matches regardless of case. "N/A" passes only when spelled
    // exactly so: "n/a" is refused against Zn9, the first row holding "N/A". Whole-text matching
    // lets a prefix through.
    const Case cases[] = {
        {"input used on zone 5", 0, panel2, false, "Panel Zn-1", panel2 + " Input Already Used On Zn5"},
        {"the same input in another case", 20, panel2.toUpper(), false, "None",
         panel2.toUpper() + " Input Already Used On Zn5"},
        {"a zone's own input again", 11, panel3, false, panel3, panel3 + " Input Already Used On Zn12"},
        {"a free input", 0, QStringLiteral("00000000 ,V1.0 ,Zn-4"), true, "00000000 ,V1.0 ,Zn-4", ""},
        {"N/A while other zones have it", 10, QStringLiteral("N/A"), true, "N/A", ""},
        {"N/A on a zone that has it", 8, QStringLiteral("N/A"), true, "N/A", ""},
        {"n/a is not N/A and two zones hold it", 7, QStringLiteral("n/a"), false, "None", "n/a Input Already Used On Zn9"},
        {"a prefix of a used entry", 0, QStringLiteral("00000000 ,V1.0 ,Zn-"), true, "00000000 ,V1.0 ,Zn-", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ZoneAssignment a = assignZoneModule(zones, c.zone, c.text);
        EXPECT_EQ(a.accepted, c.accepted);
        EXPECT_EQ(a.text, c.result);
        EXPECT_EQ(a.message, c.message);
    }
}
