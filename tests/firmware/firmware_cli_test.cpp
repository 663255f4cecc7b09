// aviary-cli update against the simulated bootloader: what the device stores
// is the file's data, and every way the update can fail ends the command
// with the window's texts and status 1.
#include "CliRunner.h"
#include "DevsimProcess.h"
#include "FirmwareFile.h"
#include "PtyPair.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace aviary;
using aviary::test::buildFirmware;
using aviary::test::FirmwareFile;
using aviary::test::lengthOrderOf;

namespace {

// Lengths with a high byte of 0, a low byte of 0x80 and above (0x0190 = 400),
// a block of one byte and an empty one. The simulated Puffin takes an empty
// block for the end of the file, so its file has none.
const QList<int> kLengths = {3, 400, 0x80, 1, 0, 1024, 2};
const QList<int> kPuffinLengths = {3, 400, 0x80, 1, 1024, 2};

class FirmwareCli : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // The file's bytes once it equals expected, or what it held at the end of the wait.
    static QByteArray waitForContent(const QString &file, const QByteArray &expected, int timeoutMs = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray now;
        do {
            QFile f(file);
            now = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            if (now == expected)
                break;
            QThread::msleep(20);
        } while (clock.elapsed() < timeoutMs);
        return now;
    }
    static QStringList lines(const QByteArray &text)
    {
        return QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
};

struct Stored {
    Model model;
    QStringList devsimExtra;
};

class FirmwareCliStores : public FirmwareCli, public ::testing::WithParamInterface<Stored>
{
};

TEST_P(FirmwareCliStores, TheDeviceStoresTheFilesData)
{
    const Stored &p = GetParam();
    const FirmwareFile fw = buildFirmware(p.model == Model::Puffin ? kPuffinLengths : kLengths,
                                          lengthOrderOf(p.model), 7);
    const QString file = writeFile(QStringLiteral("fw.enc"), fw.file);
    QStringList args{"--model", modelId(p.model), "--reset-after", "0.2", "--dump-firmware", path("stored.bin")};
    for (QString a : p.devsimExtra)
        args << a.replace(QLatin1String("SIZE"), QString::number(fw.file.size()));
    DevsimProcess device(args);
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    const CliRun run = runCli(
        {"update", "--progress", "--model", modelId(p.model), "--port", device.port(), "--timeout", "10", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(lines(run.out), QStringList({"Please connect and reset your hardware", "Firmware file has been sent"}));
    EXPECT_TRUE(run.err.contains("100%")) << "progress bar on standard error: " << run.err.toStdString();
    const QByteArray stored = waitForContent(path("stored.bin"), fw.data);
    EXPECT_EQ(stored.size(), fw.data.size());
    EXPECT_TRUE(stored == fw.data) << device.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Models, FirmwareCliStores,
    ::testing::Values(
        // The end of the file is told by the spare 0 byte; the device notices the quiet after it.
        Stored{Model::Lark, {}},
        // Knowing the size, the device sees the end byte as the end at once.
        Stored{Model::Osprey, {"--firmware-size", "SIZE"}},
        // Lengths low byte first in the file; the device answers the last block with "RESET".
        Stored{Model::Puffin, {"--firmware-size", "SIZE"}}),
    [](const auto &info) { return modelId(info.param.model).toStdString(); });

struct Failure {
    const char *name;
    Model model;
    QList<int> lengths;
    int truncateFileBy;       // bytes cut off the end of the file
    QStringList devsimExtra;  // SIZE: the size of the file; HALF: the size of its first two blocks
    const char *timeout;
    QStringList expectedLines; // standard error, in order, after the progress bar
    int storedBlocks;          // blocks the device keeps; -1: not checked
};

class FirmwareCliFails : public FirmwareCli, public ::testing::WithParamInterface<Failure>
{
};

TEST_P(FirmwareCliFails, EndsWithTheWindowsTextsAndStatusOne)
{
    const Failure &p = GetParam();
    const FirmwareFile fw = buildFirmware(p.lengths, lengthOrderOf(p.model), 11);
    const QByteArray bytes = fw.file.left(fw.file.size() - p.truncateFileBy);
    const QString file = writeFile(QStringLiteral("fw.enc"), bytes);
    const int firstTwo = 4 + p.lengths.value(0) + p.lengths.value(1);
    QStringList args{"--model", modelId(p.model), "--dump-firmware", path("stored.bin")};
    for (QString a : p.devsimExtra)
        args << a.replace(QLatin1String("SIZE"), QString::number(bytes.size()))
                    .replace(QLatin1String("HALF"), QString::number(firstTwo));
    DevsimProcess device(args);
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    QElapsedTimer clock;
    clock.start();
    const CliRun run = runCli({"update", "-q", "--model", modelId(p.model), "--port", device.port(), "--timeout",
                               p.timeout, file});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_LT(clock.elapsed(), 8000) << "ends on its own, well before any time-out of the test";
    EXPECT_EQ(lines(run.out), QStringList{"Please connect and reset your hardware"});
    QStringList expected;
    for (const QString &line : p.expectedLines)
        expected << QStringLiteral("aviary-cli: ") + line;
    EXPECT_EQ(lines(run.err), expected);

    if (p.storedBlocks >= 0) {
        int kept = 0;
        for (int i = 0; i < p.storedBlocks; ++i)
            kept += p.lengths.at(i);
        EXPECT_TRUE(waitForContent(path("stored.bin"), fw.data.left(kept)) == fw.data.left(kept))
            << "the device keeps the blocks before the refused one";
    }
}

const char kFailure[] = "Update failure";

INSTANTIATE_TEST_SUITE_P(
    Endings, FirmwareCliFails,
    ::testing::Values(
        Failure{"CrcError", Model::Lark, {5, 300, 7}, 0, {"--reset-after", "0.2", "--crc-error-block", "2"}, "10",
                {"Update file is damaged, CRC ERROR...", kFailure}, 1},
        Failure{"UnknownCommand", Model::Puffin, {5, 300, 7}, 0,
                {"--reset-after", "0.2", "--firmware-size", "SIZE", "--unknown-command-block", "1"}, "10",
                {"Update file is damaged, Unknown Command...", kFailure}, 0},
        // The last block's length runs 40 bytes past the end: none of it is sent.
        Failure{"TruncatedFile", Model::Lark, {5, 300, 100}, 40, {"--reset-after", "0.2"}, "10",
                {"Update file is damaged, a block runs past the end of the file...", kFailure}, -1},
        Failure{"TruncatedPuffinFile", Model::Puffin, {5, 300, 100}, 40, {"--reset-after", "0.2"}, "10",
                {"Update file is damaged, a block runs past the end of the file...", kFailure}, -1},
        // The device believes the file ends after two blocks and resets.
        Failure{"PuffinResetsEarly", Model::Puffin, {5, 300, 100}, 0,
                {"--reset-after", "0.2", "--firmware-size", "HALF"}, "10",
                {"the device reset before the whole file was sent", kFailure}, 2},
        // Nobody resets the device: the bootloader never speaks.
        Failure{"NoBootloader", Model::Lark, {5}, 0, {}, "0.5",
                {"no bootloader answered within 0.5 s (was the device reset?)", kFailure}, -1}),
    [](const auto &info) { return std::string(info.param.name); });

// The device takes the first block and falls silent: the command gives up
// after its time-out instead of waiting for ever as the window does.
TEST_F(FirmwareCli, DeviceThatStopsAcknowledging)
{
    aviary::test::PtyPair line;
    ASSERT_TRUE(line.ok());
    const FirmwareFile fw = buildFirmware({5, 300}, LengthOrder::HighFirst);
    QProcess cli;
    cli.start(cliPath(), {"update", "-q", "--model", "lark", "--port", line.slavePath(), "--timeout", "0.5",
                          writeFile(QStringLiteral("fw.enc"), fw.file)});
    ASSERT_TRUE(cli.waitForStarted(5000));
    // The port opens, then the bootloader announces itself until answered.
    QByteArray heard;
    for (int i = 0; i < 20 && !heard.contains('A'); ++i) {
        ASSERT_TRUE(line.write("\r\nLark_070125\r\n"));
        heard += line.read(1, 200);
    }
    ASSERT_FALSE(heard.isEmpty());
    ASSERT_EQ(heard.count('A'), heard.size()) << "one \"A\" per announcement heard: " << heard.toStdString();
    ASSERT_TRUE(line.write("\r\nBOOT\r\n"));
    EXPECT_EQ(line.read(7, 2000), fw.file.left(7)) << "the first block";
    ASSERT_TRUE(cli.waitForFinished(5000));
    EXPECT_EQ(cli.exitCode(), 1);
    EXPECT_EQ(lines(cli.readAllStandardError()),
              QStringList({"aviary-cli: the device stopped answering: no \"ACK\" within 0.5 s",
                           "aviary-cli: Update failure"}));
    EXPECT_TRUE(line.read(1, 100).isEmpty()) << "nothing more after giving up";
}

// aviary-cli update --usb against the simulated USB bootloader, which a
// reset plugs in on a socket the command's HID layer finds.
class FirmwareCliUsb : public FirmwareCli
{
protected:
    void SetUp() override
    {
        FirmwareCli::SetUp();
        ASSERT_TRUE(sockets.isValid());
        file = writeFile(QStringLiteral("fw.enc"), fw.file);
    }
    // The command with its HID layer pointed at the simulator's socket folder.
    CliRun runOverUsb(const QStringList &args, int timeoutMs = 30000)
    {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AVIARY_DATA_DIR"), QStringLiteral(AVIARY_BIN_DIR));
        env.insert(QStringLiteral("AVIARY_HID_SOCKETS"), sockets.path());
        cli.setProcessEnvironment(env);
        cli.start(cliPath(), QStringList{"update", "-q", "--model", "finchv2", "--usb"} + args);
        CliRun run;
        if (!cli.waitForStarted(5000) || !cli.waitForFinished(timeoutMs)) {
            cli.kill();
            cli.waitForFinished();
            return run;
        }
        run.exitCode = cli.exitCode();
        run.out = cli.readAllStandardOutput();
        run.err = cli.readAllStandardError();
        return run;
    }
    // The simulated Finchv2, its bootloader plugged in by a reset resetAfter seconds after start.
    QStringList deviceArguments(int takes, const QString &resetAfter) const
    {
        return {"--model", "finchv2", "--usb-socket", sockets.filePath("1234-2222.hid"), "--firmware-size",
                QString::number(takes > 0 ? takes : fw.file.size()), "--reset-after", resetAfter,
                "--dump-firmware", path("stored.bin")};
    }

    QTemporaryDir sockets;
    // Blocks that span several reports, lengths low byte first in the file.
    const FirmwareFile fw = buildFirmware({100, 400, 61, 3}, LengthOrder::LowFirst, 5);
    QString file;
};

TEST_F(FirmwareCliUsb, WaitsForTheDeviceAndSendsTheWholeFile)
{
    // Not there when the command starts: the installer plugs it in and resets it a moment later.
    DevsimProcess device(deviceArguments(0, "1.5"));
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    const CliRun run = runOverUsb({"--timeout", "10", file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString() << device.log().toStdString();
    EXPECT_EQ(lines(run.out), QStringList({"Please connect and reset your hardware", "Firmware file has been sent"}));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(waitForContent(path("stored.bin"), fw.data).toHex(), fw.data.toHex());
}

TEST_F(FirmwareCliUsb, EndsAsFailedWhenTheDeviceResetsEarlyOrNeverAppears)
{
    {
        // It takes the first block and resets.
        DevsimProcess device(deviceArguments(102, "0.2"));
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        const CliRun run = runOverUsb({"--timeout", "10", file});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(lines(run.err),
                  QStringList({QStringLiteral("aviary-cli: The device reset after 102 of the %1 bytes of the file "
                                              "had been sent")
                                   .arg(fw.file.size()),
                               "aviary-cli: Update failure"}))
            << device.log().toStdString();
        EXPECT_EQ(lines(run.out), QStringList{"Please connect and reset your hardware"});
    }
    // No device at all: the time-out bounds the wait.
    QElapsedTimer clock;
    clock.start();
    const CliRun run = runOverUsb({"--timeout", "1.5", file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_EQ(lines(run.err), QStringList({"aviary-cli: no USB device 1234:2222 appeared within 1.5 s",
                                           "aviary-cli: Update failure"}));
}

TEST_F(FirmwareCli, RefusedBeforeTheDeviceIsTouched)
{
    const QString empty = writeFile(QStringLiteral("empty.enc"), QByteArray());
    const QString good = writeFile(QStringLiteral("good.enc"), buildFirmware({3}, LengthOrder::HighFirst).file);
    const QString missing = path(QStringLiteral("missing.enc"));
    const struct {
        QStringList args;
        int exitCode;
        QString error;
    } cases[] = {
        {{"--model", "lark", "--port", "/dev/null", missing},
         1,
         missing + ": Can't perform one of the following file operations: Open, Seek, Read, Close."},
        {{"--model", "lark", "--port", "/dev/null", empty}, 1, empty + ": the firmware file is empty"},
        {{"--model", "finchv2", "--port", "/dev/null", good},
         2,
         "update: the finchv2 bootloader is reached over USB: give --usb"},
        {{"--model", "lark", "--usb", good}, 2, "update: --usb is for finchv2 only"},
        {{"--model", "finchv2", "--usb", missing},
         1,
         missing + ": Can't perform one of the following file operations: Open, Seek, Read, Close."},
        {{"--model", "wren", "--port", "/dev/null", good}, 2, "update: unknown model 'wren'"},
        {{"--model", "lark", good}, 2, "update: --port is required"},
        {{"--port", "/dev/null", good}, 2, "update: --model is required"},
        {{"--model", "lark", "--port", "/dev/null", "--timeout", "0", good}, 2, "update: --timeout wants seconds"},
        {{"--model", "lark", "--port", path("no-such-port"), good}, 1, "cannot open " + path("no-such-port")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = runCli(QStringList{"update"} + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(("aviary-cli: " + c.error).toLocal8Bit())) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << "no prompt when nothing was armed";
    }
}

} // namespace
