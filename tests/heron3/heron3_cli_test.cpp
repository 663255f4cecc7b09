// aviary-cli with the Heron3: the default configuration built from the form
// defaults, and read, edit and write against the simulated Heron3.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "ConfigFile.h"
#include "DevsimProcess.h"
#include "Heron3Layout.h"
#include "FileMode.h"
#include "SmallFilesystem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace aviary;

namespace {

// Fixture helpers that move a configuration between three forms: the .ncfg file, its decoded
// layout value and the JSON the CLI reads and writes. Tests compare files by the value the window
// would show and feed edited JSON back through the CLI's encode command.
class Heron3Cli : public CliTestDir
{
protected:
    static ConfigValue shown(const QByteArray &file)
    {
        // Decodes with the installed Heron3 key and then the layout. A failed check is recorded
        // with its described reason, but the layout still decodes whatever image came back, so the
        // test goes on to its comparison.
        const auto decoded = ConfigFile::decode(Model::Heron3, file, key(Model::Heron3));
        EXPECT_TRUE(decoded.ok()) << ConfigFile::describe(decoded.check).toStdString();
        return heron3Layout().decode(decoded.image);
    }
    QJsonObject decodedJson(const QString &file)
    {
        // Parses the CLI's standard output as one JSON object. A nonzero exit is recorded as a
        // failure, and output that is not JSON gives an empty object, so the field checks that
        // follow fail rather than crash.
        const CliRun json = runCli({"decode", "--model", "heron3", file});
        EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
        return QJsonDocument::fromJson(json.out).object();
    }
    QString encodedFile(const char *name, const QJsonObject &root)
    {
        const QString file = path(name);
        // "-" makes encode read the JSON from standard input. The path is returned whether or not
        // encode succeeded, and the exit check records the failure.
        const CliRun run = runCli({"encode", "--model", "heron3", "-", "-o", file}, QJsonDocument(root).toJson());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return file;
    }
    // Sets one cell of a table row in the JSON form.
    static void setCell(QJsonObject &root, const char *table, int row, const char *column, const QJsonValue &value)
    {
        // toArray and toObject hand back copies, so each level is taken out, changed and put back
        // in turn; assigning only to r would leave root unchanged.
        QJsonArray rows = root[table].toArray();
        QJsonObject r = rows[row].toObject();
        r[column] = value;
        rows[row] = r;
        root[table] = rows;
    }
};

} // namespace

