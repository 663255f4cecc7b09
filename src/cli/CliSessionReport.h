#pragma once
// How aviary-cli shows a device session: the log lines with -v and the
// outcomes as notes on standard error, the progress bar, and a run's result
// as the lines of its failure and the exit status.
#include "ProgressBar.h"
#include "SessionReport.h"

namespace aviary::cli {

class CliSessionReport : public SessionReport
{
public:
    CliSessionReport(bool progress, bool verbose) : bar_(progress), verbose_(verbose) {}

    void logLine(const QString &line) override;
    void outcome(const QString &text) override;
    void problem(const QString &text) override;
    bool askForReset() override;
    void progressStarted(ProgressKind kind, int maximum) override;
    void progressMoved(int value) override { bar_.setValue(value); }
    void progressEnded() override { bar_.finish(); }

    bool verbose() const { return verbose_; }

private:
    ProgressBar bar_;
    bool verbose_;
};

// Prints why a run failed, line by line; the exit status of the result.
int exitStatus(const SessionResult &result);

} // namespace aviary::cli
