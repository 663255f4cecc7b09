// aviary-cli with the Osprey: the default configuration, JSON to file and
// back with bus modules and zone bindings, and a read from the simulated Osprey.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "ConfigFile.h"
#include "DevsimProcess.h"
#include "OspreyLayout.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace aviary;

namespace {

// The text a zone's module cell holds when bound to the wireless expansion's input 32: serial,
// hardware name and input, comma-separated. The JSON below writes it, and both decode and a device
// read must give the same string back.
const QString kWirelessInput32 = QStringLiteral("3B00A1B2 ,Fir Wireless Expansion ,Zn-32");

// A wireless expansion in bus-module row 1, zone 3 bound to its input 32,
// and partition 2 with its own account.
QByteArray boundConfigJson()
{
    // Row 0 stays empty for the panel. Row 1 holds the expansion, which the image numbers as
    // module 2, so zone 3's module byte becomes 2. No outputs count is given here, yet decode
    // later reports 16 for this row.
    QJsonArray modules{QJsonObject{},
                       QJsonObject{{"serial", "3B00A1B2"}, {"hardware", "Fir Wireless Expansion"}, {"inputs", "32"}}};
    // The third element is zone 3; its module text carries input 32, which lands in the input byte
    // at zone offset + 2.
    QJsonArray zones{QJsonObject{}, QJsonObject{}, QJsonObject{{"module", kWirelessInput32}, {"definition", "fire"}}};
    // Row 1 is partition 2: its 31-byte record begins at 6656 + 31, and the account sits 6 bytes
    // in, low byte first, so 12F0 is stored as F0 12.
    QJsonArray partitions{QJsonObject{}, QJsonObject{{"account", "12F0"}, {"name", "Garage"}}};
    // The panel account 00AB goes to image offset 124 the same way, as AB 00.
    return QJsonDocument(QJsonObject{{"model", "osprey"},
                                     {"accountNumber", "00AB"},
                                     {"modules", modules},
                                     {"zones", zones},
                                     {"partitions", partitions}})
        .toJson();
}

// Runs the CLI in a temporary directory and reads its files back. The helpers check results with
// non-fatal expectations, so a failure is reported and the test goes on with whatever was
// produced.
class OspreyCli : public CliTestDir
{
protected:
    // Unscrambles a saved configuration with the Osprey key. A failed check is recorded but the
    // image is still returned, so later comparisons show what went wrong instead of stopping here.
    static QByteArray plainImage(const QByteArray &file)
    {
        const auto decoded = ConfigFile::decode(Model::Osprey, file, key(Model::Osprey));
        EXPECT_TRUE(decoded.ok()) << ConfigFile::describe(decoded.check).toStdString();
        return decoded.image;
    }
    // What the layout alone makes of a file, without the window's own values such as the panel
    // serial.
    static ConfigValue shown(const QByteArray &file) { return ospreyLayout().decode(plainImage(file)); }
    // The configuration read from a device, with zone 5 moved to the wireless
    // expansion's input 7 (part 1 of the image), partition 2 renamed (part 2)
    // and a module in bus-module row 2 (part 3).
    QString editedFile(const QString &readFile)
    {
        // The CLI turns the read file into JSON, the lambda edits it, and encode turns it back
        // into a file.
        const CliRun json = runCli({"decode", "--model", "osprey", readFile});
        EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
        QJsonObject root = QJsonDocument::fromJson(json.out).object();
        // root[table] and rows[row] hand out copies, so each level must be written back after the
        // change or the edit is lost. Rows count from 0: zones row 4 is zone 5 and partitions row
        // 1 is partition 2.
        const auto edit = [&root](const char *table, int row, const char *key, const QString &value) {
            QJsonArray rows = root[table].toArray();
            QJsonObject cells = rows[row].toObject();
            cells[key] = value;
            rows[row] = cells;
            root[table] = rows;
        };
        // After the write the image holds module 2, input 7 for zone 5.
        edit("zones", 4, "module", QStringLiteral("3B00A1B2 ,Fir Wireless Expansion ,Zn-7"));
        edit("partitions", 1, "name", QStringLiteral("Workshop"));
        // After the write, this row's decoded hardware is expected to read Elm 8-Zone Expansion.
        edit("modules", 2, "serial", QStringLiteral("34000001"));
        // The fixed name matters: the failure test sends path("edited.ncfg") directly.
        return encodedFile("edited.ncfg", QJsonDocument(root).toJson());
    }
    // Feeds the JSON to encode on standard input ("-") and returns the output path even when
    // encode failed.
    QString encodedFile(const char *name, const QByteArray &json)
    {
        const QString file = path(name);
        const CliRun run = runCli({"encode", "--model", "osprey", "-", "-o", file}, json);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return file;
    }
};

} // namespace

