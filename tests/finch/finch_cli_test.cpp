// aviary-cli with the Finch: the default configuration built at build time,
// JSON to file and back with an unknown panel code, and a read from the
// simulated Finch. Its write runs on the write thread and is not offered here.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "ConfigFile.h"
#include "DevsimProcess.h"
#include "FinchLayout.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace aviary;

namespace {

class FinchCli : public CliTestDir
{
protected:
    static ConfigValue shown(const QByteArray &file, FilePurpose purpose = FilePurpose::Open)
    {
        const auto decoded = ConfigFile::decode(Model::Finch, file, key(Model::Finch), purpose);
        EXPECT_TRUE(decoded.ok()) << ConfigFile::describe(decoded.check).toStdString();
        return finchLayout().decode(decoded.image);
    }
    QString encodedFile(const char *name, const QByteArray &json)
    {
        const QString file = path(name);
        const CliRun run = runCli({"encode", "--model", "finch", "-", "-o", file}, json);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return file;
    }
};

} // namespace

TEST_F(FinchCli, DefaultConfigurationPassesTheDefaultFileCheck)
{
    const QByteArray staged = read(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Finch_Default.ncfg"));
    ASSERT_EQ(staged.size(), 8192);
    const ConfigValue start = shown(staged, FilePurpose::Default);
    EXPECT_EQ(start.text("pulseTime"), "0");
    EXPECT_EQ(start.field("panelType"), std::optional<FieldValue>(0x01));
    EXPECT_EQ(start.text("customMacByte1"), QString());

    const CliRun made = runCli({"defaults", "--model", "finch", "-o", path("d.ncfg")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(read(path("d.ncfg")), staged);

    // The JSON of the defaults encodes to the same file.
    const CliRun json = runCli({"defaults", "--model", "finch", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object()["panelType"].toString(), "INTERFACE  Robin,Thrush,Swift");
    EXPECT_EQ(read(encodedFile("fromjson.ncfg", json.out)), staged);
}

TEST_F(FinchCli, AnUnknownPanelCodeTravelsThroughJson)
{
    const QString file = encodedFile("panel.ncfg", R"({"model": "finch", "pulseTime": "3", "panelType": 90,
                                                       "inputs": [{}, {"type": "EOL"}]})");
    const ConfigValue v = shown(read(file));
    EXPECT_EQ(v.field("panelType"), std::optional<FieldValue>(0x5A));
    EXPECT_EQ(v.cell("inputs", 1, "type"), std::optional<FieldValue>(QStringLiteral("EOL")));

    const CliRun json = runCli({"decode", "--model", "finch", file});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(json.out).object()["panelType"].toInt(), 0x5A);
    EXPECT_EQ(read(encodedFile("again.ncfg", json.out)), read(file));
}

TEST_F(FinchCli, TheSimulatedFinchStartsFromTheDefaultFile)
{
    // The simulator opens DefaultConfig/Finch_Default.ncfg by its trailing
    // checksum, as the window does; a file it refused would leave it blank.
    DevsimProcess device({"--model", "finch"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    const CliRun got = runCli({"read", "--model", "finch", "--port", device.port(), "-o", path("read.ncfg")});
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString() << device.log().toStdString();
    EXPECT_EQ(shown(read(path("read.ncfg"))),
              shown(read(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Finch_Default.ncfg")), FilePurpose::Default));
}

TEST_F(FinchCli, ReadsTheSimulatedFinch)
{
    const QString start = encodedFile("start.ncfg", R"({"pulseTime": "12", "panelType": "PARADOX DIGIPLEX NE96, EVO96",
                                                        "useCustomMac": true, "customMacByte6": "5F"})");
    DevsimProcess device({"--model", "finch", "--config", start});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    const CliRun got = runCli({"read", "--model", "finch", "--port", device.port(), "-o", path("read.ncfg")});
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
    EXPECT_TRUE(got.err.contains("Configuration was received"));
    const ConfigValue v = shown(read(path("read.ncfg")));
    EXPECT_EQ(v, shown(read(start)));
    EXPECT_EQ(v.field("panelType"), std::optional<FieldValue>(0x26));
    EXPECT_EQ(v.text("customMacByte6"), "5F");
}

TEST_F(FinchCli, WritesTheSimulatedFinchInOneSealedFrame)
{
    const QString start = encodedFile("start.ncfg", R"({"pulseTime": "12", "panelType": 90, "testTime": "65535",
                                                        "useCustomMac": true, "customMacByte1": "A0"})");
    const QString dump = path("device.ncfg");
    {
        DevsimProcess device({"--model", "finch", "--blank", "--dump-config", dump});
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        const CliRun write = runCli({"write", "--model", "finch", "--port", device.port(), start});
        ASSERT_EQ(write.exitCode, 0) << write.err.toStdString() << device.log().toStdString();
        EXPECT_TRUE(write.err.contains("Configuration was sent"));
    } // the simulator dumps what it holds as it ends
    EXPECT_EQ(shown(read(dump)), shown(read(start)));

    DevsimProcess refusing({"--model", "finch", "--write-error-part", "1"});
    ASSERT_FALSE(refusing.port().isEmpty()) << refusing.log().toStdString();
    const CliRun refused = runCli({"write", "--model", "finch", "--port", refusing.port(), start});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Write ERROR")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("Write Error")) << refused.err.toStdString();
}

// What the JSON leaves out is what the default file holds: `{}` and any
// JSON without "pulseTime" are accepted, and a refusal names only the
// fields that are wrong.
TEST_F(FinchCli, EncodeTakesWhatTheJsonLeavesOutFromTheDefaultFile)
{
    const QByteArray staged = read(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Finch_Default.ncfg"));
    EXPECT_EQ(read(encodedFile("empty.ncfg", "{}")), staged);
    const ConfigValue edited = shown(read(encodedFile("edited.ncfg", R"({"accountNumber": "12AB", "dhcp": true})")));
    EXPECT_EQ(edited.text("accountNumber"), "12AB");
    EXPECT_EQ(edited.text("pulseTime"), "0");
    // Switching the custom MAC on: the bytes the JSON leaves out are 00.
    const ConfigValue mac = shown(read(encodedFile("mac.ncfg", R"({"useCustomMac": true, "customMacByte6": "5F"})")));
    EXPECT_EQ(mac.text("customMacByte1"), "00");
    EXPECT_EQ(mac.text("customMacByte6"), "5F");

    const CliRun bad = runCli({"encode", "--model", "finch", "-", "-o", path("bad.ncfg")}, R"({"accountNumber": "12ab"})");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("accountNumber")) << bad.err.toStdString();
    EXPECT_FALSE(bad.err.contains("pulseTime")) << bad.err.toStdString();
    // An empty pulse time given on purpose is still refused.
    const CliRun empty = runCli({"encode", "--model", "finch", "-", "-o", path("bad.ncfg")}, R"({"pulseTime": ""})");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains("pulseTime")) << empty.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("bad.ncfg")));
}
