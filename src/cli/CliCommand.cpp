/*
 * Keeps a process-wide list of commands that other files add themselves to, and runCli dispatches
 * a command line to them. It answers general help, per-command help and the version, and otherwise
 * builds a QCommandLineParser from the chosen command's options plus -q and -h, then checks the
 * positional count. After parsing, runCli stores -q and --progress in a file-level struct that
 * printNote and progressWanted read later, so those two reflect the options only once runCli has
 * parsed them. The remaining helpers print to standard error with the "aviary-cli: " prefix, turn
 * usage errors into status 2, and check --port and seconds values.
 */
#include "CliCommand.h"

#include "AtomicFile.h"
#include "NetworkAddress.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace aviary::cli {

namespace {

const QString kQuiet = QStringLiteral("quiet");
const QString kProgress = QStringLiteral("progress");
const QString kVerbose = QStringLiteral("verbose");

// What standard error carries besides errors, from the running command's options.
struct StandardErrorUse {
    bool quiet = false;
    bool progressForced = false;
};
// Both flags stay false until runCli sets them; before that, printNote prints everything and
// progressWanted depends only on whether standard error is a terminal.
StandardErrorUse standardErrorUse;

QList<CliCommand> &registry()
{
    // A function-local static is built on first use, so commands added from static initialisers in
    // other files find the list constructed whatever order those files initialise in.
    static QList<CliCommand> commands;
    return commands;
}

QCommandLineOption quietOption()
{
    return QCommandLineOption({QStringLiteral("q"), kQuiet}, QStringLiteral("Print nothing but errors."));
}

QString optionLine(const QCommandLineOption &o)
{
    QStringList names;
    for (const QString &n : o.names())
        names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString left = names.join(QStringLiteral(", "));
    if (!o.valueName().isEmpty())
        left += QLatin1Char(' ') + o.valueName();
    // A field width of -22 left-aligns the names in 22 columns: "-q, --quiet" (11 characters) gets
    // 11 spaces before its description, and longer names push the description right.
    return QStringLiteral("  %1 %2\n").arg(left, -22).arg(o.description());
}

QString generalHelp()
{
    QString text = QStringLiteral("Usage: aviary-cli COMMAND [OPTIONS] [ARGUMENTS]\n\n"
                                  "Reads, writes and converts configurations of Aviary devices.\n\n"
                                  "Commands:\n");
    // A copy is sorted, so the registry keeps its order and the pointers that find() returns still
    // point at the same commands.
    QList<CliCommand> sorted = registry();
    std::sort(sorted.begin(), sorted.end(), [](const CliCommand &a, const CliCommand &b) { return a.name < b.name; });
    for (const CliCommand &c : sorted)
        text += QStringLiteral("  %1 %2\n").arg(c.name, -10).arg(c.summary);
    text += QStringLiteral("\nOptions:\n  %1 %2\n  %3 %4\n")
                .arg(QStringLiteral("-h, --help"), -22)
                .arg(QStringLiteral("Show this help."))
                .arg(QStringLiteral("--version"), -22)
                .arg(QStringLiteral("Show the version."));
    text += QStringLiteral("\n'aviary-cli COMMAND --help' describes a command.\n") + standardExitStatus();
    return text;
}

QString commandHelp(const CliCommand &c)
{
    QString text = QStringLiteral("Usage: aviary-cli %1\n\n%2\n").arg(c.synopsis, c.details);
    text += QStringLiteral("\nOptions:\n");
    for (const QCommandLineOption &o : c.options)
        text += optionLine(o);
    // The parser in runCli adds -q and -h to every command, so every command's help lists them
    // after the command's own options.
    text += optionLine(quietOption());
    text += QStringLiteral("  %1 %2\n").arg(QStringLiteral("-h, --help"), -22).arg(QStringLiteral("Show this help."));
    // A command's own exitStatus text replaces the standard one only when it is non-empty.
    text += QLatin1Char('\n') + (c.exitStatus.isEmpty() ? standardExitStatus() : c.exitStatus);
    return text;
}

bool hasOption(const CliCommand &c, const QString &name)
{
    // Matches any of an option's names exactly, so "verbose" is found only if the command declares
    // an option with that name.
    return std::any_of(c.options.begin(), c.options.end(),
                       [&name](const QCommandLineOption &o) { return o.names().contains(name); });
}

} // namespace

bool CliCommands::add(CliCommand command)
{
    // Duplicate names are appended as well; find() then returns the first one added.
    registry().append(std::move(command));
    return true;
}

const QList<CliCommand> &CliCommands::all() { return registry(); }

// Returns a pointer into the registry; adding commands afterwards may move the list's elements.
const CliCommand *CliCommands::find(const QString &name)
{
    for (const CliCommand &c : registry())
        if (c.name == name)
            return &c;
    return nullptr;
}

QString standardExitStatus()
{
    return QStringLiteral("Exit status: 0 success, 1 failure, 2 usage error.\n");
}

