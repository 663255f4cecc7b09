#include "ConfigJson.h"
#include "LarkLayout.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace aviary;

TEST(ConfigJson, ValuesSurviveTheirJson)
{
    const Layout &L = larkLayout();
    ConfigValue v = L.defaults();
    v.setField("dataProtocol", -1);
    v.setField("pgm2Function", 4);
    v.setField("toNext", true);
    v.setField("dataPassword", QStringLiteral("a\"b\\c/"));
    v.setCell("inputs", 3, "alarm", true);
    v.setCell("statusEvents", 2, "code", QStringLiteral("ABCDEF012"));

    const QByteArray json = ConfigJson::toJson(L, v);
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    EXPECT_TRUE(root["dataProtocol"].isNull());
    EXPECT_EQ(root["pgm2Function"].toString(), "Communication Trouble");
    EXPECT_EQ(root["model"].toString(), "lark");
    // Keys come in layout order, so a reader sees the image table's order.
    EXPECT_LT(json.indexOf("\"useInternalAccount\""), json.indexOf("\"dhcp\""));

    QVector<FieldError> errors;
    EXPECT_EQ(ConfigJson::fromJson(L, json, &errors), v);
    EXPECT_TRUE(errors.isEmpty());
}

TEST(ConfigJson, InputFormsAndDefaults)
{
    const Layout &L = larkLayout();
    QVector<FieldError> errors;
    const ConfigValue v = ConfigJson::fromJson(
        L, R"({"dataProtocol": "rrk1", "pgm1Function": 2, "transportProtocol": null, "pingTime": 30,
              "inputs": [{}, {"restore": true}]})", &errors);
    ASSERT_TRUE(errors.isEmpty()) << errors[0].text().toStdString();
    EXPECT_EQ(v.index("dataProtocol"), 2);
    EXPECT_EQ(v.index("pgm1Function"), 2);
    EXPECT_EQ(v.index("transportProtocol"), -1);
    EXPECT_EQ(v.text("pingTime"), "30");
    EXPECT_EQ(v.text("accountNumber"), "0000") << "missing fields take the form defaults";
    EXPECT_EQ(v.cell("inputs", 1, "restore"), std::optional<FieldValue>(true));
    EXPECT_EQ(v.cell("inputs", 1, "name"), std::optional<FieldValue>(QStringLiteral("Input 2")));
    EXPECT_EQ(v.rows("inputs").size(), 4);

    // Not whole, negative or of the wrong kind.
    for (const char *bad : {R"({"pingTime": 2.5})", R"({"pingTime": -1})", R"({"inputs": [{"id": "one"}]})",
                            R"({"inputs": {}})", R"({"inputs": [7]})", R"({"dhcp": null})"}) {
        errors.clear();
        ConfigJson::fromJson(L, bad, &errors);
        EXPECT_EQ(errors.size(), 1) << bad;
    }
}
