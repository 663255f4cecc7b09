/*
 * Checks ConfigJson's conversion between a Lark configuration value and JSON text. A value goes
 * out through toJson and comes back through fromJson unchanged, with no errors. fromJson also
 * takes looser forms a person might type, fills missing fields and rows from the layout defaults,
 * and reports one error per bad member. Written scalars must match QJsonDocument's compact output
 * byte for byte. fromJson must agree with fromJsonDocument on both the value and the error texts,
 * for toJson's own output and for any other text.
 */
#include "ConfigJson.h"
#include "LarkLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace aviary;

TEST(ConfigJson, ValuesSurviveTheirJson)
{
    const Layout &L = larkLayout();
    ConfigValue v = L.defaults();
    // An index of -1 means no item is chosen, and it is written as JSON null, as the first check
    // below shows.
    v.setField("dataProtocol", -1);
    // Choice fields are written as their item text, so index 4 comes out as "Communication
    // Trouble".
    v.setField("pgm2Function", 4);
    v.setField("toNext", true);
    // A quote, a backslash and a slash make the writer escape, and the reader unescape, inside a
    // string.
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
    // The whole value is compared, not single fields, so any field the round loses or changes
    // fails here.
    EXPECT_EQ(ConfigJson::fromJson(L, json, &errors), v);
    EXPECT_TRUE(errors.isEmpty());
}

TEST(ConfigJson, InputFormsAndDefaults)
{
    const Layout &L = larkLayout();
    QVector<FieldError> errors;
    // Each member uses another form: an item named in lower case, an item given as its index, null
    // for no item, a number for a text box, and a table of two rows where the first object sets
    // nothing.
    const ConfigValue v = ConfigJson::fromJson(
        L, R"({"dataProtocol": "rrk1", "pgm1Function": 2, "transportProtocol": null, "pingTime": 30,
              "inputs": [{}, {"restore": true}]})", &errors);
    // The streamed message is built only when the assertion fails, that is when errors is
    // non-empty, so errors[0] is then in range.
    ASSERT_TRUE(errors.isEmpty()) << errors[0].text().toStdString();
    EXPECT_EQ(v.index("dataProtocol"), 2);
    EXPECT_EQ(v.index("pgm1Function"), 2);
    EXPECT_EQ(v.index("transportProtocol"), -1);
    EXPECT_EQ(v.text("pingTime"), "30");
    EXPECT_EQ(v.text("accountNumber"), "0000") << "missing fields take the form defaults";
    EXPECT_EQ(v.cell("inputs", 1, "restore"), std::optional<FieldValue>(true));
    // Row 1 keeps its default name and the table still has four rows, so given rows are laid over
    // the default rows rather than put in their place.
    EXPECT_EQ(v.cell("inputs", 1, "name"), std::optional<FieldValue>(QStringLiteral("Input 2")));
    EXPECT_EQ(v.rows("inputs").size(), 4);

    // Not whole, negative or of the wrong kind.
    for (const char *bad : {R"({"pingTime": 2.5})", R"({"pingTime": -1})", R"({"inputs": [{"id": "one"}]})",
                            R"({"inputs": {}})", R"({"inputs": [7]})", R"({"dhcp": null})"}) {
        // Each bad text must give exactly one error: a fraction, a negative, text in a number
        // column, an object or a number where a table or row belongs, and null for a check box,
        // which, unlike a choice, has no "none".
        errors.clear();
        ConfigJson::fromJson(L, bad, &errors);
        EXPECT_EQ(errors.size(), 1) << bad;
    }
}

