/*
 * Maps a session's report calls to the terminal: log lines only with verbose, outcomes as notes,
 * problems as errors, and each progress kind to a labelled bar. The bar is finished before a note
 * is printed, so the note does not land inside it.
 */
#include "CliSessionReport.h"

#include "CliCommand.h"

namespace aviary::cli {

void CliSessionReport::logLine(const QString &line)
{
    if (!verbose_)
        return;
    bar_.finish();
    printNote(line);
}

void CliSessionReport::outcome(const QString &text)
{
    bar_.finish();
    printNote(text);
}

void CliSessionReport::problem(const QString &text) { printError(text); }

bool CliSessionReport::askForReset() { return printOut("Please connect and reset your hardware\n"); }

void CliSessionReport::progressStarted(ProgressKind kind, int maximum)
{
    switch (kind) {
    case ProgressKind::Reading:
        return bar_.start(QStringLiteral("Reading"), maximum);
    case ProgressKind::Writing:
        return bar_.start(QStringLiteral("Writing"), maximum);
    case ProgressKind::Updating:
        return bar_.start(QStringLiteral("Updating"), maximum);
    }
}

int exitStatus(const SessionResult &result)
{
    // The lines are printed whatever the outcome; only ok decides the status.
    for (const QString &line : result.lines)
        printError(line);
    return result.ok() ? kSuccess : kFailure;
}

} // namespace aviary::cli
