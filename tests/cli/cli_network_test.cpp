// aviary-cli through a real serial server: ser2net, configured as
// docs/network.md says, serves aviary-devsim's pseudo-terminal on the
// loopback, raw (tcp://) and with RFC 2217 (rfc2217://).
//
// - Read, write with --verify and firmware update of every model reached over
//   a serial line, and the clock, over both schemes. The images are chosen so
//   that their scrambled frames are full of 0xFF bytes, which Telnet doubles,
//   and so are the firmware files.
// - Faults, each run twice: once over the pseudo-terminal with the serial
//   fault it stands for, once through the server. Both runs must end alike:
//   the same exit status and the same lines on standard error (the port's
//   name aside), no file touched. The server killed mid-transfer stands for
//   the device dying; a server that accepts and never sends for a silent
//   device; the device hanging up behind the server for a hang-up.
// - Ports that cannot be reached, and names that are no ports.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "ConfigFile.h"
#include "DevsimProcess.h"
#include "FirmwareFile.h"
#include "ImagesOf0xFF.h"
#include "LoopbackListener.h"
#include "Ser2netProcess.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace aviary;
using aviary::test::defaultFile;
using aviary::test::fileBytes;
using aviary::test::imageFullOf0xFF;
using aviary::test::scrambled0xFF;

