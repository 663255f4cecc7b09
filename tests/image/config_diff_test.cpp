/*
 * Checks configDifferences and imageDifferences on the Lark layout. Two configuration values, or
 * two encoded images, are compared field by field and cell by cell, giving one ConfigDifference
 * per stored setting that differs, with its key, caption, control, table, row and both values.
 * changedLark() is the shared input: the layout defaults with one field and one table cell set.
 * The tests also cover how values are turned into display text and how rows are written as JSON.
 */
#include "ConfigDiff.h"
#include "LarkLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace aviary;

namespace {

// The defaults with one field and one table cell changed.
ConfigValue changedLark()
{
    ConfigValue v = larkLayout().defaults();
    v.setField("accountNumber", QStringLiteral("12EF"));
    v.setCell("inputs", 2, "alarmCode", QStringLiteral("00000ABCD"));
    return v;
}

} // namespace

TEST(ConfigDiff, OneFieldAndOneCellGiveExactlyTwoNamedRows)
{
    const Layout &L = larkLayout();
    const ConfigValue a = L.defaults();
    const ConfigValue b = changedLark();
    // The field row comes before the cell row. A cell key joins table, zero-based row and column
    // as inputs[2].alarmCode, while where() counts rows from one, so row 2 reads as row 3.
    const QVector<ConfigDifference> rows = configDifferences(L, a, b);
    ASSERT_EQ(rows.size(), 2);

    EXPECT_EQ(rows[0].key, "accountNumber");
    EXPECT_EQ(rows[0].caption, "Account Number");
    EXPECT_EQ(rows[0].control, "Edit2");
    EXPECT_TRUE(rows[0].table.isEmpty());
    EXPECT_EQ(rows[0].a, QJsonValue(a.text("accountNumber")));
    EXPECT_EQ(rows[0].b, QJsonValue("12EF"));

    EXPECT_EQ(rows[1].key, "inputs[2].alarmCode");
    EXPECT_EQ(rows[1].table, "inputs");
    EXPECT_EQ(rows[1].row, 2);
    EXPECT_EQ(rows[1].caption, "Alarm Code");
    EXPECT_EQ(rows[1].where(), "inputs row 3: Alarm Code");
    // std::get throws if the default cell does not hold a QString.
    EXPECT_EQ(rows[1].a, QJsonValue(std::get<QString>(a.cell("inputs", 2, "alarmCode").value())));
    EXPECT_EQ(rows[1].b, QJsonValue("00000ABCD"));

    // Swapping the sides swaps the values, nothing else.
    const QVector<ConfigDifference> back = configDifferences(L, b, a);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].a, rows[0].b);
    EXPECT_EQ(back[1].b, rows[1].a);
}

TEST(ConfigDiff, ValuesThatStoreTheSameImageAreEqual)
{
    const Layout &L = larkLayout();
    const ConfigValue b = changedLark();
    EXPECT_TRUE(configDifferences(L, b, b).isEmpty());
    // What a value lacks is the form default.
    ConfigValue sparse;
    sparse.setField("accountNumber", QStringLiteral("12EF"));
    sparse.setCell("inputs", 2, "alarmCode", QStringLiteral("00000ABCD"));
    EXPECT_TRUE(configDifferences(L, sparse, b).isEmpty());
    // Columns that are shown but not stored never differ.
    ConfigValue renamed = b;
    renamed.setCell("inputs", 0, "name", QStringLiteral("Front door"));
    EXPECT_TRUE(configDifferences(L, renamed, b).isEmpty());
    // Images compare as the window shows them.
    const QByteArray image = L.encode(b).image;
    EXPECT_TRUE(imageDifferences(L, image, L.encode(sparse).image).isEmpty());
    EXPECT_EQ(imageDifferences(L, L.encode(L.defaults()).image, image).size(), 2);
}

TEST(ConfigDiff, ValuesReadAsTheWindowShowsThem)
{
    const Layout &L = larkLayout();
    ConfigValue b = L.defaults();
    b.setField("dataProtocol", -1);
    b.setField("pgm2Function", 4);
    b.setField("pgm1Invert", true);
    b.setField("remoteIp1Octet2", QStringLiteral("17"));
    // The expected list follows layout order, not the order in which the fields were set. It shows
    // -1 as "(none)", choice 4 as its label, booleans as checked or unchecked, and an octet as its
    // text.
    const QVector<ConfigDifference> rows = configDifferences(L, L.defaults(), b);
    QStringList seen;
    for (const ConfigDifference &d : rows)
        seen << QStringLiteral("%1=%2>%3").arg(d.where(), ConfigDifference::valueText(d.a),
                                               ConfigDifference::valueText(d.b));
    EXPECT_EQ(seen, QStringList({"TCP data protocol=NRV 01>(none)", "Remote IP 1 [2]=0>17",
                                 "PGM2=Disable>Communication Trouble", "PGM1 invert=unchecked>checked"}));
    EXPECT_EQ(ConfigDifference::valueText(QJsonValue(QString())), "(empty)");
}

TEST(ConfigDiff, JsonListsEveryRow)
{
    const Layout &L = larkLayout();
    // differencesJson returns bytes that are parsed back here. A plain field row has no table key
    // at all rather than an empty one, and row keeps its zero-based index.
    const QJsonObject root =
        QJsonDocument::fromJson(differencesJson(L, configDifferences(L, L.defaults(), changedLark()))).object();
    EXPECT_EQ(root["model"].toString(), "lark");
    const QJsonArray list = root["differences"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject()["key"].toString(), "accountNumber");
    EXPECT_FALSE(list[0].toObject().contains("table"));
    EXPECT_EQ(list[1].toObject()["table"].toString(), "inputs");
    EXPECT_EQ(list[1].toObject()["row"].toInt(), 2);
    EXPECT_EQ(list[1].toObject()["b"].toString(), "00000ABCD");
}