// The staged default file, the image of the form defaults, what that image decodes to, the CLI's
// defaults command and decode's JSON must all agree.
TEST_F(OspreyCli, DefaultConfigurationIsTheFormDefaults)
{
    const QByteArray staged = read(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Osprey_Default.ncfg"));
    // 12292 bytes: the 12288-byte image and a 4-byte checksum.
    ASSERT_EQ(staged.size(), 12292);
    const ConfigValue defaults = ospreyLayout().defaults();
    const QByteArray image = plainImage(staged);
    EXPECT_EQ(image, ospreyLayout().encode(defaults).image);
    // Decoding and encoding again must give the identical image, not merely an equal value.
    EXPECT_EQ(ospreyLayout().encode(shown(staged)).image, image) << "what the window shows writes the same image";

    const CliRun made = runCli({"defaults", "--model", "osprey", "-o", path("d.ncfg")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The CLI's file must equal the staged one byte for byte, scrambling and checksum included.
    EXPECT_EQ(read(path("d.ncfg")), staged);

    const CliRun json = runCli({"decode", "--model", "osprey", path("d.ncfg")});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(root["model"].toString(), "osprey");
    // Each table is listed in full, one JSON element per row.
    EXPECT_EQ(root["zones"].toArray().size(), osprey::kZoneRows);
    EXPECT_EQ(root["users"].toArray().size(), osprey::kUserRows);
    EXPECT_EQ(root["modules"].toArray().size(), osprey::kModuleRows);
    // No zone is bound in the defaults, so zone 1 shows N/A; zone 7's built-in partition reads
    // back as 0 and OUT6 as PGM.
    EXPECT_EQ(root["zones"].toArray().at(0).toObject()["module"].toString(), "N/A");
    EXPECT_EQ(root["outputs"].toArray().at(5).toObject()["definition"].toString(), "PGM");
    EXPECT_EQ(root["zones"].toArray().at(6).toObject()["partition"].toString(), "0");
}

// A JSON configuration encoded by the CLI must put the binding and accounts at their offsets,
// decode back to the same texts and re-encode to the identical file.
TEST_F(OspreyCli, ZoneBindingsAndPartitionsGoThroughJsonAndBack)
{
    const QString file = encodedFile("bound.ncfg", boundConfigJson());
    const QByteArray image = plainImage(read(file));
    EXPECT_EQ(uint8_t(image[osprey::kZoneModuleOffset + 2]), 2);
    EXPECT_EQ(uint8_t(image[osprey::kZoneInputOffset + 2]), 32);
    EXPECT_EQ(image.mid(6656 + 31 + 6, 2), QByteArray("\xF0\x12", 2));
    EXPECT_EQ(image.mid(124, 2), QByteArray("\xAB\x00", 2));

    const CliRun json = runCli({"decode", "--model", "osprey", file});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(root["zones"].toArray().at(2).toObject()["module"].toString(), kWirelessInput32);
    // Not in the input: decode adds the expansion's output count.
    EXPECT_EQ(root["modules"].toArray().at(1).toObject()["outputs"].toString(), "16");
    EXPECT_EQ(root["partitions"].toArray().at(1).toObject()["account"].toString(), "12F0");

    // Encoding decode's own output must reproduce the file byte for byte, so the JSON carries
    // everything the image holds.
    const CliRun again = runCli({"encode", "--model", "osprey", "-", "-o", path("again.ncfg")}, json.out);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(read(path("again.ncfg")), read(file));
}

TEST_F(OspreyCli, DecodeTellsOfAZoneOnAModuleThePanelDoesNotHave)
{
    // Zone 12 (row 11) is pointed at module 20, input 3, beyond the 16 bus-module rows. Decode
    // must still succeed, name the zone on standard error and show the binding as N/A.
    QByteArray image = ospreyLayout().encode(ospreyLayout().defaults()).image;
    image[osprey::kZoneModuleOffset + 11] = char(20);
    image[osprey::kZoneInputOffset + 11] = char(3);
    write(path("far.ncfg"), ConfigFile::encode(Model::Osprey, image, key(Model::Osprey)));
    const CliRun run = runCli({"decode", "--model", "osprey", path("far.ncfg")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Zn12")) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object()["zones"].toArray().at(11).toObject()["module"].toString(), "N/A");
}

// A device started from the bound configuration must hand back the same image, and zone 3's module
// text must decode the same without a window.
TEST_F(OspreyCli, ReadFromTheSimulatedOsprey)
{
    const QString start = encodedFile("start.ncfg", boundConfigJson());
    DevsimProcess device({"--model", "osprey", "--config", start, "--verid", "1.05"});
    // An empty port means the simulator did not start; its log says why.
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    const CliRun got = runCli({"read", "--model", "osprey", "--port", device.port(), "-o", path("read.ncfg")});
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString() << device.log().toStdString();
    EXPECT_TRUE(got.err.contains("Configuration was received"));
    EXPECT_EQ(read(path("read.ncfg")).size(), 12292);
    EXPECT_EQ(plainImage(read(path("read.ncfg"))), plainImage(read(start)));
    EXPECT_EQ(shown(read(path("read.ncfg"))).cell("zones", 2, "module"), std::optional<FieldValue>(kWirelessInput32));
}

// Each run corrupts the checksum of one of the three frame parts in a fresh simulator. The read
// must fail with exit code 1 and Invalid Data and leave no output file.
TEST_F(OspreyCli, DamagedPartOfAReadIsInvalidData)
{
    for (const char *part : {"1", "2", "3"}) {
        DevsimProcess device({"--model", "osprey", "--bad-frame-crc", part});
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        const CliRun run = runCli({"read", "--model", "osprey", "--port", device.port(), "-o", path("bad.ncfg")});
        EXPECT_EQ(run.exitCode, 1) << part;
        EXPECT_TRUE(run.err.contains("Invalid Data")) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("bad.ncfg")));
    }
}

// The full round: read, edit three parts through JSON, write, then check both the simulator's
// dumped configuration and a second read.
TEST_F(OspreyCli, ReadEditWriteAndTheDeviceHoldsIt)
{
    const QString start = encodedFile("start.ncfg", boundConfigJson());
    const QString dump = path("device.ncfg");
    // --dump-config makes the simulator write what it stores to a file, which the test reads after
    // the write.
    DevsimProcess device({"--model", "osprey", "--config", start, "--dump-config", dump});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    const CliRun got = runCli({"read", "--model", "osprey", "--port", device.port(), "-o", path("read.ncfg")});
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
    const QString edited = editedFile(path("read.ncfg"));

    const CliRun sent = runCli({"write", "--model", "osprey", "--port", device.port(), edited});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString() << device.log().toStdString();
    EXPECT_TRUE(sent.err.contains("Configuration was sent"));

    const QByteArray stored = plainImage(read(dump));
    // The device must hold exactly the edited image, not only the changed cells.
    EXPECT_EQ(stored, plainImage(read(edited)));
    EXPECT_EQ(uint8_t(stored[osprey::kZoneModuleOffset + 4]), 2);
    EXPECT_EQ(uint8_t(stored[osprey::kZoneInputOffset + 4]), 7);
    // Zone 3's input 32 is kept: the edit to zone 5 does not disturb its neighbours.
    EXPECT_EQ(uint8_t(stored[osprey::kZoneInputOffset + 2]), 32) << "zone 3 keeps its input";
    const ConfigValue v = shown(read(dump));
    EXPECT_EQ(v.cell("partitions", 1, "name"), std::optional<FieldValue>(QStringLiteral("Workshop")));
    EXPECT_EQ(v.cell("modules", 2, "hardware"), std::optional<FieldValue>(QStringLiteral("Elm 8-Zone Expansion")));

    // A second read returns what the device stored.
    const CliRun back = runCli({"read", "--model", "osprey", "--port", device.port(), "-o", path("back.ncfg")});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(plainImage(read(path("back.ncfg"))), stored);
}

// A write that fails partway keeps the parts already acknowledged. With a write error at part 2
// only part 1 is stored. With no CfgOK for part 3, parts 1 and 2 are stored and the CLI waits at
// least 2000 ms before giving up.
TEST_F(OspreyCli, AFailedPartLeavesTheAcknowledgedOnesInTheDevice)
{
    const QString start = encodedFile("start.ncfg", boundConfigJson());
    const QByteArray before = plainImage(read(start));
    const struct {
        const char *fault;
        const char *part;
        const char *message;
        int partsStored;
        qint64 atLeastMs;
    } cases[] = {
        {"--write-error-part", "2", "Write Error", 1, 0},
        {"--no-cfgok-part", "3", "Device Not Responding", 2, 2000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        const QString dump = path("device.ncfg");
        // Each case starts without the previous case's dump.
        QFile::remove(dump);
        DevsimProcess device({"--model", "osprey", "--config", start, "--dump-config", dump, c.fault, c.part});
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        const CliRun got = runCli({"read", "--model", "osprey", "--port", device.port(), "-o", path("read.ncfg")});
        ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
        // editedFile leaves the edited file at path("edited.ncfg"), which the write below sends.
        const QByteArray edited = plainImage(read(editedFile(path("read.ncfg"))));

        QElapsedTimer clock;
        clock.start();
        const CliRun sent = runCli({"write", "--model", "osprey", "--port", device.port(), path("edited.ncfg")});
        EXPECT_EQ(sent.exitCode, 1);
        // The no-reply case must spend at least its wait; the error-reply case has no lower bound.
        EXPECT_GE(clock.elapsed(), c.atLeastMs);
        EXPECT_TRUE(sent.err.contains(c.message)) << sent.err.toStdString();
        // The message names the failing part, as in Part 2 followed by a space.
        EXPECT_TRUE(sent.err.contains(QByteArray("Part ") + c.part + " ")) << sent.err.toStdString();
        if (QString::fromLatin1(c.fault) == "--write-error-part") {
            EXPECT_TRUE(sent.err.contains("Write ERROR")) << sent.err.toStdString();
        }

        const CliRun back = runCli({"read", "--model", "osprey", "--port", device.port(), "-o", path("back.ncfg")});
        ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
        const QByteArray stored = plainImage(read(path("back.ncfg")));
        // Each 4096-byte part is compared with the edited image if it was acknowledged, otherwise
        // with the start. With partsStored 1, bytes 0 to 4095 match edited and 4096 to 12287 match
        // before.
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(stored.mid(4096 * part, 4096), (part < c.partsStored ? edited : before).mid(4096 * part, 4096))
                << "part " << part + 1;
    }
}

// The simulator sends 12293 of the 12294 frame bytes. The CLI must report Device Not Responding
// after at least 3000 ms but under 4900 ms, and write no file.
TEST_F(OspreyCli, AFrameOneByteShortIsNotRespondingAfterTheResponseTime)
{
    DevsimProcess device({"--model", "osprey", "--truncate", "12293"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    QElapsedTimer clock;
    clock.start();
    const CliRun run = runCli({"read", "--model", "osprey", "--port", device.port(), "-o", path("short.ncfg")});
    const qint64 ms = clock.elapsed();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Device Not Responding")) << run.err.toStdString();
    EXPECT_GE(ms, 3000);
    EXPECT_LT(ms, 3000 + 1900);
    EXPECT_FALSE(QFile::exists(path("short.ncfg")));
}