TEST_F(Heron3Cli, DefaultConfigurationIsTheFormDefaults)
{
    const QByteArray staged = read(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Heronv3_Default.ncfg"));
    // A staged file of any other length is not a Heron3 image, and the checks below would compare
    // something else.
    ASSERT_EQ(staged.size(), heron3::kImageSize);
    // What the window shows after loading it: its own defaults with the rule
    // of "NRV 03" applied, OUT6 "PGM" as it started.
    EXPECT_EQ(shown(staged), heron3Layout().normalized(heron3Layout().defaults()));

    // The CLI's defaults command must rebuild the staged file byte for byte, so the shipped file
    // and the one the CLI makes cannot drift apart.
    const CliRun made = runCli({"defaults", "--model", "heron3", "-o", path("d.ncfg")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(read(path("d.ncfg")), staged);

    // Decoding it back checks a few form defaults and that every table keeps its full row count.
    // Output index 5 is the sixth row, OUT6.
    const QJsonObject root = decodedJson(path("d.ncfg"));
    EXPECT_EQ(root["model"].toString(), "heron3");
    EXPECT_EQ(root["dataProtocol"].toString(), "NRV 03");
    EXPECT_EQ(root["testTime"].toString(), "13:00");
    EXPECT_EQ(root["zones"].toArray().size(), heron3::kZoneRows);
    EXPECT_EQ(root["statusEvents"].toArray().size(), heron3::kEventRows);
    EXPECT_EQ(root["outputs"].toArray().at(5).toObject()["definition"].toString(), "PGM");
    EXPECT_EQ(root["users"].toArray().size(), heron3::kUserRows);
}

TEST_F(Heron3Cli, EncodeRefusesWhatCannotBeStoredNamingTheField)
{
    QJsonObject root = decodedJson(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Heronv3_Default.ncfg"));
    const struct {
        const char *key;
        QJsonValue value;
    } cases[] = {{"testTime", "07:"}, {"pgmPulseTime", ""}, {"accountNumber", "00ab"}};
    for (const auto &c : cases) {
        // Each case starts from a fresh copy of the valid root, so exactly one field is wrong.
        // Exit code 1, the key named in the error, and no output file together show the whole
        // write was refused.
        QJsonObject bad = root;
        bad[c.key] = c.value;
        const CliRun run = runCli({"encode", "--model", "heron3", "-", "-o", path("bad.ncfg")}, QJsonDocument(bad).toJson());
        EXPECT_EQ(run.exitCode, 1) << c.key;
        EXPECT_TRUE(run.err.contains(c.key)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("bad.ncfg")));
    }
}

TEST_F(Heron3Cli, ReadEditWriteAndTheDeviceHoldsIt)
{
    const QString dump = path("device.ncfg");
    // The device's configuration is dumped to this path, and the test reads it back to see what a
    // write left on the device.
    DevsimProcess device({"--model", "heron3", "--dump-config", dump});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

    const CliRun got = runCli({"read", "--model", "heron3", "--port", device.port(), "-o", path("read.ncfg")});
    ASSERT_EQ(got.exitCode, 0) << got.err.toStdString();
    EXPECT_TRUE(got.err.contains("Configuration was received"));
    // A device started without --config must read back as the staged default file. The comparison
    // is on decoded values, not bytes.
    EXPECT_EQ(shown(read(path("read.ncfg"))),
              shown(read(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Heronv3_Default.ncfg"))));

    // Edits in both parts of the image: fields, a zone, an event, an output
    // and the last user.
    QJsonObject root = decodedJson(path("read.ncfg"));
    root["accountNumber"] = "00AB";
    root["testTime"] = "07:05";
    // The "AKC" data protocol here is what makes transportProtocol UDP in the check below, since
    // the test never sets the transport.
    root["dataProtocol"] = "AKC";
    root["toNext"] = true;
    root["smsCmsTel2"] = "37060000002";
    setCell(root, "zones", 3, "definition", "fire");
    setCell(root, "zones", 7, "restoreText", "Mains back");
    setCell(root, "statusEvents", 11, "enable", false);
    setCell(root, "outputs", 5, "definition", "DIAL");
    setCell(root, "users", 0, "code", "12");
    setCell(root, "users", 39, "tel", "12345678901234567");
    setCell(root, "users", 39, "active", true);
    const QString edited = encodedFile("edited.ncfg", root);

    const CliRun sent = runCli({"write", "--model", "heron3", "--port", device.port(), edited});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString() << device.log().toStdString();
    EXPECT_TRUE(sent.err.contains("Configuration was sent"));

    // The dump must decode exactly as the encoded edited file does. The single-field checks after
    // it then name which edit was lost when they differ.
    const ConfigValue stored = shown(read(dump));
    EXPECT_EQ(stored, shown(read(edited)));
    EXPECT_EQ(stored.text("accountNumber"), "00AB");
    EXPECT_EQ(stored.text("testTime"), "07:05");
    EXPECT_EQ(stored.index("transportProtocol"), heron3::kUdp) << "AKC forces UDP";
    EXPECT_TRUE(stored.checked("toNext"));
    EXPECT_EQ(stored.cell("zones", 3, "definition"), std::optional<FieldValue>(QStringLiteral("fire")));
    EXPECT_EQ(stored.cell("zones", 7, "restoreText"), std::optional<FieldValue>(QStringLiteral("Mains back")));
    EXPECT_EQ(stored.cell("statusEvents", 11, "enable"), std::optional<FieldValue>(false));
    EXPECT_EQ(stored.cell("outputs", 5, "definition"), std::optional<FieldValue>(QStringLiteral("DIAL")));
    EXPECT_EQ(stored.cell("users", 0, "code"), std::optional<FieldValue>(QStringLiteral("12")));
    EXPECT_EQ(stored.cell("users", 39, "tel"), std::optional<FieldValue>(QStringLiteral("12345678901234567")));

    // A second read over the line gives the same value, so the device itself holds the write and
    // not only the dump file.
    const CliRun back = runCli({"read", "--model", "heron3", "--port", device.port(), "-o", path("back.ncfg")});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(shown(read(path("back.ncfg"))), stored);
}

// ---- the device clock -------------------------------------------------------

TEST_F(Heron3Cli, ClockSetThenGetEndToEnd)
{
    // Each model gets the same set and get, and SCOPED_TRACE names the model in any failure.
    for (const char *model : {"heron3", "osprey"}) {
        SCOPED_TRACE(model);
        DevsimProcess device({"--model", model});
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();

        const CliRun set = runCli({"clock", "set", "--model", model, "--port", device.port(), "--time", "2031-02-03 14:05:09"});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        // The CLI echoes the time in the device's form, yy/MM/dd HH:mm:ss: 2031-02-03 14:05:09
        // prints as 31/02/03 14:05:09.
        EXPECT_EQ(set.out, "31/02/03 14:05:09\n");

        const CliRun get = runCli({"clock", "get", "--model", model, "--port", device.port()});
        ASSERT_EQ(get.exitCode, 0) << get.err.toStdString() << device.log().toStdString();
        // The device's clock has run on since it was set.
        const QString shown = QString::fromLatin1(get.out).trimmed();
        EXPECT_TRUE(shown.startsWith("31/02/03 14:05:")) << shown.toStdString();
        // The seconds follow the second colon; "31/02/03 14:05:13" gives 13. A range of 9 to 20
        // allows up to eleven seconds between the set and the get.
        const int seconds = shown.section(':', 2).toInt();
        EXPECT_GE(seconds, 9);
        EXPECT_LE(seconds, 20);
    }
}

TEST_F(Heron3Cli, ClockSetFromTheComputersClock)
{
    DevsimProcess device({"--model", "heron3"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    const QDateTime before = QDateTime::currentDateTime();
    const CliRun set = runCli({"clock", "set", "--model", "heron3", "--port", device.port()});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    // Without --time the computer's clock is sent. The two-digit year echoed back is prefixed with
    // "20" to parse.
    const QDateTime sent = QDateTime::fromString("20" + QString::fromLatin1(set.out).trimmed(), "yyyy/MM/dd HH:mm:ss");
    ASSERT_TRUE(sent.isValid()) << set.out.toStdString();
    // secsTo(before) is before minus sent. Between -60 and 1, the sent time is at most one second
    // earlier than the time taken before the run (whole seconds), and at most a minute later.
    EXPECT_GE(sent.secsTo(before), -60);
    EXPECT_LE(sent.secsTo(before), 1);

    const CliRun get = runCli({"clock", "get", "--model", "heron3", "--port", device.port()});
    ASSERT_EQ(get.exitCode, 0) << get.err.toStdString();
    const QDateTime held = QDateTime::fromString("20" + QString::fromLatin1(get.out).trimmed(), "yyyy/MM/dd HH:mm:ss");
    // The held time may have run on from the sent one, but never backwards and by no more than a
    // minute.
    EXPECT_GE(sent.secsTo(held), 0);
    EXPECT_LE(sent.secsTo(held), 60);
}

TEST_F(Heron3Cli, ClockGetWithoutACompleteReplyFailsAfterOneSecond)
{
    // Each fault leaves the get without a complete reply: a silent device, or the short clock
    // reply with 0 and with 5.
    const QStringList faults[] = {{"--silent"}, {"--short-clock-reply", "0"}, {"--short-clock-reply", "5"}};
    for (const QStringList &fault : faults) {
        SCOPED_TRACE(fault.join(' ').toStdString());
        DevsimProcess device(QStringList{"--model", "heron3"} + fault);
        ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
        QElapsedTimer clock;
        clock.start();
        const CliRun get = runCli({"clock", "get", "--model", "heron3", "--port", device.port()});
        // The time covers the whole CLI run, process start included. At least 1000 ms means it
        // never gives up before its reply timer, and under 3000 ms means it does not wait long
        // past it.
        const qint64 ms = clock.elapsed();
        EXPECT_EQ(get.exitCode, 1);
        EXPECT_TRUE(get.out.isEmpty()) << get.out.toStdString();
        EXPECT_TRUE(get.err.contains("no clock reply within 1000 ms")) << get.err.toStdString();
        EXPECT_GE(ms, 1000) << "the 1000 ms reply timer, after the request";
        EXPECT_LT(ms, 3000);
    }
}

TEST_F(Heron3Cli, ClockRefusesWhatItCannotSend)
{
    // --verbose fills the device log that the last check searches for SetTimer.
    DevsimProcess device({"--model", "heron3", "--verbose"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    // Exit code 1 is for a well-formed time whose year lies outside 2000 to 2099. Exit code 2 is
    // for arguments that are not usable: an impossible date, a time in the echoed yy/MM/dd form,
    // --time with get, and a subcommand that is neither.
    const struct {
        QStringList args;
        int exitCode;
        const char *message;
    } cases[] = {
        {{"set", "--time", "2100-01-01 00:00:00"}, 1, "2000 to 2099"},
        {{"set", "--time", "1999-12-31 23:59:59"}, 1, "2000 to 2099"},
        {{"set", "--time", "2031-02-30 10:00:00"}, 2, "is not"},
        {{"set", "--time", "31/02/03 14:05:09"}, 2, "is not"},
        {{"get", "--time", "2031-02-03 14:05:09"}, 2, "set only"},
        {{"tick"}, 2, "neither get nor set"},
    };
    for (const auto &c : cases) {
        const CliRun run = runCli(QStringList{"clock"} + c.args + QStringList{"--model", "heron3", "--port", device.port()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // A model without a clock is refused with exit code 2, and SetTimer absent from the verbose
    // log shows none of the runs above reached the device with a set.
    const CliRun plover = runCli({"clock", "get", "--model", "plover", "--port", device.port()});
    EXPECT_EQ(plover.exitCode, 2);
    EXPECT_TRUE(plover.err.contains("has no clock")) << plover.err.toStdString();
    EXPECT_FALSE(device.log().contains("SetTimer")) << "nothing was sent";
}

// ---- the configuration report --------------------------------------------------

namespace {

// The text of a PDF as pdftotext (poppler-utils) reads it, ligatures undone.
QString pdfText(const QString &pdf)
{
    // If pdftotext is missing, the failed expectation is recorded and the process has no program,
    // so the text comes back empty and every search below fails too.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    EXPECT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    // -layout keeps the page's lines, and "-" sends the text to standard output. NFKC
    // normalization turns ligature characters such as "ﬁ" into plain letters so searches for the
    // headings match.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace

TEST_F(Heron3Cli, ReportIsASearchablePdfWithoutSecrets)
{
    QJsonObject root = decodedJson(QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Heronv3_Default.ncfg"));
    // Every password and user code gets a distinctive value that must not appear in the report.
    // The telephone numbers set alongside must appear.
    root["pinCode"] = "4826";
    root["cmsSmsPassword"] = "Qz81Xk";
    root["remoteControlPassword"] = "Wv72Jm";
    root["dataPassword"] = "Lp63Hn";
    root["gprsPassword"] = "gP5wR";
    root["smsCmsTel2"] = "37060000002";
    root["smsCmsTel2Enable"] = true;
    setCell(root, "users", 0, "code", "7391");
    setCell(root, "users", 12, "code", "5062");
    setCell(root, "users", 12, "tel", "37069998877");
    setCell(root, "zones", 1, "alarm", true);
    const QString file = encodedFile("secrets.ncfg", root);

    const QString pdf = path("report.pdf");
    const CliRun run = runCli({"report", "--model", "heron3", file, "-o", pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(read(pdf).startsWith("%PDF-"));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Heronv3 configuration report")) << text.toStdString();
    // Each heading is searched from where the one before was found, so they must come in this
    // order. std::max keeps at from dropping to -1 when a heading is missing, so the later ones
    // are still searched from the last good place.
    int at = 0;
    for (const char *heading : {"General setings", "Inputs", "Outputs", "Comunications", "SMS to USER",
                                "DIALING to USER", "Status Events", "Users"}) {
        const int found = text.indexOf(QLatin1String(heading), at);
        EXPECT_GE(found, 0) << heading << " missing or out of order";
        at = std::max(at, found);
    }
    for (const char *secret : {"4826", "Qz81Xk", "Wv72Jm", "Lp63Hn", "gP5wR", "7391", "5062"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(text.contains("*****"));
    EXPECT_TRUE(text.contains("37069998877")) << "user numbers are printed";
    EXPECT_TRUE(text.contains(QStringLiteral("37060000002")));
    // U+2611 is the checked ballot box and U+2610 the empty one. Zone row 1's alarm is set so at
    // least one box is checked.
    EXPECT_TRUE(text.contains(QStringLiteral("\u2611")) && text.contains(QStringLiteral("\u2610"))) << "box marks";
    EXPECT_TRUE(text.contains("Page: 1"));
    EXPECT_TRUE(text.contains("Page: 2")) << "the footer on every page";

    // Only the Heron3 has a report; the output is required.
    EXPECT_EQ(runCli({"report", "--model", "plover", file, "-o", pdf}).exitCode, 2);
    EXPECT_EQ(runCli({"report", "--model", "heron3", file}).exitCode, 2);
}

// The report goes through the same writer as every other output: whole or
// not at all (a full disk fails the command and keeps the old file), and a
// new report file is its owner's alone.
TEST_F(Heron3Cli, ReportIsWrittenWholeOrNotAtAll)
{
    const QString config = QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Heronv3_Default.ncfg");
    const CliRun made = runCli({"report", "--model", "heron3", config, "-o", path("r.pdf")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(read(path("r.pdf")).startsWith("%PDF-"));
    // Owner read and write with no other bits: a new report is created with mode 0600.
    EXPECT_EQ(fileMode(path("r.pdf")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The 4 KiB filesystem is too small for a report, so each write runs out of space.
    SmallFilesystem fs;
    if (!fs.mounted())
        GTEST_SKIP() << "cannot mount a 4 KiB tmpfs here (" << qPrintable(fs.reason()) << ")";
    for (const char *name : {"r.pdf", "r.html", "r.odt"}) {
        const QString target = fs.filePath(QString::fromLatin1(name));
        write(target, "old report");
        const CliRun run = runCli({"report", "--model", "heron3", config, "-o", target});
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_TRUE(run.err.contains("disk full")) << run.err.toStdString();
        EXPECT_EQ(read(target), "old report") << name;
        // Listing hidden files as well shows that no leftover or temporary file stays beside the
        // target. The target is removed before the next name so each listing holds only the one
        // file.
        EXPECT_EQ(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(name)});
        QFile::remove(target);
    }
}
