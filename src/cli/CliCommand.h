#pragma once
// aviary-cli commands. Each command lives in a source file of its own and
// registers itself with CliCommands::add; main() only dispatches.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace aviary::cli {

enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2 };

struct CliCommand {
    QString name;
    QString summary;    // one line for the list of commands
    QString synopsis;   // "decode --model MODEL FILE.ncfg [-o OUT.json]"
    QString details;    // what it does, for --help
    QList<QCommandLineOption> options;
    int minPositional = 0;
    int maxPositional = 0;
    std::function<int(const QCommandLineParser &parser, const QStringList &positional)> run;
    // For --help when the command's exit statuses are not the usual ones.
    QString exitStatus = QString();
};

class CliCommands
{
public:
    // Returns true, for use in a static initialiser of the command's file.
    static bool add(CliCommand command);
    static const QList<CliCommand> &all();
    static const CliCommand *find(const QString &name);
};

// Runs the command line (arguments without the program name); returns the exit code.
int runCli(const QStringList &arguments);

// The usual exit statuses, as --help and the manual page list them.
QString standardExitStatus();

// Messages on standard error, prefixed "aviary-cli: ". An error is always
// printed; a note (an outcome, a log line asked for with -v) is left out
// with -q, so a script sees nothing there but what went wrong.
void printError(const QString &text);
void printNote(const QString &text);

// Every command takes -q; a command that draws a progress bar also takes
// --progress. The bar is drawn when standard error is a terminal and -q is
// not given, or always with --progress: never into a log file or a pipe.
QCommandLineOption progressOption();
bool progressWanted();
// A usage error: the message, a hint to --help, and kUsage.
int usageError(const QString &command, const QString &text);
// Text to standard output as it is, flushed; false after printing the
// system's reason when it could not be written.
[[nodiscard]] bool printOut(const QByteArray &text);

// The --port option of the device commands, and its value; nullopt after
// the usage error for a missing port, or a network port that is not well
// formed, has been printed.
QCommandLineOption portOption();
std::optional<QString> requiredPort(const QCommandLineParser &parser, const QString &command);

// An option of seconds (above 0, up to a day, fractions allowed) in
// milliseconds: defaultMs when it is not given, nullopt after the usage
// error for a bad value.
std::optional<int> secondsOption(const QCommandLineParser &parser, const QString &name, const QString &command,
                                 int defaultMs);

} // namespace aviary::cli
