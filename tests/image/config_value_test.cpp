// A configuration value as a layout keeps it (by descriptor index) and as
// callers build it (by key): the two read and compare alike, copies stay
// apart, and keys the layout does not know are kept for its checks.
#include "LarkLayout.h"

#include <gtest/gtest.h>

using namespace aviary;

namespace {

// Every test in this file runs against the Lark layout.
const Layout &L() { return larkLayout(); }

} // namespace

TEST(ConfigValue, ByKeyAndByIndexAreTheSamePlaces)
{
    ConfigValue v = L().defaults();
    const int account = L().fieldIndex("accountNumber");
    const int inputs = L().tableIndex("inputs");
    const int alarmCode = L().columnIndex(inputs, "alarmCode");
    ASSERT_GE(account, 0);
    ASSERT_GE(alarmCode, 0);
    // field() by key hands back the address of the descriptor inside fields(), not a separate
    // object.
    EXPECT_EQ(&L().fields()[account], L().field("accountNumber"));

    v.setField("accountNumber", QStringLiteral("12AB"));
    // The cell is written by indices and read back by key below, showing that both reach the same
    // cell.
    v.setCellAt(inputs, 2, alarmCode, QStringLiteral("00000ABCD"));
    EXPECT_EQ(*v.fieldAt(account), FieldValue(QStringLiteral("12AB")));
    EXPECT_EQ(v.cell("inputs", 2, "alarmCode"), std::optional<FieldValue>(QStringLiteral("00000ABCD")));
    EXPECT_EQ(v.rowCount("inputs"), lark::kInputRows);
    // Rows run from 0 to kInputRows - 1, so a row index of kInputRows has no cell and gives null.
    EXPECT_EQ(v.cellAt(inputs, lark::kInputRows, alarmCode), nullptr) << "past the last row";
}

TEST(ConfigValue, ValuesBuiltByKeyEqualTheLayoutsOwn)
{
    // Starting from nothing and setting each descriptor's default by key must give a value equal
    // to the layout's defaults.
    ConfigValue byKey;
    for (const FieldDescriptor &f : L().fields())
        byKey.setField(f.key, f.defaultValue);
    for (const TableDescriptor &t : L().tables())
        byKey.setRows(t.key, t.defaultRows);
    EXPECT_EQ(byKey, L().defaults());
    EXPECT_EQ(L().bound(byKey), L().defaults());

    ConfigValue noEvents = L().defaults();
    // Emptying the table in both values makes them equal again, so a table compares by its rows,
    // whichever way the value was built.
    noEvents.setRows("statusEvents", {});
    ConfigValue sparse = byKey;
    sparse.setRows("statusEvents", {});
    EXPECT_EQ(sparse, noEvents) << "a table of no rows is a table";
    EXPECT_NE(sparse, byKey);
    ConfigValue oneMore = noEvents;
    // Setting row 1 of an empty table puts an empty row 0 before it, as the expected rows show.
    oneMore.setCell("statusEvents", 1, "code", QStringLiteral("000000000"));
    EXPECT_EQ(oneMore.rows("statusEvents"), (QVector<TableRow>{{}, {{"code", QStringLiteral("000000000")}}}))
        << "a cell beyond the rows adds rows with nothing set";
}

TEST(ConfigValue, CopiesStayApart)
{
    const ConfigValue defaults = L().defaults();
    ConfigValue a = defaults;
    ConfigValue b = a;
    // These writes to b, one to an unknown field and one to an unknown column, must not show
    // through a, and a's own write must not reach b.
    b.setField("accountNumber", QStringLiteral("FFFF"));
    b.setField("colour", QStringLiteral("red"));
    b.setCell("inputs", 0, "shade", QStringLiteral("dark"));
    a.setCell("inputs", 1, "alarm", true);
    EXPECT_EQ(a.text("accountNumber"), "0000");
    EXPECT_FALSE(a.hasField("colour"));
    EXPECT_EQ(a.cell("inputs", 0, "shade"), std::nullopt);
    EXPECT_EQ(b.cell("inputs", 1, "alarm"), std::optional<FieldValue>(false));
    EXPECT_EQ(b.cell("inputs", 0, "shade"), std::optional<FieldValue>(QStringLiteral("dark")));
    EXPECT_EQ(b.cell("inputs", 0, "alarmCode"), defaults.cell("inputs", 0, "alarmCode"))
        << "a new column keeps the cells of the others";
    EXPECT_EQ(L().defaults(), defaults) << "the layout's defaults are not changed through a copy";

    // A value with no layout behind it copies apart the same way.
    ConfigValue free;
    free.setField("x", 1);
    ConfigValue other = free;
    free.setField("y", 2);
    other.setField("z", 3);
    EXPECT_FALSE(other.hasField("y"));
    EXPECT_FALSE(free.hasField("z"));
    EXPECT_EQ(free.index("x"), 1);
}

TEST(ConfigValue, UnknownKeysAreKeptAndNamedInKeyOrder)
{
    ConfigValue v = L().defaults();
    v.setField("zebra", 1);
    v.setField("accountNumber", QStringLiteral("XYZ"));
    v.setField("apple", 2);
    v.setCell("inputs", 1, "colour", QStringLiteral("red"));
    v.setCell("inputs", 0, "restoreCode", QStringLiteral("12345678901"));
    v.setCell("ghosts", 0, "name", QStringLiteral("Boo"));

    QStringList keys;
    for (const FieldError &error : L().validate(v))
        keys << error.key;
    // Errors for plain fields come first, ordered by key, then the unknown table, then cells by
    // row. accountNumber is listed because "XYZ" is refused for that field.
    EXPECT_EQ(keys, (QStringList{"accountNumber", "apple", "zebra", "ghosts", "inputs[0].restoreCode",
                                 "inputs[1].colour"}));
    EXPECT_EQ(v.index("zebra"), 1) << "kept beside the layout's own keys";

    ConfigValue extra = L().defaults();
    extra.setField("zebra", 1);
    // An unknown field leaves the encoded image byte for byte as the defaults give it.
    EXPECT_EQ(L().encode(extra).image, L().encode(L().defaults()).image) << "the image knows only the layout's keys";
}
