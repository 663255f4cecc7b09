// Every fault the simulated device injects, against every model aviary-cli
// reaches over a serial line, for read, write and firmware update. Each row
// checks the exact texts and exit status, that the command let go of the line
// and that no file was written, replaced or left behind.
//
// Left out of the table, as they cannot happen or are no fault there:
// - finchv2: aviary-cli holds no Finchv2 configuration (its window only reads
//   one and cannot build one), and its bootloader speaks USB, which a
//   pseudo-terminal cannot carry;
// - puffin read and write: it has no configuration, only a bootloader;
// - osprey bad image checksum: its read answer carries no 32-bit checksum;
// - finch bad image checksum: the Finch checks only a read answer's frame
//   checksum and takes the image as it comes;
// - a cut answer after the first "CfgOK" or "ACK": once it cuts one, the
//   device stays silent;
// - WRITEERROR and no "CfgOK" for read and update: they answer a written part.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "ConfigFile.h"
#include "DevsimProcess.h"
#include "FirmwareFile.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace aviary;

namespace {

enum class Op { Read, Write, Update };

struct Row {
    std::string name;
    Model model;
    Op op;
    QStringList faults;         // aviary-devsim options
    QString killAfter;          // kill the device once its log shows this
    int killDelayMs;            // and this long after
    int exitCode;
    QStringList err;            // standard error, "aviary-cli: " left off; PORT: the line's path
    enum Line { Free, HungUp, Dead } line = Free; // the line after the command
};

const char kNotResponding[] = "Device Not Responding";
const char kInvalid[] = "Invalid Data";
const char kGone[] = "the port PORT went away";
const char kUpdateFailure[] = "Update failure";
const char kBootPrompt[] = "Please connect and reset your hardware";

// Noise before every token, output in random pieces with pauses between.
QStringList noisyLine(int largestPiece)
{
    return {"--noise", "20", "--chunks", QString::number(largestPiece), "--chunk-delay", "2", "--seed", "7"};
}
const QStringList kNoisyLine = noisyLine(50);

struct ModelFacts {
    Model model;
    const char *defaultFile; // the device's starting configuration, beside the program
    int readParts;
    bool imageChecksum;      // a read checks the 32-bit image checksum
    int frameSize;           // the read answer's frame after "CFGDATASEND"
    QString noAnswer;        // why a command that hears nothing ends
};

QString noAnswerWithin(int ms) { return QStringLiteral("no answer within the device's response time (%1 ms)").arg(ms); }

const QList<ModelFacts> &configurationModels()
{
    static const QList<ModelFacts> models = {
        // The Lark starts no response timer after a read request: silence ends it.
        {Model::Lark, "Lark_Default.ncfg", 1, true, 4098,
         QStringLiteral("nothing received for the device's response time (3000 ms)")},
        {Model::Finch, "Finch_Default.ncfg", 1, false, 4098, noAnswerWithin(3000)},
        {Model::Plover, "Plover_Default.ncfg", 2, true, 8196, noAnswerWithin(1000)},
        {Model::Heron3, "Heronv3_Default.ncfg", 2, true, 8196, noAnswerWithin(1000)},
        {Model::Osprey, "Osprey_Default.ncfg", 3, false, 12294, noAnswerWithin(3000)},
    };
    return models;
}

std::string rowName(Model model, const std::string &what) { return modelId(model).toStdString() + "_" + what; }

std::vector<Row> readRows()
{
    std::vector<Row> rows;
    for (const ModelFacts &m : configurationModels()) {
        const auto add = [&](const std::string &what, QStringList faults, int exitCode, QStringList err,
                             Row::Line line = Row::Free, const QString &killAfter = {}) {
            rows.push_back({rowName(m.model, what), m.model, Op::Read, faults, killAfter, 300, exitCode, err, line});
        };
        for (int part = 1; part <= m.readParts; ++part)
            add("frameChecksumPart" + std::to_string(part), {"--bad-frame-crc", QString::number(part)}, 1, {kInvalid});
        if (m.imageChecksum)
            add("imageChecksum", {"--bad-image-crc"}, 1, {kInvalid});
        add("silent", {"--silent"}, 1, {m.noAnswer, kNotResponding});
        const QString half = QString::number(m.frameSize / 2);
        add("truncated", {"--truncate", half}, 1, {m.noAnswer, kNotResponding});
        add("hangUpMidFrame", {"--hangup-at", half}, 1, {kGone}, Row::HungUp);
        add("noisyLine", kNoisyLine, 0, {"Configuration was received"});
        // Paced slowly, the frame is under way (about 300 bytes in) when the device dies.
        add("killedMidFrame", {"--baud", "9600"}, 1, {kGone}, Row::Dead, "read request");
    }
    return rows;
}

// An Osprey part the device refused, or that never reached it whole.
QString partNotWritten(int part)
{
    const QString kept = part == 1   ? QStringLiteral("nothing was written")
                         : part == 2 ? QStringLiteral("part 1 stays written in the device")
                                     : QStringLiteral("parts 1 to %1 stay written in the device").arg(part - 1);
    return QStringLiteral("Part %1 of the configuration was not written; %2").arg(part).arg(kept);
}

// An Osprey part that reached the device whole, but whose answer never came.
QString partNotConfirmed(int part)
{
    const char *holds[] = {
        "the device may hold part 1 of the new configuration and parts 2–3 of the old",
        "the device holds part 1 of the new configuration, may hold part 2 of the new one and holds part 3 of the old",
        "the device holds parts 1–2 of the new configuration and may hold part 3 of the new one",
    };
    return QStringLiteral("Part %1 of the configuration was not confirmed; %2; read it back or write again")
        .arg(part)
        .arg(QString::fromUtf8(holds[part - 1]));
}

// A write answered once that reached the device whole without its answer.
const char kMayHoldEither[] = "The configuration was not confirmed; the device may hold the new configuration or "
                              "the old one; read it back or write again";

std::vector<Row> writeRows()
{
    std::vector<Row> rows;
    const auto add = [&](Model model, const std::string &what, QStringList faults, int exitCode, QStringList err,
                         Row::Line line = Row::Free, const QString &killAfter = {}) {
        rows.push_back({rowName(model, what), model, Op::Write, faults, killAfter, 0, exitCode, err, line});
    };
    const auto part = [](int p) { return QString::number(p); };
    const auto each = [](int parts, const std::function<void(int)> &f) {
        for (int p = 1; p <= parts; ++p)
            f(p);
    };
    const QString deviceDiesAfter = QStringLiteral("not answered (fault)");
    // The first "CfgOK" arrives as "Cf", then nothing: as good as no answer.
    const QStringList kTruncatedCfgOk{"--truncate-ack", "2"};
    constexpr int kWrittenFrame = 4098; // one written part with its checksum

    // The Lark knows no "WRITEERROR": a refusal is as good as silence.
    const QStringList larkSilent{noAnswerWithin(3000), kMayHoldEither, kNotResponding};
    add(Model::Lark, "writeErrorPart1", {"--write-error-part", "1"}, 1, larkSilent);
    add(Model::Lark, "noCfgOkPart1", {"--no-cfgok-part", "1"}, 1, larkSilent);
    add(Model::Lark, "truncatedCfgOk", kTruncatedCfgOk, 1, larkSilent);
    add(Model::Lark, "silent", {"--silent"}, 1, larkSilent);
    add(Model::Lark, "noisyLine", kNoisyLine, 0, {"Configuration was sent"});
    add(Model::Lark, "killedAwaitingCfgOk", {"--no-cfgok-part", "1"}, 1, {kGone, kMayHoldEither}, Row::Dead,
        deviceDiesAfter);

    // Finch: the sealed write on the write thread, 4000 ms for "CfgOK".
    add(Model::Finch, "writeErrorPart1", {"--write-error-part", "1"}, 1, {"Write ERROR", "Write Error"});
    add(Model::Finch, "noCfgOkPart1", {"--no-cfgok-part", "1"}, 1, {kMayHoldEither, kNotResponding});
    add(Model::Finch, "truncatedCfgOk", kTruncatedCfgOk, 1, {kMayHoldEither, kNotResponding});
    add(Model::Finch, "silent", {"--silent"}, 1, {kMayHoldEither, kNotResponding});
    add(Model::Finch, "noisyLine", kNoisyLine, 0, {"Configuration was sent"});
    add(Model::Finch, "killedAwaitingCfgOk", {"--no-cfgok-part", "1"}, 1, {kGone, kMayHoldEither, kNotResponding},
        Row::Dead, deviceDiesAfter);

    // Plover and Heron3 answer the two parts once, after part 2.
    for (Model m : {Model::Plover, Model::Heron3}) {
        const QStringList silent{noAnswerWithin(1000), kMayHoldEither, kNotResponding};
        each(2, [&](int p) {
            add(m, "writeErrorPart" + std::to_string(p), {"--write-error-part", part(p)}, 1, {"Write ERROR"});
            add(m, "noCfgOkPart" + std::to_string(p), {"--no-cfgok-part", part(p)}, 1, silent);
        });
        add(m, "silent", {"--silent"}, 1, silent);
        add(m, "truncatedCfgOk", kTruncatedCfgOk, 1, silent);
        add(m, "noisyLine", kNoisyLine, 0, {"Configuration was sent"});
        add(m, "killedAwaitingCfgOk", {"--no-cfgok-part", "2"}, 1, {kGone, kMayHoldEither}, Row::Dead,
            deviceDiesAfter);
    }

    // Osprey: three parts, each acknowledged; a failure names the part.
    each(3, [&](int p) {
        add(Model::Osprey, "writeErrorPart" + std::to_string(p), {"--write-error-part", part(p)}, 1,
            {"Write ERROR", partNotWritten(p), "Write Error"});
        add(Model::Osprey, "noCfgOkPart" + std::to_string(p), {"--no-cfgok-part", part(p)}, 1,
            {partNotConfirmed(p), kNotResponding});
    });
    add(Model::Osprey, "silent", {"--silent"}, 1, {partNotConfirmed(1), kNotResponding});
    // Part 1 is stored, but the program cannot know it.
    add(Model::Osprey, "truncatedCfgOk", kTruncatedCfgOk, 1, {partNotConfirmed(1), kNotResponding});
    add(Model::Osprey, "noisyLine", kNoisyLine, 0, {"Configuration was sent"});
    // Part 1 is stored; the device dies while part 2 waits for its "CfgOK".
    add(Model::Osprey, "killedAwaitingCfgOkPart2", {"--no-cfgok-part", "2"}, 1,
        {kGone, partNotConfirmed(2), kNotResponding}, Row::Dead, deviceDiesAfter);

    // The device hangs up early in the last part's frame, once the program
    // has handed all of it to the line and waits for "CfgOK": the part never
    // reached the device whole.
    for (const ModelFacts &m : configurationModels()) {
        const QString inLastPart = QString::number(m.frameSize - kWrittenFrame + 500);
        QStringList err{kGone};
        if (m.model == Model::Osprey)
            err << partNotWritten(3) << kNotResponding;
        else if (m.readParts == 2)
            err << "The configuration was not confirmed; the device may hold part 1 of the new configuration and "
                   "part 2 of the old; read it back or write again";
        else if (m.model == Model::Finch)
            err << "The configuration was not written; nothing was written" << kNotResponding;
        else
            err << "The configuration was not written; nothing was written";
        add(m.model, "hangUpInLastPart", {"--hangup-heard", inLastPart}, 1, err, Row::HungUp);
    }
    // Hung up in part 1, the line is gone when part 2 is sent 800 ms later.
    // Busy with those 800 ms, the program learns of it only then, after part
    // 1 was due out: for all it can tell, part 1 may have reached the device.
    add(Model::Plover, "hangUpMidPart1", {"--hangup-heard", "2049"}, 1,
        {"cannot send on PORT: Input/output error",
         "The configuration was not confirmed; the device may hold part 1 of the new configuration and part 2 of "
         "the old; read it back or write again"},
        Row::HungUp);

    // Answers at the wrong time, from a device that takes in bytes no faster
    // than the line brings them: only an answer heard once a part has gone
    // out answers it. A success holds only when the device holds it all.
    const QString delay500{"500"};
    for (const ModelFacts &m : configurationModels()) {
        const int parts = m.model == Model::Osprey ? 3 : m.readParts;
        add(m.model, "twiceCfgOk", {"--twice-cfgok-part", part(1)}, 0, {"Configuration was sent"});
        add(m.model, "lateCfgOk", {"--late-cfgok-part", part(parts), "--cfgok-delay", delay500}, 0,
            {"Configuration was sent"});
    }
    const QStringList earlyUnanswered{kMayHoldEither, kNotResponding};
    add(Model::Lark, "earlyCfgOk", {"--early-cfgok-part", "1"}, 1, QStringList{noAnswerWithin(3000)} + earlyUnanswered);
    add(Model::Finch, "earlyCfgOk", {"--early-cfgok-part", "1"}, 1, earlyUnanswered);
    for (Model m : {Model::Plover, Model::Heron3})
        each(2, [&](int p) {
            add(m, "earlyCfgOkPart" + std::to_string(p), {"--early-cfgok-part", part(p)}, 1,
                QStringList{noAnswerWithin(1000)} + earlyUnanswered);
        });
    each(3, [&](int p) {
        add(Model::Osprey, "earlyCfgOkPart" + std::to_string(p), {"--early-cfgok-part", part(p)}, 1,
            {partNotConfirmed(p), kNotResponding});
        // The repeated answer to part 1 comes while part 2 is on its way.
        if (p > 1)
            add(Model::Osprey, "twiceCfgOkPart1NoCfgOkPart" + std::to_string(p),
                {"--twice-cfgok-part", "1", "--no-cfgok-part", part(p)}, 1, {partNotConfirmed(p), kNotResponding});
    });
    // Each part's repeated answer comes while the next is on its way.
    add(Model::Osprey, "twiceCfgOkPart2", {"--twice-cfgok-part", "2"}, 0, {"Configuration was sent"});
    return rows;
}

// SIZE in a fault stands for the firmware file's size.
std::vector<Row> updateRows()
{
    std::vector<Row> rows;
    for (Model m : {Model::Lark, Model::Finch, Model::Puffin, Model::Plover, Model::Heron3, Model::Osprey}) {
        // The Puffin knows its file's size, and answers its last block with "RESET".
        const QStringList device = m == Model::Puffin ? QStringList{"--reset-after", "0.2", "--firmware-size", "SIZE"}
                                                      : QStringList{"--reset-after", "0.2"};
        const auto add = [&](const std::string &what, QStringList faults, int exitCode, QStringList err,
                             Row::Line line = Row::Free, const QString &killAfter = {}) {
            rows.push_back({rowName(m, what), m, Op::Update, device + faults, killAfter, 0, exitCode, err, line});
        };
        add("silent", {"--silent"}, 1, {"no bootloader answered within 1 s (was the device reset?)", kUpdateFailure});
        add("crcErrorBlock2", {"--crc-error-block", "2"}, 1, {"Update file is damaged, CRC ERROR...", kUpdateFailure});
        add("noisyLine", noisyLine(5), 0, {});
        // Each "ACK" paced to about 60 ms: a dozen blocks are still to go when the device dies.
        add("killedMidTransfer", {"--verbose", "--baud", "1200"}, 1, {kGone, kUpdateFailure}, Row::Dead,
            "firmware block 2:");
        // About half of the file is sent when the bootloader hangs up.
        add("hangUpMidTransfer", {"--hangup-heard", "1000"}, 1, {kGone, kUpdateFailure}, Row::HungUp);
        // The first block's "ACK" arrives as "A", then nothing.
        add("truncatedAck", {"--truncate-ack", "1"}, 1,
            {"the device stopped answering: no \"ACK\" within 1 s", kUpdateFailure});
    }
    return rows;
}

// Every file below dir, by its path relative to dir, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(path.mid(dir.size()), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

// The command let go of the line: it opens again, and is not left in the
// exclusive use a serial port is put in while it is open.
::testing::AssertionResult lineReleased(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ::testing::AssertionFailure() << "cannot open " << path.toStdString() << ": " << std::strerror(errno);
    int exclusive = 0;
    const bool asked = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    ::close(fd);
    if (!asked)
        return ::testing::AssertionFailure() << "TIOCGEXCL failed on " << path.toStdString();
    if (exclusive)
        return ::testing::AssertionFailure() << path.toStdString() << " is still held for exclusive use";
    return ::testing::AssertionSuccess();
}

QStringList linesOf(const QByteArray &text) { return QString::fromLocal8Bit(text).split('\n', Qt::SkipEmptyParts); }

class FaultMatrix : public CliTestDir, public ::testing::WithParamInterface<Row>
{
protected:
    QString defaultFile(Model model) const
    {
        for (const ModelFacts &m : configurationModels())
            if (m.model == model)
                return QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/") + QString::fromLatin1(m.defaultFile);
        return {};
    }
    QTemporaryDir deviceFiles; // the simulator's dumps, apart from the files the command may touch
};

TEST_P(FaultMatrix, EndsWithItsTextsAndWritesNothing)
{
    const Row &row = GetParam();
    ASSERT_TRUE(deviceFiles.isValid());
    const QString id = modelId(row.model);

    // What the command works on: a configuration file to send, a firmware
    // file, or a read's target: an earlier read that a failed read must leave
    // as it is, or (against a silent device) a name that must stay unused.
    QStringList args;
    const bool overEarlierRead = !row.faults.contains("--silent");
    const QString output = path(overEarlierRead ? "earlier.ncfg" : "new.ncfg");
    test::FirmwareFile firmware;
    if (row.op == Op::Read) {
        if (overEarlierRead)
            write(output, "an earlier read");
        args = {"read", "-o", output};
    } else if (row.op == Op::Write) {
        const QString config = path("sent.ncfg");
        write(config, read(defaultFile(row.model)));
        args = {"write", config};
    } else {
        QList<int> lengths{5, 300, 0x80, 1, 700, 2};
        lengths += QList<int>(12, 64);
        firmware = test::buildFirmware(lengths, test::lengthOrderOf(row.model), 3);
        const QString file = path("fw.enc");
        write(file, firmware.file);
        args = {"update", "--timeout", "1", file};
    }
    args << "--model" << id;
    if (row.op != Op::Update)
        args << "--timeout" << "20";

    QStringList devsimArgs{"--model", id, "--dump-firmware", deviceFiles.filePath("fw.bin"), "--dump-image",
                           deviceFiles.filePath("image.bin")};
    if (row.op == Op::Write)
        devsimArgs << "--blank"; // so that what a write stores shows
    for (QString a : row.faults)
        devsimArgs << a.replace(QLatin1String("SIZE"), QString::number(firmware.file.size()));
    DevsimProcess device(devsimArgs);
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    args << "--port" << device.port();
    const QMap<QString, QByteArray> before = filesBelow(dir.path());

    QProcess cli;
    cli.setWorkingDirectory(dir.path()); // a stray file would land here too
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AVIARY_DATA_DIR"), QStringLiteral(AVIARY_BIN_DIR));
    cli.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    cli.start(cliPath(), args);
    ASSERT_TRUE(cli.waitForStarted(5000));
    if (!row.killAfter.isEmpty()) {
        EXPECT_TRUE(device.waitForLog(row.killAfter, 10000)) << device.log().toStdString();
        QThread::msleep(row.killDelayMs);
        device.kill();
    }
    const bool ended = cli.waitForFinished(30000);
    if (!ended) {
        cli.kill();
        cli.waitForFinished(2000);
    }
    ASSERT_TRUE(ended) << "still running after " << clock.elapsed() << " ms";
    // What the device holds the moment the command has ended.
    const QByteArray storedImage = read(deviceFiles.filePath("image.bin"));
    const QByteArray err = cli.readAllStandardError();
    const QStringList out = linesOf(cli.readAllStandardOutput());

    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), row.exitCode) << err.toStdString() << device.log().toStdString();
    QStringList expected;
    for (const QString &line : row.err)
        expected << QStringLiteral("aviary-cli: ") + QString(line).replace(QLatin1String("PORT"), device.port());
    EXPECT_EQ(linesOf(err), expected) << err.toStdString();
    if (row.op == Op::Update) {
        QStringList prompts{kBootPrompt};
        if (row.exitCode == 0)
            prompts << "Firmware file has been sent";
        EXPECT_EQ(out, prompts);
    } else {
        EXPECT_TRUE(out.isEmpty()) << out.join('|').toStdString();
    }

    switch (row.line) {
    case Row::Free: EXPECT_TRUE(lineReleased(device.port())); break;
    case Row::HungUp: EXPECT_TRUE(device.waitForLog("hung up the line", 5000)) << device.log().toStdString(); break;
    case Row::Dead: break; // the line went with the device
    }

    const QMap<QString, QByteArray> after = filesBelow(dir.path());
    EXPECT_EQ(after.keys(), before.keys()) << "no file added or removed";
    if (row.exitCode != 0) {
        EXPECT_TRUE(after == before) << "a file changed";
        return;
    }
    // A clean exchange over the noisy line gets everything through.
    if (row.op == Op::Read) {
        const ConfigFile::Decoded got = ConfigFile::decode(row.model, read(output), key(row.model));
        const ConfigFile::Decoded stored = ConfigFile::decode(row.model, read(defaultFile(row.model)), key(row.model));
        ASSERT_TRUE(got.ok()) << ConfigFile::describe(got.check).toStdString();
        ASSERT_TRUE(stored.ok());
        EXPECT_EQ(got.image.toHex(), stored.image.toHex());
    } else if (row.op == Op::Write) {
        // Success is said only once the device holds every part.
        const ConfigFile::Decoded sent = ConfigFile::decode(row.model, read(defaultFile(row.model)), key(row.model));
        ASSERT_TRUE(sent.ok());
        QByteArray expected = sent.image;
        if (row.model == Model::Plover || row.model == Model::Heron3)
            expected.replace(4096, 2, storedImage.mid(4096, 2)); // part 1's frame checksum travels there
        EXPECT_EQ(storedImage.toHex(), expected.toHex());
    } else if (row.op == Op::Update) {
        QByteArray stored;
        for (int i = 0; i < 100 && stored != firmware.data; ++i, QThread::msleep(20))
            stored = read(deviceFiles.filePath("fw.bin"));
        EXPECT_TRUE(stored == firmware.data) << stored.size() << " of " << firmware.data.size() << " bytes";
    }
}

void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

std::string nameOf(const ::testing::TestParamInfo<Row> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Read, FaultMatrix, ::testing::ValuesIn(readRows()), nameOf);
INSTANTIATE_TEST_SUITE_P(Write, FaultMatrix, ::testing::ValuesIn(writeRows()), nameOf);
INSTANTIATE_TEST_SUITE_P(Update, FaultMatrix, ::testing::ValuesIn(updateRows()), nameOf);

} // namespace
