// aviary-cli with the Plover: the default configuration, JSON to file and
// back, and read and write against the simulated Plover.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "ConfigFile.h"
#include "ConfigJson.h"
#include "DevsimProcess.h"
#include "PloverLayout.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace aviary;

namespace {

// A configuration as JSON: some fields, and numbers for some users (by row).
QByteArray configJson(const QJsonObject &fields, const std::map<int, QString> &userTels)
{
    // The given fields are copied first, and then "model" is set, which replaces any model value
    // in fields.
    QJsonObject root = fields;
    root["model"] = "plover";
    QJsonArray users;
    // The users array has one object per row, up to the highest row given. Rows in between are
    // empty objects. For example, {{7, tel}} gives 8 entries: rows 0 to 6 are empty, and row 7 has
    // tel and active.
    const int last = userTels.empty() ? -1 : userTels.rbegin()->first;
    for (int row = 0; row <= last; ++row)
        users.append(userTels.count(row) ? QJsonObject{{"tel", userTels.at(row)}, {"active", true}} : QJsonObject{});
    root["users"] = users;
    return QJsonDocument(root).toJson();
}

class PloverCli : public CliTestDir
{
protected:
    // Decodes a file with the Plover key, expects the check to pass, and turns the image into
    // field values through the layout. After a failed check the test goes on with whatever image
    // was decoded.
    static ConfigValue shown(const QByteArray &file)
    {
        const auto decoded = ConfigFile::decode(Model::Plover, file, key(Model::Plover));
        EXPECT_TRUE(decoded.ok()) << ConfigFile::describe(decoded.check).toStdString();
        return ploverLayout().decode(decoded.image);
    }
    // Sends the JSON to encode on stdin ("-") and writes the output to the named file. The path is
    // returned even when encoding fails, so the test's later checks report the failure.
    QString encodedFile(const char *name, const QByteArray &json)
    {
        const QString file = path(name);
        const CliRun run = runCli({"encode", "--model", "plover", "-", "-o", file}, json);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return file;
    }
    static std::optional<FieldValue> userTel(const ConfigValue &v, int row) { return v.cell("users", row, "tel"); }
};

} // namespace

