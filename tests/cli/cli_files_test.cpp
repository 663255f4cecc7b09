// aviary-cli between configuration files and JSON: decode, encode, defaults.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "ConfigFile.h"
#include "ConfigJson.h"
#include "ImageKeys.h"
#include "LarkLayout.h"
#include "../support/FileMode.h"
#include "../support/SmallFilesystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace aviary;

using CliFiles = CliTestDir;

TEST_F(CliFiles, DefaultsEncodeAndDecodeAgree)
{
    // The defaults file is 8192 bytes, and its decoded image equals the layout's encoding of its
    // own defaults.
    const QString file = path("defaults.ncfg");
    const CliRun made = runCli({"defaults", "--model", "lark", "-o", file});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QByteArray bytes = read(file);
    ASSERT_EQ(bytes.size(), 8192);

    const auto decoded = ConfigFile::decode(Model::Lark, bytes, key());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.image, larkLayout().encode(larkLayout().defaults()).image);

    // The file the build staged beside the program is the same one.
    EXPECT_EQ(read(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Lark_Default.ncfg")), bytes);

    const CliRun json = runCli({"decode", "--model", "lark", file});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    QVector<FieldError> errors;
    // Parsing decode's JSON back must give no field errors and the very values of the image, so
    // printing the JSON loses nothing.
    const ConfigValue shown = ConfigJson::fromJson(larkLayout(), json.out, &errors);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(shown, larkLayout().decode(decoded.image));
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(root["model"].toString(), "lark");
    EXPECT_EQ(root["dataProtocol"].toString(), "NRV 01");
    // The Lark has four inputs, which is why a fifth is refused in the bad-values test.
    EXPECT_EQ(root["inputs"].toArray().size(), 4);

    // defaults --json is a starting point for encode.
    const CliRun template_ = runCli({"defaults", "--model", "lark", "--json"});
    ASSERT_EQ(template_.exitCode, 0);
    // Feeding defaults --json back to encode must give the same bytes as defaults -o.
    const CliRun again = runCli({"encode", "--model", "lark", "-", "-o", path("again.ncfg")}, template_.out);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(read(path("again.ncfg")), bytes);
}

TEST_F(CliFiles, EncodeTakesChangesAndDefaultsForTheRest)
{
    // Values come in mixed forms: a number where text is usual, a lower-case protocol, and toNext
    // set although EBS clears it.
    write(path("in.json"), R"({
        "model": "lark",
        "accountNumber": "00AB",
        "ebsSerialNumber": 70000,
        "dataProtocol": "ebs",
        "toNext": true,
        "pgm1Invert": true, "pgm2Invert": true,
        "macAddressByte1": "A",
        "inputs": [{"alarm": true}, {}, {"alarm": true, "alarmCode": "12345678F"}],
        "statusEvents": [{}, {"code": "ABCDEF012"}]
    })");
    const CliRun run = runCli({"encode", "--model", "lark", path("in.json"), "-o", path("out.ncfg")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto decoded = ConfigFile::decode(Model::Lark, read(path("out.ncfg")), key());
    ASSERT_TRUE(decoded.ok());
    const QByteArray &img = decoded.image;
    // accountNumber "00AB" is stored low byte first: 0xAB at 56, 0x00 at 57.
    EXPECT_EQ(uint8_t(img[56]), 0xAB);
    EXPECT_EQ(uint8_t(img[57]), 0x00);
    // 70000 does not fit 16 bits; the bytes hold 70000 - 65536 = 4464 = 0x1170, high byte first,
    // and decode shows "4464" below.
    EXPECT_EQ(img.mid(6, 2), QByteArray("\x11\x70", 2));
    EXPECT_EQ(uint8_t(img[3]), 1);
    // toNext was true in the JSON; choosing EBS overrides it.
    EXPECT_EQ(uint8_t(img[2]), 0) << "EBS clears To Next";
    EXPECT_EQ(uint8_t(img[62]), 0x06);
    // "A" is stored as 0x0A and shown back as "0A".
    EXPECT_EQ(uint8_t(img[24]), 0x0A);
    EXPECT_EQ(uint8_t(img[259]), 0x05);
    // The nine-character codes land as plain text: inputs[2].alarmCode at 532 and
    // statusEvents[1].code at 644.
    EXPECT_EQ(img.mid(532, 9), QByteArray("12345678F"));
    EXPECT_EQ(img.mid(644, 9), QByteArray("ABCDEF012"));
    // Remote port 1 is not in the JSON, so it keeps 1000 = 0x03E8, stored low byte first.
    EXPECT_EQ(img.mid(44, 2), QByteArray("\xE8\x03", 2)) << "remote port 1 keeps its default 1000";

    const QJsonObject shown = QJsonDocument::fromJson(runCli({"decode", "--model", "lark", path("out.ncfg")}).out).object();
    EXPECT_EQ(shown["macAddressByte1"].toString(), "0A");
    EXPECT_EQ(shown["ebsSerialNumber"].toString(), "4464");
    EXPECT_EQ(shown["accountNumber"].toString(), "00AB");
}

TEST_F(CliFiles, BadValuesNameTheirKeysAndWriteNothing)
{
    const QString out = path("kept.ncfg");
    write(out, "previous contents");
    // Each case pairs bad JSON with the text its error must hold: a key path such as
    // inputs[1].restoreCode for a field, "inputs" for five entries where the Lark has four, or a
    // description of the document when it is not an object or not JSON.
    struct Case {
        const char *json;
        const char *mentions;
    } cases[] = {
        {R"({"testTime": 65536})", "testTime"},
        {R"({"testTime": "12a"})", "testTime"},
        {R"({"pingTime": "abc"})", "pingTime (Edit16"},
        {R"({"rrk1SlaveAddress": -1})", "rrk1SlaveAddress"},
        {R"({"dhcp": "yes"})", "dhcp"},
        {R"({"transportProtocol": "SCTP"})", "transportProtocol"},
        {R"({"transportProtocol": 5})", "transportProtocol"},
        {R"({"inputs": [{}, {"restoreCode": "12345678901"}]})", "inputs[1].restoreCode"},
        {R"({"inputs": [{}, {}, {}, {}, {}]})", "inputs"},
        {R"({"statusEvents": [{"colour": 1}]})", "statusEvents[0].colour"},
        {R"({"accountNumber": "ab12"})", "accountNumber"},
        {R"({"dataPassword": "12345678"})", "dataPassword"},
        {R"({"macAddress": "00:11"})", "macAddress"},
        {R"({"model": "osprey"})", "model"},
        {R"([1, 2])", "JSON object"},
        {R"({"testTime": )", "not valid JSON"},
    };
    for (const Case &c : cases) {
        write(path("bad.json"), c.json);
        const CliRun run = runCli({"encode", "--model", "lark", path("bad.json"), "-o", out});
        EXPECT_EQ(run.exitCode, 1) << c.json;
        EXPECT_TRUE(run.err.contains(c.mentions)) << c.json << " -> " << run.err.toStdString();
        // The existing output file must be untouched for every case.
        EXPECT_EQ(read(out), "previous contents") << c.json;
    }
}

TEST_F(CliFiles, FilesThatFailTheirCheckAreRefused)
{
    const QString good = path("good.ncfg");
    ASSERT_EQ(runCli({"defaults", "--model", "lark", "-o", good}).exitCode, 0);
    QByteArray damaged = read(good);
    // Flipping bit 0x40 of one byte keeps the length and breaks the checksum.
    damaged[10] = char(damaged[10] ^ 0x40);
    write(path("damaged.ncfg"), damaged);
    write(path("short.ncfg"), read(good).left(100));
    // An image of another model's key: the Plover's file form with its key.
    const QByteArray ploverKey = key(Model::Plover);
    // A Plover file, encoded with the Plover key, has its own form, and the Lark decode must
    // refuse it.
    write(path("plover.ncfg"), ConfigFile::encode(Model::Plover, QByteArray(8192, '\0'), ploverKey));

    for (const char *name : {"damaged.ncfg", "short.ncfg", "plover.ncfg"}) {
        const CliRun run = runCli({"decode", "--model", "lark", path(name)});
        EXPECT_EQ(run.exitCode, 1) << name;
        // A refused file prints nothing on standard output.
        EXPECT_TRUE(run.out.isEmpty()) << name;
        EXPECT_TRUE(run.err.contains("not a good lark configuration file")) << run.err.toStdString();
    }
    // Only the damaged file is expected to name the checksum as the reason.
    EXPECT_TRUE(runCli({"decode", "--model", "lark", path("damaged.ncfg")}).err.contains("checksum"));
    const CliRun missing = runCli({"decode", "--model", "lark", path("missing.ncfg")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("missing.ncfg"));
}

TEST_F(CliFiles, UsageErrorsExitWithTwo)
{
    const QString json = path("in.json");
    write(json, "{}");
    // Exit 2 covers: no command, an unknown command or model, a missing --model, a missing or
    // extra file, an unknown option, encode or defaults with no destination, and help for an
    // unknown command.
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"decode", path("x.ncfg")},
        {"decode", "--model", "wren", path("x.ncfg")},
        {"decode", "--model", "lark"},
        {"decode", "--model", "lark", "a.ncfg", "b.ncfg"},
        {"decode", "--model", "lark", "--colour", "a.ncfg"},
        {"encode", "--model", "lark", json},
        {"defaults", "--model", "lark"},
        {"help", "frobnicate"},
    };
    for (const QStringList &args : cases) {
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty()) << args.join(' ').toStdString();
    }
}

