// aviary-cli against the simulated Lark: read, write, and a device that fails.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "ConfigFile.h"
#include "ConfigJson.h"
#include "DevsimProcess.h"
#include "ImageKeys.h"
#include "LarkLayout.h"
#include "../support/SmallFilesystem.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace aviary;

namespace {

// The changes that changedFile encodes, reaching text, number, boolean, list-choice and array
// fields; an empty object in an array skips that index, so only inputs[0], inputs[2] and
// statusEvents[2] differ from the defaults.
const char *kChanged = R"({
    "accountNumber": "12EF", "testTime": "1440", "dhcp": true, "pingEnable": true,
    "dataProtocol": "RRK1", "rrk1SlaveAddress": "17", "ebsSerialNumber": "4660",
    "internalIpOctet1": "192", "internalIpOctet2": "168", "internalIpOctet3": "1", "internalIpOctet4": "10",
    "macAddressByte1": "A", "macAddressByte6": "FE", "remotePort1": "5001", "dataPassword": "abc123",
    "pgm1Function": "LAN OK", "pgm2Invert": true, "communicationTimeout": "120",
    "inputs": [{"alarm": true, "alarmCode": "123456789"}, {}, {"restore": true, "restoreCode": "ABCDEF012"}],
    "statusEvents": [{}, {}, {"code": "FEDCBA987"}]
})";

// Adds to the shared test directory two helpers that let files be compared by the fields they hold
// rather than by their bytes.
class CliDevice : public CliTestDir
{
protected:
    // Decodes a file's bytes with the Lark key and then the image with the Lark layout, giving
    // field values; a failed check is reported with its description, and the test goes on with
    // whatever image came back.
    static ConfigValue shown(const QByteArray &file)
    {
        const auto decoded = ConfigFile::decode(Model::Lark, file, key());
        EXPECT_TRUE(decoded.ok()) << ConfigFile::describe(decoded.check).toStdString();
        return larkLayout().decode(decoded.image);
    }
    // A configuration file with every kind of field changed.
    QString changedFile()
    {
        const QString file = path("changed.ncfg");
        // The "-" input makes encode read kChanged from standard input, which runCli's second
        // argument supplies.
        const CliRun run = runCli({"encode", "--model", "lark", "-", "-o", file}, kChanged);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return file;
    }
};

} // namespace

TEST_F(CliDevice, ReadGivesTheDevicesConfiguration)
{
    const QString stored = changedFile();
    // The simulator starts from the changed file, so a read that returned the defaults would fail
    // the comparison below.
    DevsimProcess device({"--model", "lark", "--config", stored});
    // An empty port means the simulator did not come up; its log says why.
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    const CliRun run =
        runCli({"read", "--progress", "--model", "lark", "--port", device.port(), "-o", path("read.ncfg")});
    // With --progress the bar goes to standard error, which is why it is looked for in run.err and
    // not in run.out.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Configuration was received"));
    EXPECT_TRUE(run.err.contains("100%")) << "progress bar on standard error";
    EXPECT_EQ(shown(read(path("read.ncfg"))), shown(read(stored)));
}