TEST(ConfigJson, ScalarsAreWrittenAsQtsWriterWritesThem)
{
    // The JSON text keeps its bytes: a text, a number or null reads exactly
    // as QJsonDocument would write it.
    const auto qtText = [](const QJsonValue &v) {
        // QJsonDocument writes only arrays and objects, so the scalar goes into a one-element
        // array and the brackets are cut off: 7 gives "[7]" and then "7".
        const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    // Empty text, escapes, control characters, DEL, non-ASCII letters, a character outside the
    // basic plane and a lone surrogate, each of which toJson must render exactly as Qt does.
    QStringList texts = {QString(), QStringLiteral("a\"b"), QStringLiteral("back\\slash"), QStringLiteral("tab\there"),
                         QStringLiteral("new\nline\r"), QString(QChar(0x7F)), QString(QChar(0x01)),
                         QStringLiteral("Lietuvių"), QString::fromUtf8("€ \xF0\x9F\x90\xA6"), QString(QChar(0xD800))};
    // Every printable ASCII character, placed between two letters so it sits inside the text.
    for (char16_t c = 0x20; c < 0x7F; ++c)
        texts << QStringLiteral("x") + QChar(c) + QStringLiteral("y");
    const Layout &L = larkLayout();
    for (const QString &text : texts) {
        ConfigValue v = L.defaults();
        v.setField("dataPassword", text);
        // toJson puts one space after the colon and ends each member with a comma and a line
        // break, so the expected bytes are built in that form.
        EXPECT_TRUE(ConfigJson::toJson(L, v).contains("\"dataPassword\": " + qtText(text) + ",\n")) << text.toStdString();
    }
    // The smallest int is written as an expression because 2147483648 as a literal does not fit in
    // int.
    for (int number : {0, 7, -1, -2147483647 - 1, 2147483647}) {
        ConfigValue v = L.defaults();
        v.setCell("inputs", 0, "id", number);
        // For 0, 7 and 2147483647 this gives items 3, 5 and 5, and the negatives give -1.
        v.setField("dataProtocol", number >= 0 ? 3 + number % 5 : -1); // beyond the list, or none
        const QByteArray json = ConfigJson::toJson(L, v);
        EXPECT_TRUE(json.contains("{\"id\": " + qtText(number) + ",")) << number;
        // The expected text comes from toJsonValue itself, so this checks only that the written
        // bytes are Qt's rendering of that value, whatever an index beyond the list becomes.
        EXPECT_TRUE(json.contains("\"dataProtocol\": " + qtText(ConfigJson::toJsonValue(*L.field("dataProtocol"),
                                                                                         v.field("dataProtocol").value()))
                                  + ",\n"))
            << number;
    }
}

TEST(ConfigJson, EveryTextReadsAsQJsonDocumentReadsIt)
{
    // JSON as toJson writes it is read in one pass; anything else goes
    // through QJsonDocument. Either way the value and the errors are the same.
    const Layout &L = larkLayout();
    // This text is written by toJson, so it takes the one-pass path. The hand-made texts below
    // cover duplicate keys, escapes, exponents, leading zeros, fractions, unknown keys and items,
    // wrong kinds, a raw control byte, trailing text, an unclosed object, an array root and empty
    // input.
    ConfigValue busy = L.defaults();
    busy.setField("dataPassword", QStringLiteral("q\"\\/\t"));
    busy.setField("dataProtocol", -1);
    busy.setCell("inputs", 3, "alarm", true);
    const QByteArray written = ConfigJson::toJson(L, busy);
    const QByteArray texts[] = {
        written,
        R"({"model": "lark", "pingTime": 30, "testTime": "-7", "inputs": [{}, {"restore": true}], "dhcp": false})",
        R"( { "pingTime" :"12" , "statusEvents":[ {"code":"ABC"} ] } )",
        R"({"pingTime": "1", "pingTime": "2"})",             // a key twice: the last
        R"({"inputs": [{"alarm": true, "alarm": false}]})",  // a cell twice
        R"({"dataPassword": "\u0041\u00e9", "pingTime": 1e1})",
        R"({"pingTime": 01})",
        R"({"pingTime": -0, "toNext": true})",
        R"({"pingTime": 1234567890})",
        R"({"pingTime": 3.5})",
        R"({"model": "plover"})",
        R"({"colour": 1, "dataProtocol": "RRK1", "pgm1Function": "nothing"})",
        R"({"inputs": [1, [], {"colour": 2}], "statusEvents": {}})",
        R"({"inputs": [{}, {}, {}, {}, {}]})",
        R"({"dhcp": [true]})",
        R"({"dataPassword": "ab)" "\x01" R"(c"})",
        R"({"dataPassword": "caf)" "\xC3\xA9" R"("})",
        R"({"pingTime": "5"} x)",
        R"({"pingTime": "5")",
        R"([])",
        "",
    };
    for (const QByteArray &text : texts) {
        QVector<FieldError> errors;
        QVector<FieldError> documentErrors;
        const ConfigValue value = ConfigJson::fromJson(L, text, &errors);
        const ConfigValue document = ConfigJson::fromJsonDocument(L, text, &documentErrors);
        QStringList got;
        QStringList want;
        // Errors are compared as their texts and in order, so both readers must report the same
        // problems in the same sequence.
        for (const FieldError &e : errors)
            got << e.text();
        for (const FieldError &e : documentErrors)
            want << e.text();
        EXPECT_EQ(got, want) << text.toStdString();
        EXPECT_EQ(value, document) << text.toStdString();
    }
    QVector<FieldError> errors;
    // The busy value must also come back exactly from its own text.
    EXPECT_EQ(ConfigJson::fromJson(L, written, &errors), busy);
    EXPECT_TRUE(errors.isEmpty());
}
