// clock get|set: the device clock of the Heron3 and the Osprey, as the
// window's "Read Panel Timer" and "Set Panel Timer" use it.
#include "CliCommand.h"
#include "CliModels.h"
#include "CliSessionReport.h"
#include "DeviceClock.h"
#include "DeviceSession.h"
#include "ImageKeys.h"
#include "PortLine.h"

namespace aviary::cli {

namespace {

const QString kCommand = QStringLiteral("clock");
const QString kModel = QStringLiteral("model");
const QString kTime = QStringLiteral("time");
const QString kVerbose = QStringLiteral("verbose");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The list comes from each profile's hasClock, so help and error text follow the profiles rather
// than a fixed set of models.
QList<Model> clockModels()
{
    QList<Model> models;
    for (Model m : kAllModels)
        if (ExchangeProfile::forModel(m).hasClock())
            models << m;
    return models;
}

QString clockModelList() { return CliModels::idList(clockModels()); }

// Checks run in order: the action, whether --model is set, whether the model has a clock, the
// port, then whether --time is used with get. Each failure returns through usageError before the
// line is built.
int clock(const QCommandLineParser &parser, const QStringList &args)
{
    const QString action = args.at(0);
    if (action != QLatin1String("get") && action != QLatin1String("set"))
        return usageError(kCommand, QStringLiteral("'%1' is neither get nor set").arg(action));
    if (!parser.isSet(kModel))
        return usageError(kCommand, QStringLiteral("--model is required (%1)").arg(clockModelList()));
    const std::optional<Model> model = modelFromId(parser.value(kModel));
    // A known id whose model has no clock is refused the same way as an unknown id.
    if (!model || !clockModels().contains(*model))
        return usageError(kCommand, QStringLiteral("'%1' has no clock (known: %2)").arg(parser.value(kModel), clockModelList()));
    const std::optional<QString> port = requiredPort(parser, kCommand);
    if (!port)
        return kUsage;
    if (parser.isSet(kTime) && action == QLatin1String("get"))
        return usageError(kCommand, QStringLiteral("--time goes with set only"));

    // The clock commands are not scrambled: no image key is needed.
    PortLine line(*port);
    // The progress bar is always off here; only verbosity comes from the parser.
    CliSessionReport report(false, parser.isSet(kVerbose));
    SessionLimits limits;
    limits.deadlineSetting = QStringLiteral("--timeout"); // the deadline line as the other device commands print it
    // The installed key is passed as it is, even if empty; unlike installedKey, an empty key is
    // not an error here.
    DeviceSession session(ExchangeProfile::forModel(*model), ImageKeys::installed().keyFor(*model), line, report,
                          limits);
    if (action == QLatin1String("get")) {
        const SessionResult result = session.readClock();
        const int status = exitStatus(result);
        // The reply is printed only after the result's lines and a success status. A failed write
        // to standard output turns that success into kFailure.
        if (status == kSuccess && !printOut((result.clockText + QLatin1Char('\n')).toLatin1()))
            return kFailure;
        return status;
    }

    // Without --time, the computer's current local time is sent.
    QDateTime time = QDateTime::currentDateTime();
    if (parser.isSet(kTime)) {
        // The text must match kTimeFormat exactly; a value without seconds, for instance, is
        // invalid and refused as a usage error.
        time = QDateTime::fromString(parser.value(kTime), kTimeFormat);
        if (!time.isValid())
            return usageError(kCommand, QStringLiteral("--time '%1' is not \"YYYY-MM-DD hh:mm:ss\"").arg(parser.value(kTime)));
    }
    // A parsed time can still fail the record's conversion, such as a year outside the record's
    // range. Its error gives kFailure, not kUsage.
    const ClockRecord record = ClockRecord::fromLocalTime(time);
    if (!record.ok()) {
        printError(record.error);
        return kFailure;
    }
    const int status = exitStatus(session.setClock(record.bytes));
    // The time printed is the record's bytes turned back into text, not the --time string.
    if (status == kSuccess && !printOut((ClockRecord::text(record.bytes) + QLatin1Char('\n')).toLatin1()))
        return kFailure;
    return status;
}

// Registered at static initialisation through this namespace-scope constant; the two counts fit
// the single get|set argument.
const bool registered = CliCommands::add({
    kCommand,
    QStringLiteral("Set or read the clock of a device."),
    QStringLiteral("clock get|set --model MODEL --port PORT [--time \"YYYY-MM-DD hh:mm:ss\"] [-q | -v]"),
    QStringLiteral("set sends \"\\rSetTimer\" and the six bytes year-2000, month, day, hour,\n"
                   "minute, second of the computer's local time (or of --time), 100 ms after\n"
                   "opening the port, and prints the time sent as \"YY/MM/DD hh:mm:ss\". No answer\n"
                   "is awaited. A year outside 2000..2099 is refused.\n"
                   "get sends \"\\rGetTimer\" and prints the device's \"SystemTime\" reply as\n"
                   "\"YY/MM/DD hh:mm:ss\" (each byte with at least two digits); it fails after\n"
                   "1000 ms without a complete reply."),
    {QCommandLineOption(kModel, QStringLiteral("Device model: %1.").arg(clockModelList()), QStringLiteral("MODEL")),
     portOption(),
     QCommandLineOption(kTime, QStringLiteral("set: this local time instead of the computer's clock."),
                        QStringLiteral("\"YYYY-MM-DD hh:mm:ss\"")),
     QCommandLineOption({QStringLiteral("v"), kVerbose}, QStringLiteral("Show the exchange's log lines."))},
    1, 1, clock});

} // namespace

} // namespace aviary::cli