namespace {

enum class Scheme { Raw, Rfc2217 };

std::string schemeName(Scheme s) { return s == Scheme::Raw ? "tcp" : "rfc2217"; }


// A firmware file whose blocks are mostly 0xFF, with 0xFF in their lengths too.
test::FirmwareFile firmwareFullOf0xFF(Model model)
{
    test::FirmwareFile fw = test::buildFirmware({0xFF, 0x1FF, 64, 0xFF, 300, 7}, test::lengthOrderOf(model), 5);
    // Keep the lengths, make two of every three data bytes 0xFF.
    test::FirmwareFile out;
    qsizetype data = 0;
    for (qsizetype at = 0; at < fw.file.size();) {
        const int length = test::lengthOrderOf(model) == LengthOrder::HighFirst
                               ? (uint8_t(fw.file[at]) << 8 | uint8_t(fw.file[at + 1]))
                               : (uint8_t(fw.file[at + 1]) << 8 | uint8_t(fw.file[at]));
        out.file += fw.file.mid(at, 2);
        at += 2;
        for (int i = 0; i < length; ++i, ++at, ++data) {
            const char byte = data % 3 == 2 ? fw.file[at] : char(0xFF);
            out.file += byte;
            out.data += byte;
        }
    }
    return out;
}

// aviary-devsim with ser2net in front of it.
struct ServedDevice {
    explicit ServedDevice(const QStringList &devsimArguments)
        : device(devsimArguments), server(device.port())
    {
    }
    QString url(Scheme s) const { return s == Scheme::Raw ? server.rawUrl() : server.rfc2217Url(); }
    DevsimProcess device;
    Ser2netProcess server;
};

class OverSer2net : public CliTestDir
{
protected:
    void SetUp() override
    {
        CliTestDir::SetUp();
        if (Ser2netProcess::program().isEmpty())
            GTEST_SKIP() << Ser2netProcess::skipReason().toStdString();
        ASSERT_TRUE(deviceFiles.isValid());
    }
    QString devicePath(const char *name) const { return deviceFiles.filePath(QLatin1String(name)); }
    QTemporaryDir deviceFiles; // the simulator's dumps, apart from the files the commands touch
};

// ---------------------------------------------------------------- transfers

struct Transfer {
    Model model;
    Scheme scheme;
};

class NetworkTransfer : public OverSer2net, public ::testing::WithParamInterface<Transfer>
{
};

TEST_P(NetworkTransfer, ReadWriteWithVerifyAndClock)
{
    const Transfer t = GetParam();
    const QString id = modelId(t.model);
    const QByteArray key = CliTestDir::key(t.model);
    const QByteArray image = imageFullOf0xFF(t.model, key);
    ASSERT_FALSE(image.isEmpty());
    EXPECT_GT(scrambled0xFF(image, key), image.size() / 3) << "the frames carry many 0xFF bytes";
    const QString imageFile = devicePath("start.bin");
    write(imageFile, image);

    ServedDevice served({"--model", id, "--image", imageFile, "--dump-image", devicePath("stored.bin")});
    ASSERT_TRUE(served.server.ok()) << served.device.log().toStdString() << served.server.log().toStdString();
    const QString port = served.url(t.scheme);

    const CliRun read = runCli({"read", "-q", "--model", id, "--port", port, "-o", path("read.ncfg")});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString() << served.server.log().toStdString();
    EXPECT_TRUE(read.err.isEmpty()) << read.err.toStdString();
    const ConfigFile::Decoded got = ConfigFile::decode(t.model, CliTestDir::read(path("read.ncfg")), key);
    ASSERT_TRUE(got.ok()) << ConfigFile::describe(got.check).toStdString();
    EXPECT_EQ(got.image.toHex(), image.toHex());

    // The configuration read, written back as the window would write it
    // (the form rebuilds the image, so bytes outside its fields go) and
    // read back to verify. Its frames still carry many 0xFF bytes.
    const CliRun written = runCli({"write", "-v", "--verify", "--model", id, "--port", port, path("read.ncfg")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString() << served.device.log().toStdString();
    EXPECT_TRUE(written.err.contains("Configuration was sent")) << written.err.toStdString();
    EXPECT_TRUE(written.err.contains("Verified")) << written.err.toStdString();
    const QByteArray stored = fileBytes(devicePath("stored.bin"));
    ASSERT_EQ(stored.size(), image.size());
    EXPECT_NE(stored, image) << "the device holds the image the form built";
    EXPECT_GE(scrambled0xFF(stored, key), 32);

    if (t.model == Model::Heron3 || t.model == Model::Osprey) {
        const CliRun set = runCli({"clock", "set", "--model", id, "--port", port, "--time", "2031-02-03 04:05:06"});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        const CliRun get = runCli({"clock", "get", "--model", id, "--port", port});
        ASSERT_EQ(get.exitCode, 0) << get.err.toStdString();
        EXPECT_TRUE(get.out.startsWith("31/02/03 04:05:0")) << get.out.toStdString();
    }
}

std::vector<Transfer> transfers()
{
    std::vector<Transfer> out;
    for (Model m : {Model::Lark, Model::Finch, Model::Plover, Model::Heron3, Model::Osprey})
        for (Scheme s : {Scheme::Raw, Scheme::Rfc2217})
            out.push_back({m, s});
    return out;
}

void PrintTo(const Transfer &t, std::ostream *os) { *os << modelId(t.model).toStdString() << " " << schemeName(t.scheme); }

std::string transferName(const ::testing::TestParamInfo<Transfer> &info)
{
    return modelId(info.param.model).toStdString() + "_" + schemeName(info.param.scheme);
}

INSTANTIATE_TEST_SUITE_P(Configuration, NetworkTransfer, ::testing::ValuesIn(transfers()), transferName);

class NetworkUpdate : public OverSer2net, public ::testing::WithParamInterface<Transfer>
{
};

TEST_P(NetworkUpdate, SendsTheWholeFirmware)
{
    const Transfer t = GetParam();
    const test::FirmwareFile firmware = firmwareFullOf0xFF(t.model);
    ASSERT_GT(firmware.file.count(char(0xFF)), firmware.file.size() / 2);
    const QString file = path("fw.enc");
    write(file, firmware.file);
    ServedDevice served(test::bootloaderArguments(t.model, devicePath("fw.bin"), firmware,
                                                  t.model == Model::Puffin ? QStringList{"--firmware-size", "SIZE"}
                                                                           : QStringList{}));
    ASSERT_TRUE(served.server.ok()) << served.device.log().toStdString() << served.server.log().toStdString();

    const CliRun run = runCli({"update", "-q", "--model", modelId(t.model), "--timeout", "5", "--port",
                               served.url(t.scheme), file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << served.device.log().toStdString();
    EXPECT_TRUE(run.out.contains("Firmware file has been sent")) << run.out.toStdString();
    QByteArray stored;
    for (int i = 0; i < 100 && stored != firmware.data; ++i, QThread::msleep(20))
        stored = CliTestDir::read(devicePath("fw.bin"));
    EXPECT_TRUE(stored == firmware.data) << stored.size() << " of " << firmware.data.size() << " bytes";
}

std::vector<Transfer> updates()
{
    std::vector<Transfer> out;
    for (Model m : {Model::Lark, Model::Finch, Model::Puffin, Model::Plover, Model::Heron3, Model::Osprey})
        for (Scheme s : {Scheme::Raw, Scheme::Rfc2217})
            out.push_back({m, s});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Firmware, NetworkUpdate, ::testing::ValuesIn(updates()), transferName);

// ---------------------------------------------------------------- faults

enum class Op { Read, Write, Update };

// A fault over the network, and the serial fault that must end the same way.
struct Fault {
    std::string name;
    Model model;
    Op op;
    Scheme scheme;
    enum Kind {
        ServerKilled,  // serially: the device killed at the same moment
        SilentServer,  // a listener that accepts and never sends; serially: --silent
        DeviceHangsUp, // the devsim fault behind the server; serially: the same fault
    } kind;
    QStringList devsim;  // aviary-devsim's fault options (SIZE: the firmware file's size)
    QString killAfter;   // ServerKilled: once the device's log shows this
    int killDelayMs = 0; // and this long after
};

// Every file below dir, by its path relative to dir, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path.mid(dir.size()), fileBytes(path));
    }
    return files;
}

struct Ending {
    int exitCode = -1;
    QStringList err; // the port's name replaced by PORT
    QStringList out;
    bool filesUntouched = false;
};

class NetworkFault : public OverSer2net, public ::testing::WithParamInterface<Fault>
{
protected:
    // Runs the fault's command against port while whileRunning plays its part.
    Ending run(const Fault &f, const QString &port, const std::function<void()> &whileRunning)
    {
        QTemporaryDir work;
        const QString output = work.filePath(QStringLiteral("earlier.ncfg"));
        const QString config = work.filePath(QStringLiteral("sent.ncfg"));
        const QString fw = work.filePath(QStringLiteral("fw.enc"));
        write(output, "an earlier read");
        write(config, CliTestDir::read(defaultFile(f.model == Model::Puffin ? Model::Lark : f.model)));
        write(fw, firmware.file);
        QStringList args;
        switch (f.op) {
        case Op::Read: args = {"read", "-o", output, "--timeout", "20"}; break;
        case Op::Write: args = {"write", config, "--timeout", "20"}; break;
        case Op::Update: args = {"update", "--timeout", "3", fw}; break;
        }
        args << "--model" << modelId(f.model) << "--port" << port;
        const QMap<QString, QByteArray> before = filesBelow(work.path());

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("AVIARY_DATA_DIR"), QStringLiteral(AVIARY_BIN_DIR));
        cli.setProcessEnvironment(env);
        cli.setWorkingDirectory(work.path());
        cli.start(cliPath(), args);
        Ending ending;
        if (!cli.waitForStarted(5000))
            return ending;
        whileRunning();
        if (!cli.waitForFinished(30000)) {
            cli.kill();
            cli.waitForFinished(2000);
            return ending;
        }
        ending.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        for (const QString &line : QString::fromLocal8Bit(cli.readAllStandardError()).split('\n', Qt::SkipEmptyParts))
            ending.err << QString(line).replace(port, QLatin1String("PORT"));
        ending.out = QString::fromLocal8Bit(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ending.filesUntouched = filesBelow(work.path()) == before;
        return ending;
    }

    QStringList devsimArguments(const Fault &f) const
    {
        QStringList args{"--model", modelId(f.model)};
        if (f.op == Op::Update)
            args << "--reset-after" << "0.2";
        for (QString a : f.devsim)
            args << a.replace(QLatin1String("SIZE"), QString::number(firmware.file.size()));
        return args;
    }

    test::FirmwareFile firmware;
};

TEST_P(NetworkFault, EndsAsTheSerialFaultItStandsFor)
{
    const Fault f = GetParam();
    // Enough blocks that a kill lands in the middle of the transfer.
    QList<int> lengths{5, 300, 0xFF, 1, 700, 2};
    lengths += QList<int>(12, 64);
    firmware = test::buildFirmware(lengths, test::lengthOrderOf(f.model), 3);

    const auto killWhen = [&f](DevsimProcess &device, const std::function<void()> &kill) {
        return [&device, &f, kill] {
            if (f.killAfter.isEmpty())
                return;
            EXPECT_TRUE(device.waitForLog(f.killAfter, 10000)) << device.log().toStdString();
            QThread::msleep(f.killDelayMs);
            kill();
        };
    };

    // Over the pseudo-terminal, with the serial fault: once for both schemes.
    static std::map<std::string, Ending> serialEndings;
    const std::string serialCase = f.name.substr(0, f.name.rfind('_'));
    if (!serialEndings.count(serialCase)) {
        QStringList args = devsimArguments(f);
        if (f.kind == Fault::SilentServer)
            args << "--silent";
        DevsimProcess device(args);
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        serialEndings[serialCase] = run(f, device.port(), killWhen(device, [&device] { device.kill(); }));
    }
    const Ending serial = serialEndings[serialCase];

    // Through the server.
    Ending network;
    if (f.kind == Fault::SilentServer) {
        test::LoopbackListener silent;
        ASSERT_TRUE(silent.ok());
        network = run(f, f.scheme == Scheme::Raw ? silent.url("tcp") : silent.url("rfc2217"), [&silent] {
            EXPECT_TRUE(silent.accept(5000)) << "the command connects";
        });
    } else {
        ServedDevice served(devsimArguments(f));
        ASSERT_TRUE(served.server.ok()) << served.device.log().toStdString() << served.server.log().toStdString();
        network = run(f, served.url(f.scheme), killWhen(served.device, [&served] { served.server.kill(); }));
    }

    RecordProperty("serial_ending", serial.err.join(QLatin1String(" | ")).toStdString());
    EXPECT_EQ(serial.exitCode, 1) << serial.err.join('\n').toStdString();
    EXPECT_TRUE(serial.err.join('\n').contains("PORT") || f.kind == Fault::SilentServer)
        << "the serial run ended for the fault: " << serial.err.join('\n').toStdString();
    EXPECT_EQ(network.exitCode, serial.exitCode);
    EXPECT_EQ(network.err, serial.err) << "through the server:\n"
                                       << network.err.join('\n').toStdString() << "\nover the serial line:\n"
                                       << serial.err.join('\n').toStdString();
    EXPECT_EQ(network.out, serial.out);
    EXPECT_TRUE(serial.filesUntouched);
    EXPECT_TRUE(network.filesUntouched);
}

std::vector<Fault> faults()
{
    std::vector<Fault> out;
    for (Scheme s : {Scheme::Raw, Scheme::Rfc2217}) {
        const std::string scheme = "_" + schemeName(s);
        // Paced slowly, the frame is under way (about 300 bytes in) when the server dies.
        out.push_back({"lark_readServerKilled" + scheme, Model::Lark, Op::Read, s, Fault::ServerKilled,
                       {"--baud", "9600"}, "read request", 300});
        out.push_back({"osprey_readServerKilled" + scheme, Model::Osprey, Op::Read, s, Fault::ServerKilled,
                       {"--baud", "9600"}, "read request", 300});
        out.push_back({"heron3_writeServerKilled" + scheme, Model::Heron3, Op::Write, s, Fault::ServerKilled,
                       {"--no-cfgok-part", "2"}, "not answered (fault)"});
        // Each "ACK" paced to about 60 ms: a dozen blocks are still to go when the server dies.
        out.push_back({"lark_updateServerKilled" + scheme, Model::Lark, Op::Update, s, Fault::ServerKilled,
                       {"--verbose", "--baud", "1200"}, "firmware block 2:"});
        out.push_back({"plover_readSilentServer" + scheme, Model::Plover, Op::Read, s, Fault::SilentServer, {}});
        out.push_back({"lark_readSilentServer" + scheme, Model::Lark, Op::Read, s, Fault::SilentServer, {}});
        out.push_back({"osprey_writeSilentServer" + scheme, Model::Osprey, Op::Write, s, Fault::SilentServer, {}});
        out.push_back({"puffin_updateSilentServer" + scheme, Model::Puffin, Op::Update, s, Fault::SilentServer, {}});
        out.push_back({"finch_readHangUpBehindServer" + scheme, Model::Finch, Op::Read, s, Fault::DeviceHangsUp,
                       {"--hangup-at", "2049"}});
        out.push_back({"heron3_updateHangUpBehindServer" + scheme, Model::Heron3, Op::Update, s,
                       Fault::DeviceHangsUp, {"--hangup-heard", "1000"}});
    }
    return out;
}

void PrintTo(const Fault &f, std::ostream *os) { *os << f.name; }

std::string faultName(const ::testing::TestParamInfo<Fault> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Faults, NetworkFault, ::testing::ValuesIn(faults()), faultName);

// ---------------------------------------------------------------- unreachable

// No server needed: nothing answers, or nothing is tried.
using NetworkPortName = CliTestDir;

TEST_F(NetworkPortName, APortThatCannotBeReachedEndsWithTheSystemsReason)
{
    const quint16 closed = Ser2netProcess::freeLoopbackPort();
    // A wrong port, and a wrong host: a loopback address nothing listens on
    // (a name would be looked up at the site's resolver, off this machine).
    for (const QString &where : {QStringLiteral("127.0.0.1:%1").arg(closed), QStringLiteral("127.0.0.2:%1").arg(closed)}) {
        for (const char *scheme : {"tcp", "rfc2217"}) {
            const QString port = QStringLiteral("%1://%2").arg(QLatin1String(scheme), where);
            SCOPED_TRACE(port.toStdString());
            const CliRun run = runCli({"read", "--model", "lark", "--port", port, "-o", path("x.ncfg")});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, QStringLiteral("aviary-cli: cannot connect to %1: Connection refused\n").arg(where).toLocal8Bit());
            EXPECT_FALSE(QFile::exists(path("x.ncfg")));
        }
    }
    const CliRun update = runCli({"update", "--model", "puffin", "--port",
                                  QStringLiteral("tcp://127.0.0.1:%1").arg(closed), AVIARY_SOURCE_DIR "/README.md"});
    EXPECT_EQ(update.exitCode, 1);
    EXPECT_EQ(update.err, QStringLiteral("aviary-cli: cannot connect to 127.0.0.1:%1: Connection refused\n").arg(closed).toLocal8Bit());
}

TEST_F(NetworkPortName, ThatIsNotWellFormedIsAUsageError)
{
    const struct {
        const char *port;
        const char *error;
    } cases[] = {
        {"tcp://panel", "The port number is missing. A network port is written tcp://HOST:PORT or rfc2217://HOST:PORT."},
        {"rfc2217://panel:99999", "\"99999\" is not a port number (1 to 65535). A network port is written "
                                  "tcp://HOST:PORT or rfc2217://HOST:PORT."},
    };
    for (const auto &c : cases) {
        const CliRun run = runCli({"write", "--model", "lark", "--port", c.port, defaultFile(Model::Lark)});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, QStringLiteral("aviary-cli: write: --port %1: %2\nTry 'aviary-cli write --help'.\n")
                               .arg(QLatin1String(c.port), QLatin1String(c.error))
                               .toLocal8Bit());
    }
}

} // namespace