TEST_F(CliFiles, EveryCommandHasHelp)
{
    const CliRun general = runCli({"--help"});
    ASSERT_EQ(general.exitCode, 0);
    QStringList commands;
    bool inCommands = false;
    // Command names are the first words of the two-space-indented lines after "Commands:", up to
    // the next blank line.
    for (const QByteArray &line : general.out.split('\n')) {
        if (line == "Commands:")
            inCommands = true;
        else if (line.trimmed().isEmpty())
            inCommands = false;
        else if (inCommands && line.startsWith("  "))
            commands << QString::fromLatin1(line.trimmed().split(' ').first());
    }
    for (const char *expected : {"decode", "encode", "defaults"})
        EXPECT_TRUE(commands.contains(QString::fromLatin1(expected))) << expected;
    for (const QString &c : commands) {
        const CliRun run = runCli({c, "--help"});
        EXPECT_EQ(run.exitCode, 0) << c.toStdString();
        EXPECT_TRUE(run.out.startsWith("Usage: aviary-cli " + c.toLatin1())) << run.out.toStdString();
        // "help <command>" must print exactly what "<command> --help" prints.
        EXPECT_EQ(runCli({"help", c}).out, run.out);
    }
}

TEST_F(CliFiles, AFullDiskFailsTheCommandAndKeepsTheOldFile)
{
    const QString good = path("good.ncfg");
    ASSERT_EQ(runCli({"defaults", "--model", "lark", "-o", good}).exitCode, 0);
    // An empty object encodes to the defaults.
    write(path("in.json"), "{}");

    SmallFilesystem fs;
    if (!fs.mounted())
        GTEST_SKIP() << "cannot mount a 4 KiB tmpfs here (" << qPrintable(fs.reason()) << ")";
    const QString target = fs.filePath(QStringLiteral("target"));
    const QStringList commands[] = {
        {"defaults", "--model", "lark", "-o", target},
        {"defaults", "--model", "lark", "--json", "-o", target},
        {"decode", "--model", "lark", good, "-o", target},
        {"encode", "--model", "lark", path("in.json"), "-o", target},
    };
    for (const QStringList &command : commands) {
        write(target, "old");
        const CliRun run = runCli(command);
        EXPECT_EQ(run.exitCode, 1) << qPrintable(command.join(' '));
        EXPECT_TRUE(run.err.contains("disk full")) << run.err.toStdString();
        EXPECT_EQ(read(target), "old") << qPrintable(command.join(' '));
        // Besides the old contents, no other file, hidden ones included, may be left in the small
        // filesystem after the failure.
        EXPECT_EQ(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target"});
    }
}

TEST_F(CliFiles, AStandardOutputThatCannotBeWrittenFailsTheCommand)
{
    const QString good = path("good.ncfg");
    ASSERT_EQ(runCli({"defaults", "--model", "lark", "-o", good}).exitCode, 0);
    const QStringList commands[] = {
        {"decode", "--model", "lark", good},
        {"defaults", "--model", "lark", "--json"},
        {"--help"},
        {"decode", "--help"},
    };
    for (const QStringList &command : commands) {
        // Standard output goes to /dev/full, where every write fails for lack of space; even help
        // output must then fail the command.
        const CliRun run = runCli(command, {}, 30000, QStringLiteral("/dev/full"));
        EXPECT_EQ(run.exitCode, 1) << qPrintable(command.join(' '));
        EXPECT_TRUE(run.err.contains("aviary-cli: cannot write to standard output: disk full (No space left on device)"))
            << run.err.toStdString();
    }
}

TEST_F(CliFiles, InputsAboveTheirLimitAreRefusedAtOnce)
{
    // One MiB of spaces inside braces: 1048578 bytes, two over the limit, though it is valid JSON.
    write(path("big.json"), "{" + QByteArray(1024 * 1024, ' ') + "}");
    struct Case {
        QStringList command;
        QByteArray input;
        const char *says;
    } cases[] = {
        {{"decode", "--model", "lark", "/dev/zero"}, {}, "Cannot read \"/dev/zero\": it is larger than 1 MiB"},
        {{"decode", "--model", "lark", "-"}, QByteArray(1024 * 1024 + 1, 'x'),
         "Cannot read standard input: it is larger than 1 MiB"},
        {{"encode", "--model", "lark", path("big.json"), "-o", path("out.ncfg")}, {}, "it is larger than 1 MiB"},
        {{"update", "--model", "lark", "--port", path("no-such-port"), "/dev/zero"}, {},
         "Cannot read \"/dev/zero\": it is larger than 16 MiB"},
    };
    for (const Case &c : cases) {
        QElapsedTimer clock;
        clock.start();
        const CliRun run = runCli(c.command, c.input);
        EXPECT_EQ(run.exitCode, 1) << qPrintable(c.command.join(' '));
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        // A read that stopped only at the end of /dev/zero would never finish; 20 s is far beyond
        // a read of 1 or 16 MiB.
        EXPECT_LT(clock.elapsed(), 20000) << "reading stops at the limit";
    }
    EXPECT_FALSE(QFileInfo::exists(path("out.ncfg")));
}

// For every model: the JSON `defaults --json` prints is what the file
// `defaults -o` writes decodes to, and `encode {}` writes that same file.
TEST_F(CliFiles, DefaultsAsJsonAndAsAFileAreTheSameConfiguration)
{
    for (const char *model : {"lark", "finch", "plover", "heron3", "osprey"}) {
        SCOPED_TRACE(model);
        const QString file = path("defaults.ncfg");
        ASSERT_EQ(runCli({"defaults", "--model", model, "-o", file}).exitCode, 0);
        const CliRun decoded = runCli({"decode", "--model", model, file});
        ASSERT_EQ(decoded.exitCode, 0) << decoded.err.toStdString();
        const CliRun json = runCli({"defaults", "--model", model, "--json"});
        ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
        // Compared as JSON documents, so only the values count, not the order of keys or the
        // spacing.
        EXPECT_EQ(QJsonDocument::fromJson(json.out), QJsonDocument::fromJson(decoded.out));
        EXPECT_FALSE(json.out.contains("ERROR")) << "a new configuration holds no byte beyond its lists";

        // encode of "{}" from standard input must write the very bytes of defaults -o.
        const CliRun empty = runCli({"encode", "--model", model, "-", "-o", path("empty.ncfg")}, "{}");
        ASSERT_EQ(empty.exitCode, 0) << empty.err.toStdString();
        EXPECT_EQ(read(path("empty.ncfg")), read(file));
    }
}

// One rule for the lengths a configuration file may have, the window's:
// decode, diff and write refuse any other and say which lengths are the model's.
TEST_F(CliFiles, FilesOfALengthTheWindowDoesNotOpenAreRefused)
{
    // Each row gives a length and whether the model's files may have it: Heron3 and Lark only
    // 8192, Osprey only 12292, Finch 8192, 4096 or 4100.
    const struct {
        const char *model;
        int size;
        bool opens;
    } cases[] = {
        {"heron3", 8192, true},  {"heron3", 8193, false}, {"heron3", 8191, false}, {"heron3", 1024 * 1024, false},
        {"osprey", 12292, true}, {"osprey", 12293, false}, {"osprey", 16384, false},
        {"finch", 8192, true},   {"finch", 4096, true},   {"finch", 4100, true},   {"finch", 8191, false},
        {"finch", 8193, false},  {"lark", 8192, true},    {"lark", 4096, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 bytes").arg(QLatin1String(c.model)).arg(c.size).toStdString());
        const QString good = path("good.ncfg");
        ASSERT_EQ(runCli({"defaults", "--model", c.model, "-o", good}).exitCode, 0);
        QByteArray bytes = read(good);
        // The defaults file is cut or padded with zero bytes to the size: Finch 4100 keeps the
        // first 4100 of its 8192 bytes, Lark 8193 adds one zero.
        bytes = bytes.size() >= c.size ? bytes.left(c.size) : bytes + QByteArray(c.size - bytes.size(), '\0');
        write(path("sized.ncfg"), bytes);
        const QStringList commands[] = {
            {"decode", "--model", c.model, path("sized.ncfg")},
            {"diff", "--model", c.model, good, path("sized.ncfg")},
            {"write", "--model", c.model, "--port", path("no-such-port"), path("sized.ncfg")},
        };
        for (const QStringList &command : commands) {
            const CliRun run = runCli(command);
            // A length that opens lets decode and diff succeed; write still fails on the missing
            // port, so for it only the absence of the length message is checked.
            if (c.opens && command[0] != QLatin1String("write")) {
                EXPECT_EQ(run.exitCode, 0) << qPrintable(command.join(' ')) << run.err.toStdString();
                continue;
            }
            // The message "it is N bytes" appears exactly when the length is refused.
            EXPECT_EQ(run.err.contains(QStringLiteral("it is %1 bytes").arg(c.size).toLatin1()), !c.opens)
                << qPrintable(command.join(' ')) << run.err.toStdString();
            if (!c.opens) {
                // diff's status for a file it cannot read is 2.
                EXPECT_EQ(run.exitCode, command[0] == QLatin1String("diff") ? 2 : 1) << qPrintable(command.join(' '));
                EXPECT_TRUE(run.err.contains(QByteArray("a ") + c.model + " configuration file is "))
                    << run.err.toStdString();
            }
        }
    }
}

// Configuration files and their JSON can hold passwords: a new one is
// readable by its owner alone, a replaced one keeps the mode it had.
TEST_F(CliFiles, NewOutputFilesAreTheOwnersAloneAndReplacedOnesKeepTheirMode)
{
    // A new file gets read and write for its owner and nothing for group or others.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString ncfg = path("new.ncfg");
    const QString json = path("new.json");
    ASSERT_EQ(runCli({"defaults", "--model", "heron3", "-o", ncfg}).exitCode, 0);
    ASSERT_EQ(runCli({"decode", "--model", "heron3", ncfg, "-o", json}).exitCode, 0);
    ASSERT_EQ(runCli({"encode", "--model", "heron3", json, "-o", path("encoded.ncfg")}).exitCode, 0);
    for (const QString &file : {ncfg, json, path("encoded.ncfg")})
        EXPECT_EQ(fileMode(file), ownerOnly) << qPrintable(file);

    const QFileDevice::Permissions shared = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Widening the mode by hand and writing the same path again must keep the widened mode.
    ASSERT_TRUE(QFile::setPermissions(json, shared));
    ASSERT_EQ(runCli({"decode", "--model", "heron3", ncfg, "-o", json}).exitCode, 0);
    EXPECT_EQ(fileMode(json), shared);
}