void printError(const QString &text)
{
    // Converted to the local 8-bit encoding and flushed at once, so the line appears before
    // anything the command prints next.
    const QByteArray bytes = (QStringLiteral("aviary-cli: ") + text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void printNote(const QString &text)
{
    if (!standardErrorUse.quiet)
        printError(text);
}

QCommandLineOption progressOption()
{
    return QCommandLineOption(kProgress,
                              QStringLiteral("Draw the progress bar even when standard error is not a terminal."));
}

bool progressWanted()
{
    // --progress wins over -q: with both, quiet and progressForced are true and the bar is drawn.
    return standardErrorUse.progressForced || (!standardErrorUse.quiet && ::isatty(STDERR_FILENO) == 1);
}

int usageError(const QString &command, const QString &text)
{
    // With no command name, the message has no "NAME: " part and the hint points to the general
    // help.
    const QString where = command.isEmpty() ? QString() : command + QStringLiteral(": ");
    printError(where + text);
    const QString hint = command.isEmpty() ? QStringLiteral("Try 'aviary-cli --help'.\n")
                                           : QStringLiteral("Try 'aviary-cli %1 --help'.\n").arg(command);
    // The hint goes out without the "aviary-cli: " prefix.
    const QByteArray bytes = hint.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    // Always kUsage, so callers can write 'return usageError(...)'.
    return kUsage;
}

QCommandLineOption portOption()
{
    return QCommandLineOption(QStringLiteral("port"),
                              QStringLiteral("Serial port (ttyUSB0, /dev/ttyUSB0, /dev/pts/3) or serial server "
                                             "(tcp://HOST:PORT, rfc2217://HOST:PORT)."),
                              QStringLiteral("PORT"));
}

std::optional<QString> requiredPort(const QCommandLineParser &parser, const QString &command)
{
    // value() is empty both when --port is absent and when it is given an empty value; both count
    // as missing.
    const QString port = parser.value(QStringLiteral("port"));
    if (port.isEmpty()) {
        usageError(command, QStringLiteral("--port is required ('aviary-cli ports' lists them)"));
        return std::nullopt;
    }
    QString error;
    // Only names that isNetworkPortName accepts are parsed here; local device names pass through
    // unchecked.
    if (isNetworkPortName(port) && !parseNetworkAddress(port, &error)) {
        usageError(command, QStringLiteral("--port %1: %2").arg(port, error));
        return std::nullopt;
    }
    return port;
}

std::optional<int> secondsOption(const QCommandLineParser &parser, const QString &name, const QString &command,
                                 int defaultMs)
{
    // One day, 86400 seconds.
    constexpr double kMaxSeconds = 24 * 3600;
    if (!parser.isSet(name))
        return defaultMs;
    bool ok = false;
    const double seconds = parser.value(name).toDouble(&ok);
    // Rejects text that is not a number, infinities and NaN, zero, negatives and anything over a
    // day: "0", "-1" and "90000" all give the usage error.
    if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxSeconds) {
        usageError(command, QStringLiteral("--%1 wants seconds above 0 and up to %2, not '%3'")
                                .arg(name)
                                .arg(kMaxSeconds)
                                .arg(parser.value(name)));
        return std::nullopt;
    }
    // Rounded to milliseconds with a floor of 1: "2.5" gives 2500, while "0.0004" rounds to 0 and
    // becomes 1. A full day, 86400000 ms, fits in an int.
    return std::max(1, int(std::lround(seconds * 1000)));
}

bool printOut(const QByteArray &text)
{
    QString error;
    // When writeStandardOutput fails, the reason it reports goes to standard error and the result
    // is false.
    if (writeStandardOutput(text, &error))
        return true;
    printError(error);
    return false;
}

int runCli(const QStringList &arguments)
{
    // With no arguments, the help goes to standard error with status 2, leaving standard output
    // empty.
    if (arguments.isEmpty()) {
        const QByteArray text = generalHelp().toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return kUsage;
    }
    const QString name = arguments.first();
    // "help" alone is the same as --help; "help NAME" is handled below.
    if (name == QLatin1String("-h") || name == QLatin1String("--help")
        || (name == QLatin1String("help") && arguments.size() == 1)) {
        return printOut(generalHelp().toLocal8Bit()) ? kSuccess : kFailure;
    }
    // "--version" followed by more arguments falls through and is reported as the unknown command
    // '--version'.
    if (name == QLatin1String("--version") && arguments.size() == 1)
        return printOut("aviary-cli " AVIARY_VERSION "\n") ? kSuccess : kFailure;
    // At least two arguments here, since a lone "help" was answered above; anything after the
    // command name is ignored.
    if (name == QLatin1String("help")) {
        const CliCommand *c = CliCommands::find(arguments.at(1));
        if (!c)
            return usageError(QString(), QStringLiteral("unknown command '%1'").arg(arguments.at(1)));
        return printOut(commandHelp(*c).toLocal8Bit()) ? kSuccess : kFailure;
    }
    const CliCommand *command = CliCommands::find(name);
    if (!command)
        return usageError(QString(), QStringLiteral("unknown command '%1'").arg(name));

    QCommandLineParser parser;
    // A single dash before a word makes it a long option, so "-port" is read as --port.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(command->options);
    parser.addOption(quietOption());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOption(help);
    // parse() treats its first element as the program name, so one is put in front of the
    // command's own arguments.
    if (!parser.parse(QStringList{QStringLiteral("aviary-cli")} + arguments.mid(1)))
        return usageError(name, parser.errorText());
    if (parser.isSet(help)) {
        return printOut(commandHelp(*command).toLocal8Bit()) ? kSuccess : kFailure;
    }
    // isSet() on a name the parser was not given prints a warning, so hasOption checks that the
    // command declares -v (and, below, --progress) first.
    if (parser.isSet(kQuiet) && hasOption(*command, kVerbose) && parser.isSet(kVerbose))
        return usageError(name, QStringLiteral("-q and -v cannot be used together"));
    // Set after help and the -q/-v check, and before run, so notes printed while the command runs
    // follow -q.
    standardErrorUse.quiet = parser.isSet(kQuiet);
    standardErrorUse.progressForced = hasOption(*command, kProgress) && parser.isSet(kProgress);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < command->minPositional)
        return usageError(name, QStringLiteral("missing argument"));
    if (positional.size() > command->maxPositional)
        return usageError(name, QStringLiteral("unexpected argument '%1'").arg(positional.at(command->maxPositional)));
    return command->run(parser, positional);
}

} // namespace aviary::cli
