// read, write, ports: configurations to and from a device on a serial line.
#include "CliCommand.h"
#include "CliFiles.h"
#include "CliModels.h"
#include "CliSessionReport.h"
#include "ConfigFile.h"
#include "DeviceSession.h"
#include "PortLine.h"

#include <QSerialPortInfo>

namespace aviary::cli {

namespace {

const QString kOutput = QStringLiteral("output");
const QString kVerbose = QStringLiteral("verbose");
const QString kTimeout = QStringLiteral("timeout");
const QString kVerify = QStringLiteral("verify");

// Shared by read and write. The --timeout default in the help is SessionLimits' own deadline, with
// integer division dropping any fraction of a second.
QList<QCommandLineOption> exchangeOptions()
{
    return {CliModels::option(),
            portOption(),
            progressOption(),
            QCommandLineOption({QStringLiteral("v"), kVerbose}, QStringLiteral("Show the exchange's log lines.")),
            QCommandLineOption(kTimeout,
                               QStringLiteral("Seconds the whole command may take (default %1).")
                                   .arg(SessionLimits{}.deadlineMs / 1000),
                               QStringLiteral("SECONDS"))};
}

// The model and port of a device command, or nullptr after a usage error.
const CliModel *deviceTarget(const QCommandLineParser &parser, const QString &command, QString *port)
{
    // The model is checked before the port, so a missing model is reported without also
    // complaining about the port.
    const CliModel *model = CliModels::fromParser(parser, command);
    if (!model)
        return nullptr;
    const std::optional<QString> named = requiredPort(parser, command);
    if (!named)
        return nullptr;
    *port = *named;
    return model;
}

struct ExchangeOptions {
    bool progress = true;
    bool verbose = false;
    SessionLimits limits;
};

// nullopt after the usage error for a bad --timeout.
std::optional<ExchangeOptions> exchangeOptionsFrom(const QCommandLineParser &parser, const QString &command)
{
    // Progress comes from progressWanted rather than from this parser.
    ExchangeOptions options{progressWanted(), parser.isSet(kVerbose), {}};
    // The session's default deadline is the fallback, so without --timeout the limit is unchanged.
    // A nullopt means a usage error has already been printed.
    const std::optional<int> deadlineMs = secondsOption(parser, kTimeout, command, options.limits.deadlineMs);
    if (!deadlineMs)
        return std::nullopt;
    options.limits.deadlineMs = *deadlineMs;
    // Names the option in the session's deadline message.
    options.limits.deadlineSetting = QStringLiteral("--timeout");
    return options;
}

int read(const QCommandLineParser &parser, const QStringList &)
{
    QString port;
    const CliModel *model = deviceTarget(parser, QStringLiteral("read"), &port);
    if (!model)
        return kUsage;
    // -o is checked after model and port, so those errors come first.
    if (!parser.isSet(kOutput))
        return usageError(QStringLiteral("read"), QStringLiteral("-o OUT.ncfg is required"));
    const std::optional<ExchangeOptions> options = exchangeOptionsFrom(parser, QStringLiteral("read"));
    if (!options)
        return kUsage;
    QByteArray key;
    // The key must be installed before the line is built; the image is scrambled and checked with
    // it.
    if (!installedKey(model->model, &key))
        return kFailure;

    PortLine line(port);
    CliSessionReport report(options->progress, options->verbose);
    DeviceSession session(ExchangeProfile::forModel(model->model), key, line, report, options->limits);
    // exitStatus prints any failure lines; only on success is the image encoded and written.
    const SessionResult result = session.read();
    if (const int status = exitStatus(result); status != kSuccess)
        return status;
    ConfigFile::Check check = ConfigFile::Check::Ok;
    // The device's image is put into file form with the same key. An empty result means a failed
    // check, whose reason is printed.
    const QByteArray file = ConfigFile::encode(model->model, result.image, key, &check);
    if (file.isEmpty()) {
        printError(ConfigFile::describe(check));
        return kFailure;
    }
    // With -o -, the file goes to standard output.
    return writeOutput(parser.value(kOutput), file) ? kSuccess : kFailure;
}

int write(const QCommandLineParser &parser, const QStringList &args)
{
    QString port;
    const CliModel *model = deviceTarget(parser, QStringLiteral("write"), &port);
    if (!model)
        return kUsage;
    const std::optional<ExchangeOptions> options = exchangeOptionsFrom(parser, QStringLiteral("write"));
    if (!options)
        return kUsage;
    QByteArray key;
    QByteArray fileImage;
    if (!installedKey(model->model, &key) || !readConfigFile(*model, args.at(0), &fileImage))
        return kFailure;
    // As the window sends it: the file fills the form, the form builds the image.
    const Layout &layout = model->layout();
    // Decoding into the form and encoding back applies the layout's rules, so the device gets the
    // image the form builds rather than the file's bytes as they stand. A field that fails prints
    // every error, and nothing is sent.
    const Layout::Encoded encoded = layout.encode(layout.decode(fileImage));
    if (!encoded.ok()) {
        for (const FieldError &e : encoded.errors)
            printError(e.text());
        return kFailure;
    }
    PortLine line(port);
    CliSessionReport report(options->progress, options->verbose);
    DeviceSession session(ExchangeProfile::forModel(model->model), key, line, report, options->limits);
    // Without --verify, only the write's status counts.
    if (!parser.isSet(kVerify))
        return exitStatus(session.write(encoded.image));
    const SessionResult result = session.writeAndVerify(encoded.image, layout);
    const int status = exitStatus(result);
    // Differences are printed only for a verify mismatch, after the failure lines, in the plain
    // tab form; the status is already kFailure.
    if (result.ending == SessionResult::Ending::VerifyFailed)
        (void)printDifferences(layout, result.differences, false); // fails either way
    return status;
}

int ports(const QCommandLineParser &, const QStringList &)
{
    // Empty details are skipped, and the manufacturer is left out when it repeats the description,
    // so the third column can be empty.
    const QList<QSerialPortInfo> list = QSerialPortInfo::availablePorts();
    QByteArray out;
    for (const QSerialPortInfo &info : list) {
        QStringList about;
        if (!info.description().isEmpty())
            about << info.description();
        if (!info.manufacturer().isEmpty() && info.manufacturer() != info.description())
            about << info.manufacturer();
        if (!info.serialNumber().isEmpty())
            about << QStringLiteral("serial %1").arg(info.serialNumber());
        // Each line is converted to the local 8-bit encoding.
        out += QStringLiteral("%1\t%2\t%3\n")
                   .arg(info.portName(), info.systemLocation(), about.join(QStringLiteral(", ")))
                   .toLocal8Bit();
    }
    // printOut runs even with no ports. An empty list is still a success, with a note on standard
    // error.
    if (!printOut(out))
        return kFailure;
    if (list.isEmpty())
        printNote(QStringLiteral("no serial ports found"));
    return kSuccess;
}

// This lambda runs once, at static initialisation, and registers all three commands. read and
// write each add their own option to the shared set.
const bool registered = [] {
    QList<QCommandLineOption> readOptions = exchangeOptions();
    readOptions << QCommandLineOption({QStringLiteral("o"), kOutput}, QStringLiteral("The configuration file to write."),
                                      QStringLiteral("FILE"));
    CliCommands::add({
        QStringLiteral("read"),
        QStringLiteral("Read the configuration of a device into a file."),
        QStringLiteral("read --model MODEL --port PORT -o OUT.ncfg [--timeout SECONDS] [--progress] [-q | -v]"),
        QStringLiteral("Sends the read request as Aviary's \"Read Device\" does, checks the image that\n"
                       "comes back and writes it as a configuration file. A progress bar is drawn on\n"
                       "standard error when it is a terminal. Fails with \"Invalid Data\" when the\n"
                       "image fails its checks, and with \"Device Not Responding\" when the device does\n"
                       "not answer within the model's response time, or stops in the middle of the\n"
                       "image for that long.\n"
                       "Whatever the line sends, the command ends within --timeout seconds."),
        readOptions, 0, 0, read});
    QList<QCommandLineOption> writeOptions = exchangeOptions();
    writeOptions << QCommandLineOption(kVerify, QStringLiteral("Read the configuration back and compare."));
    // write takes exactly one argument, the input file read through args.at(0); read and ports
    // take none.
    CliCommands::add({
        QStringLiteral("write"),
        QStringLiteral("Write a configuration file to a device."),
        QStringLiteral("write --model MODEL --port PORT IN.ncfg [--verify] [--timeout SECONDS] [--progress] [-q | -v]"),
        QStringLiteral("Checks the file, builds the image from it as the configurator window does and\n"
                       "sends it as \"Write Device\" does, with the same waits. Succeeds when the device\n"
                       "confirms; fails with \"Device Not Responding\" when it does not within the\n"
                       "model's response time. Whatever the line sends, the command ends within\n"
                       "--timeout seconds (each of the write and, with --verify, the read back).\n"
                       "With --verify the configuration is read back once the device has confirmed:\n"
                       "\"Verified\" when it holds what was written; otherwise exit status 1 and the\n"
                       "fields that differ on standard output, as 'diff' prints them (written value,\n"
                       "then stored value)."),
        writeOptions, 1, 1, write});
    CliCommands::add({
        QStringLiteral("ports"),
        QStringLiteral("List the serial ports."),
        QStringLiteral("ports"),
        QStringLiteral("Prints one line per serial port: its name, its device file and what the system\n"
                       "says about it, separated by tabs."),
        {}, 0, 0, ports});
    return true;
}();

} // namespace

} // namespace aviary::cli