TEST_F(CliDevice, AReadOntoAFullDiskKeepsTheOldFile)
{
    // A 4 KiB tmpfs cannot hold the 8192-byte file the read produces.
    SmallFilesystem fs;
    if (!fs.mounted())
        GTEST_SKIP() << "cannot mount a 4 KiB tmpfs here (" << qPrintable(fs.reason()) << ")";
    DevsimProcess device({"--model", "lark"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    const QString target = fs.filePath(QStringLiteral("read.ncfg"));
    write(target, "old");

    const CliRun run = runCli({"read", "--model", "lark", "--port", device.port(), "-o", target});
    // The configuration does arrive, yet the command fails with exit 1 because it cannot be
    // stored, and the earlier contents of the target are left as they were.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Configuration was received")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("disk full")) << run.err.toStdString();
    EXPECT_EQ(read(target), "old");
}

TEST_F(CliDevice, WriteStoresWhatTheFileHolds)
{
    const QString dump = path("device.ncfg");
    // With --dump-config the simulator writes what it has stored to this file, so the test can see
    // the device's side of the write.
    DevsimProcess device({"--model", "lark", "--dump-config", dump});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    const QString file = changedFile();
    const CliRun run = runCli({"write", "--model", "lark", "--port", device.port(), file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Configuration was sent"));
    const ConfigValue stored = shown(read(dump));
    EXPECT_EQ(stored, shown(read(file)));
    EXPECT_EQ(stored.text("accountNumber"), "12EF");
    // cell gives an optional, empty when the array entry or its field is absent, so the expected
    // value is wrapped to compare.
    EXPECT_EQ(stored.cell("statusEvents", 2, "code"), std::optional<FieldValue>(QStringLiteral("FEDCBA987")));

    // And it reads back the same.
    const CliRun back = runCli({"read", "--model", "lark", "--port", device.port(), "-o", path("back.ncfg")});
    // Reading back from the same simulator must give exactly what the dump showed.
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(shown(read(path("back.ncfg"))), stored);
}

TEST_F(CliDevice, SilentDeviceIsNotResponding)
{
    // A silent simulator never answers, so each command can only end when its response time runs
    // out.
    DevsimProcess device({"--model", "lark", "--silent"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    const QString file = changedFile();
    for (const QStringList &args :
         {QStringList{"read", "--model", "lark", "--port", device.port(), "-o", path("none.ncfg")},
          QStringList{"write", "--model", "lark", "--port", device.port(), file}}) {
        QElapsedTimer clock;
        clock.start();
        const CliRun run = runCli(args);
        const qint64 ms = clock.elapsed();
        EXPECT_EQ(run.exitCode, 1) << args.first().toStdString();
        EXPECT_TRUE(run.err.contains("Device Not Responding")) << run.err.toStdString();
        // The lower bound shows the command waited out the full 3000 ms response time; the upper
        // bound shows it did not wait much longer.
        EXPECT_GE(ms, 3000) << "the response time is 3000 ms";
        EXPECT_LT(ms, 8000);
    }
    EXPECT_FALSE(QFile::exists(path("none.ncfg")));
}

TEST_F(CliDevice, DamagedAnswersAreInvalidData)
{
    // Two kinds of damage, one to the image check and one to a frame check: both must give
    // "Invalid Data" and leave no output file.
    for (const QStringList &fault : {QStringList{"--bad-image-crc"}, QStringList{"--bad-frame-crc", "1"}}) {
        DevsimProcess device(QStringList{"--model", "lark"} + fault);
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        const CliRun run = runCli({"read", "--model", "lark", "--port", device.port(), "-o", path("bad.ncfg")});
        EXPECT_EQ(run.exitCode, 1) << fault.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("Invalid Data")) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("bad.ncfg")));
    }
}

TEST_F(CliDevice, PortProblems)
{
    // A port that cannot be opened fails at run time (exit 1); the three calls below leave out
    // --port, the input file or -o, which are usage errors (exit 2).
    const CliRun missing = runCli({"read", "--model", "lark", "--port", path("no-such-port"), "-o", path("x.ncfg")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("cannot open")) << missing.err.toStdString();
    EXPECT_EQ(runCli({"read", "--model", "lark", "-o", path("x.ncfg")}).exitCode, 2);
    EXPECT_EQ(runCli({"write", "--model", "lark", "--port", "ttyS0"}).exitCode, 2);
    EXPECT_EQ(runCli({"read", "--model", "lark", "--port", "ttyS0"}).exitCode, 2);

    // A file that fails its check is refused before the port is touched.
    QFile bad(path("bad.ncfg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The right length but not a configuration: the error names the file, not "cannot open", which
    // shows the port was never opened.
    bad.write(QByteArray(8192, 'x'));
    bad.close();
    const CliRun refused = runCli({"write", "--model", "lark", "--port", path("no-such-port"), path("bad.ncfg")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("not a good lark configuration file")) << refused.err.toStdString();

    const CliRun ports = runCli({"ports"});
    // Only the exit status is checked; the list itself is not looked at.
    EXPECT_EQ(ports.exitCode, 0);
}