TEST_F(PloverCli, DefaultConfigurationIsTheFormDefaults)
{
    // The default file beside the binary must be exactly one image long and decode to the layout's
    // defaults.
    const QByteArray staged = read(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Plover_Default.ncfg"));
    ASSERT_EQ(staged.size(), plover::kImageSize);
    EXPECT_EQ(shown(staged), ploverLayout().defaults());

    // The defaults command must produce the same bytes as that file.
    const CliRun made = runCli({"defaults", "--model", "plover", "-o", path("d.ncfg")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(read(path("d.ncfg")), staged);

    // decode prints JSON on stdout. The default configuration lists all kUserRows users and starts
    // its first zone with type "NO".
    const CliRun json = runCli({"decode", "--model", "plover", path("d.ncfg")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(root["model"].toString(), "plover");
    EXPECT_TRUE(root["outputSwitchMode"].isNull()) << "no switch mode is selected at first";
    EXPECT_EQ(root["users"].toArray().size(), plover::kUserRows);
    EXPECT_EQ(root["zones"].toArray().at(0).toObject()["type"].toString(), "NO");
}

TEST_F(PloverCli, EncodeAndDecodeCarryEveryUser)
{
    std::map<int, QString> tels;
    // The number is padded to 13 digits and follows "3706", which gives 17 digits. For example,
    // row 1 gives 37060000000007919. Multiplying by 7919 makes every row's number different.
    for (int row = 0; row < plover::kUserRows; ++row)
        tels[row] = QStringLiteral("3706%1").arg(row * 7919, 13, 10, QLatin1Char('0')); // 17 digits
    const QString file = encodedFile("users.ncfg", configJson({{"outputSwitchMode", "Level mode"},
                                                               {"remoteControlPassword", "q1w2e3"}}, tels));
    const ConfigValue v = shown(read(file));
    for (int row = 0; row < plover::kUserRows; ++row)
        ASSERT_EQ(userTel(v, row), std::optional<FieldValue>(tels[row])) << row;
    // The text "Level mode" in the JSON is stored as the kLevelMode index.
    EXPECT_EQ(v.index("outputSwitchMode"), plover::kLevelMode);

    // Decoding and then encoding again must give the same bytes, so the JSON carries everything
    // the image holds.
    const CliRun json = runCli({"decode", "--model", "plover", file});
    ASSERT_EQ(json.exitCode, 0);
    const CliRun again = runCli({"encode", "--model", "plover", "-", "-o", path("again.ncfg")}, json.out);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(read(path("again.ncfg")), read(file));
}

TEST_F(PloverCli, EncodeRefusesWhatTheImageCannotStore)
{
    // Each case must be refused. The 20-digit tel is longer than the 17 digits accepted elsewhere,
    // and the 7-character password is longer than the 6 accepted.
    const struct {
        QByteArray json;
        const char *key;
    } cases[] = {
        {configJson({}, {{7, "12345678901234567890"}}), "users[7].tel"},
        {configJson({{"outputPulseTime", "70000"}}, {}), "outputPulseTime"},
        {configJson({{"remoteControlPassword", "1234567"}}, {}), "remoteControlPassword"},
    };
    for (const auto &c : cases) {
        const CliRun run = runCli({"encode", "--model", "plover", "-", "-o", path("bad.ncfg")}, c.json);
        // The command exits with 1, the error names the field's path, and no output file is
        // created.
        EXPECT_EQ(run.exitCode, 1) << c.key;
        EXPECT_TRUE(run.err.contains(c.key)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("bad.ncfg")));
    }
}

TEST_F(PloverCli, ReadEditWriteAndTheDeviceHoldsIt)
{
    const QString start = encodedFile("start.ncfg", configJson({{"tel1", "37061111111"}}, {{0, "37060000001"}}));
    const QString dump = path("device.ncfg");
    // Once the CLI write has finished, the file passed with --dump-config holds the configuration
    // the simulator stored.
    DevsimProcess device({"--model", "plover", "--config", start, "--dump-config", dump});
    // An empty port means the simulator did not start. Its log is printed.
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    // The read writes what the device sends, which must equal the starting configuration.
    const CliRun got = runCli({"read", "--model", "plover", "--port", device.port(), "-o", path("read.ncfg")});
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
    EXPECT_TRUE(got.err.contains("Configuration was received"));
    const ConfigValue before = shown(read(path("read.ncfg")));
    EXPECT_EQ(before, shown(read(start)));

    // Edit a user number and the password through JSON, then write.
    const CliRun json = runCli({"decode", "--model", "plover", path("read.ncfg")});
    ASSERT_EQ(json.exitCode, 0);
    // Row 137 gets a 17-digit number, and the password is replaced.
    QJsonObject root = QJsonDocument::fromJson(json.out).object();
    root["remoteControlPassword"] = "Zx9Yw8";
    QJsonArray users = root["users"].toArray();
    QJsonObject user = users[137].toObject();
    user["tel"] = "12345678901234567";
    users[137] = user;
    root["users"] = users;
    const QString edited = encodedFile("edited.ncfg", QJsonDocument(root).toJson());

    QElapsedTimer clock;
    clock.start();
    const CliRun sent = runCli({"write", "--model", "plover", "--port", device.port(), edited});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString() << device.log().toStdString();
    EXPECT_TRUE(sent.err.contains("Configuration was sent"));
    // The write must take at least 1000 ms. The waits named in the message add up to 1100 ms.
    EXPECT_GE(clock.elapsed(), 1000) << "the 50, 800, 50 and 200 ms waits of the two-part write";

    // The dump holds both edits, and fields left alone, row 0 and tel1, are kept.
    const ConfigValue stored = shown(read(dump));
    EXPECT_EQ(stored.text("remoteControlPassword"), "Zx9Yw8");
    EXPECT_EQ(userTel(stored, 137), std::optional<FieldValue>(QStringLiteral("12345678901234567")));
    EXPECT_EQ(userTel(stored, 0), std::optional<FieldValue>(QStringLiteral("37060000001")));
    EXPECT_EQ(stored.text("tel1"), "37061111111");

    // Reading again returns exactly what was stored.
    const CliRun back = runCli({"read", "--model", "plover", "--port", device.port(), "-o", path("back.ncfg")});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(shown(read(path("back.ncfg"))), stored);
}

TEST_F(PloverCli, SilentDeviceIsNotRespondingAfterOneSecond)
{
    // With --silent the simulator never answers.
    DevsimProcess device({"--model", "plover", "--silent"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    const QString file = QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Plover_Default.ncfg");
    // The response timer runs 1000 ms: after the read request, and after the
    // 1100 ms of waits of a write. A 3000 ms timer would end 2000 ms later.
    const struct {
        QStringList args;
        qint64 atLeastMs;
    } commands[] = {
        {{"read", "--model", "plover", "--port", device.port(), "-o", path("none.ncfg")}, 1000},
        {{"write", "--model", "plover", "--port", device.port(), file}, 2100},
    };
    // Each command must fail with "Device Not Responding" no sooner than its lower bound and less
    // than 1900 ms after it. With a 3000 ms timer, a read would take at least 3000 ms, which is
    // bound plus 2000, so it would fail the upper check.
    for (const auto &c : commands) {
        QElapsedTimer clock;
        clock.start();
        const CliRun run = runCli(c.args);
        const qint64 ms = clock.elapsed();
        EXPECT_EQ(run.exitCode, 1) << c.args.first().toStdString();
        EXPECT_TRUE(run.err.contains("Device Not Responding")) << run.err.toStdString();
        EXPECT_GE(ms, c.atLeastMs) << c.args.first().toStdString();
        EXPECT_LT(ms, c.atLeastMs + 1900) << c.args.first().toStdString();
    }
    // A failed read writes no output file.
    EXPECT_FALSE(QFile::exists(path("none.ncfg")));
}

// At 57600 baud the frame pair takes about 1.4 s, longer than the 1000 ms
// response time. Once the image is announced the timer measures silence: the
// read completes, and a device that stops mid-frame is not responding one
// response time after its last byte.
TEST_F(PloverCli, ReadAtHalfTheLineSpeed)
{
    // The configuration sets user row 199 and tel2, so the image is not all defaults.
    const QString start = encodedFile("start.ncfg", configJson({{"tel2", "37062222222"}}, {{199, "12345678901234567"}}));
    {
        // At half speed the full read still completes, even though it takes longer than the
        // response time.
        DevsimProcess device({"--model", "plover", "--config", start, "--baud", "57600"});
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        QElapsedTimer clock;
        clock.start();
        const CliRun got = runCli({"read", "--model", "plover", "--port", device.port(), "-o", path("slow.ncfg")});
        ASSERT_EQ(got.exitCode, 0) << got.err.toStdString() << device.log().toStdString();
        EXPECT_GT(clock.elapsed(), 1000) << "the frame pair outlasts the response time";
        EXPECT_TRUE(got.err.contains("Configuration was received"));
        EXPECT_EQ(shown(read(path("slow.ncfg"))), shown(read(start)));
    }
    {
        // With --truncate the simulator sends 4000 frame bytes and then goes silent. The 8000 ms
        // upper bound keeps a read that hangs from passing.
        DevsimProcess device({"--model", "plover", "--config", start, "--baud", "57600", "--truncate", "4000"});
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        QElapsedTimer clock;
        clock.start();
        const CliRun cut = runCli({"read", "--model", "plover", "--port", device.port(), "-o", path("cut.ncfg")});
        const qint64 ms = clock.elapsed();
        EXPECT_EQ(cut.exitCode, 1);
        EXPECT_TRUE(cut.err.contains("Device Not Responding")) << cut.err.toStdString();
        EXPECT_GE(ms, 1600) << "4000 frame bytes at 57600 baud, then the response time of silence";
        EXPECT_LT(ms, 8000);
        EXPECT_FALSE(QFile::exists(path("cut.ncfg")));
    }
}

TEST_F(PloverCli, DamagedPartsAreInvalidData)
{
    // The three faults are a bad CRC on frame 1, on frame 2, or on the image. Each read must end
    // with "Invalid Data" and write no file.
    for (const QStringList &fault :
         {QStringList{"--bad-frame-crc", "1"}, QStringList{"--bad-frame-crc", "2"}, QStringList{"--bad-image-crc"}}) {
        DevsimProcess device(QStringList{"--model", "plover"} + fault);
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        const CliRun run = runCli({"read", "--model", "plover", "--port", device.port(), "-o", path("bad.ncfg")});
        EXPECT_EQ(run.exitCode, 1) << fault.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("Invalid Data")) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("bad.ncfg")));
    }
}
