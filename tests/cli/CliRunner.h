/*
 * Starts the built aviary-cli with AVIARY_DATA_DIR set to the build's bin folder, feeds it
 * optional standard input, and collects its exit status and both output streams into a CliRun.
 */
#pragma once
// Runs the built aviary-cli and collects what it printed.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct CliRun {
    // Stays -1 unless the program started, finished within the timeout and exited normally.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline QString cliPath() { return QStringLiteral(AVIARY_BIN_DIR "/aviary-cli"); }

// standardOutput: a file to send standard output to ("/dev/full") instead of collecting it.
inline CliRun runCli(const QStringList &args, const QByteArray &input = {}, int timeoutMs = 30000,
                     const QString &standardOutput = {})
{
    QProcess p;
    if (!standardOutput.isEmpty())
        p.setStandardOutputFile(standardOutput);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AVIARY_DATA_DIR"), QStringLiteral(AVIARY_BIN_DIR));
    p.setProcessEnvironment(env);
    p.start(cliPath(), args);
    CliRun run;
    if (!p.waitForStarted(5000))
        return run;
    if (!input.isEmpty())
        p.write(input);
    // Closing standard input even when none was given lets a command reading from "-" see its end
    // instead of waiting for the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}
