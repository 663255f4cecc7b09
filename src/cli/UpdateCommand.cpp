// update: a firmware file to a device's bootloader over a serial line.
#include "CliCommand.h"
#include "CliModels.h"
#include "CliSessionReport.h"
#include "DeviceSession.h"
#include "FirmwareSender.h"
#include "HidBackend.h"
#include "PortLine.h"


namespace aviary::cli {

namespace {

// update declares its own --model option and checks it against its own list, instead of using
// CliModels::fromParser.
const QString kModel = QStringLiteral("model");
const QString kTimeout = QStringLiteral("timeout");
const QString kVerbose = QStringLiteral("verbose");
const QString kUsb = QStringLiteral("usb");
const QString kCommand = QStringLiteral("update");

const QString kDeadline = QStringLiteral("deadline");

// Both defaults are given in seconds and turned into milliseconds for secondsOption: 60 s becomes
// 60000 ms, and 3600 s becomes 3600000 ms.
constexpr int kDefaultTimeoutSeconds = 60;
// A 16 MiB file takes about 25 minutes of line time at 115200 baud.
constexpr int kDefaultDeadlineSeconds = 3600;

// The models whose bootloader listens on the serial line (Finchv2's is reached over USB).
QList<Model> serialBootloaderModels()
{
    // This list decides which models need --port; it is combined with Finchv2 to build the list
    // shown in help and error texts.
    return {Model::Lark, Model::Finch, Model::Puffin, Model::Plover, Model::Heron3, Model::Osprey};
}

// Finchv2 is added here only so that help and error texts name it.
QString modelList() { return CliModels::idList(serialBootloaderModels() + QList<Model>{Model::Finchv2}); }

int update(const QCommandLineParser &parser, const QStringList &args)
{
    if (!parser.isSet(kModel))
        return usageError(kCommand, QStringLiteral("--model is required (%1)").arg(modelList()));
    const std::optional<Model> model = modelFromId(parser.value(kModel));
    // model is an optional. An empty one never equals Finchv2, so an unknown id fails the check on
    // the next line.
    const bool overUsb = model == Model::Finchv2;
    if (!model || !(serialBootloaderModels().contains(*model) || overUsb))
        return usageError(kCommand,
                          QStringLiteral("unknown model '%1' (known: %2)").arg(parser.value(kModel), modelList()));
    // Finchv2's bootloader is reached over USB, every other over a serial line.
    if (overUsb != parser.isSet(kUsb))
        return usageError(kCommand, overUsb ? QStringLiteral("the finchv2 bootloader is reached over USB: give --usb")
                                            : QStringLiteral("--usb is for finchv2 only"));
    std::optional<QString> port;
    // port is assigned inside the condition, so it stays empty for Finchv2. A serial update
    // without a usable port ends with the usage status.
    if (!overUsb && !(port = requiredPort(parser, kCommand)))
        return kUsage;

    // Both limits are checked before the firmware file is read, so a bad option value never
    // touches the file.
    const std::optional<int> timeoutMs = secondsOption(parser, kTimeout, kCommand, kDefaultTimeoutSeconds * 1000);
    if (!timeoutMs)
        return kUsage;
    const std::optional<int> deadlineMs = secondsOption(parser, kDeadline, kCommand, kDefaultDeadlineSeconds * 1000);
    if (!deadlineMs)
        return kUsage;
    SessionLimits limits;
    limits.firmwareAnswerMs = *timeoutMs;
    limits.firmwareDeadlineMs = *deadlineMs;
    // The option's name is stored in SessionLimits along with the deadline.
    limits.firmwareDeadlineSetting = QStringLiteral("--deadline");

    const QString path = args.at(0);
    QString reason;
    // readFile puts its own explanation in reason, which is printed after the fixed first line.
    const std::optional<QByteArray> file = FirmwareSender::readFile(path, &reason);
    if (!file) {
        printError(QStringLiteral("%1: Can't perform one of the following file operations: Open, Seek, Read, Close.")
                       .arg(path));
        printError(reason);
        return kFailure;
    }
    // An empty file is refused before any device is contacted.
    if (file->isEmpty()) {
        printError(QStringLiteral("%1: the firmware file is empty").arg(path));
        return kFailure;
    }

    // An update over USB never opens the line.
    PortLine line(port.value_or(QString()));
    CliSessionReport report(progressWanted(), parser.isSet(kVerbose));
    // One session object handles both paths. It gets the model's exchange profile, the line, the
    // report for progress and log lines, and the limits.
    DeviceSession session(ExchangeProfile::forModel(*model), QByteArray(), line, report, limits);
    const SessionResult result =
        overUsb ? session.updateFirmwareOverUsb(HidBackend::system(), *file) : session.updateFirmware(*file);
    // exitStatus maps the failed result to the command's status.
    if (!result.ok())
        return exitStatus(result);
    // This note is shown only with -v. A transferMs of 12345 prints as 12.345, the milliseconds
    // divided by 1000 and shown with three decimals.
    if (report.verbose())
        printNote(QStringLiteral("%1 blocks, %2 bytes in %3 s from \"BOOT\" to the end")
                      .arg(result.blocks)
                      .arg(result.fileBytes)
                      .arg(result.transferMs / 1000.0, 0, 'f', 3));
    // Success also requires that the closing line reaches standard output.
    return printOut("Firmware file has been sent\n") ? kSuccess : kFailure;
}

// update takes one positional argument, the firmware file. --usb and --port together select the
// path, and the checks above enforce which one applies.
const bool registered = [] {
    CliCommands::add({
        kCommand,
        QStringLiteral("Update the firmware of a device through its bootloader."),
        QStringLiteral("update --model MODEL (--port PORT | --usb) FILE.enc [--timeout SECONDS] [--deadline SECONDS] [--progress] [-q | -v]"),
        QStringLiteral(
            "Sends a firmware file as Aviary's \"Update\" does. Prints \"Please connect and\n"
            "reset your hardware\" and waits for the bootloader to announce itself after the\n"
            "reset, answers it, and sends the file block by block, each after the device's\n"
            "\"ACK\", with a progress bar on a terminal. Succeeds at the end of the file\n"
            "(\"Firmware file has been sent\"). Fails with the window's texts (\"Update file\n"
            "is damaged, CRC ERROR...\", \"Update failure\") when the device refuses the\n"
            "file or a block runs past the end of the file, when the bootloader does not\n"
            "answer within the time-out, or an \"ACK\" does not come within it, and when the\n"
            "whole update has not ended within the deadline.\n"
            "A Finchv2 is updated over USB (--usb): the command waits for the device to be\n"
            "plugged in (within the time-out), its bootloader is answered by \"CON\", the\n"
            "blocks go out as output reports, and it ends with \"RESET\" after the whole\n"
            "file; an earlier \"RESET\" or a report the system does not take is a failure."),
        {QCommandLineOption(kModel, QStringLiteral("Device model: %1.").arg(modelList()), QStringLiteral("MODEL")),
         portOption(),
         QCommandLineOption(kUsb, QStringLiteral("Finchv2: the bootloader on the first USB device 1234:2222.")),
         QCommandLineOption(kTimeout,
                            QStringLiteral("Seconds to wait for the USB device to appear and for the "
                                           "bootloader, and then for each \"ACK\" (default %1).")
                                .arg(kDefaultTimeoutSeconds),
                            QStringLiteral("SECONDS")),
         QCommandLineOption(kDeadline,
                            QStringLiteral("Seconds the whole update may take (default %1).").arg(kDefaultDeadlineSeconds),
                            QStringLiteral("SECONDS")),
         progressOption(),
         QCommandLineOption({QStringLiteral("v"), kVerbose}, QStringLiteral("Show the exchange's log lines."))},
        1,
        1,
        update});
    return true;
}();

} // namespace

} // namespace aviary::cli
