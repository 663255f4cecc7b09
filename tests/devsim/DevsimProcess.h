#pragma once
// Runs the real aviary-devsim binary and talks to it through the slave side
// of its pseudo-terminal, as the program would.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace devsimtest {

class DevsimProcess
{
public:
    DevsimProcess();
    ~DevsimProcess();

    // Starts the simulator with the test keys plus `arguments`, waits for its
    // ready line and opens the printed path raw. False if any step fails.
    bool start(const QStringList &arguments);
    // Runs it to completion (for command-line errors); returns the exit code.
    int runToExit(const QStringList &arguments, QString *errorText = nullptr);

    QString path() const { return path_; }
    QString file(const QString &name) const { return dir_.filePath(name); }
    // Writes `bytes` to a file in the run's folder and returns its path.
    QString writeFile(const QString &name, const QByteArray &bytes);

    void send(const QByteArray &bytes);
    // Exactly `count` bytes, or fewer if `timeoutMs` passes first.
    QByteArray read(int count, int timeoutMs = 2000);
    // Everything that arrives within `ms`.
    QByteArray readFor(int ms);
    // Reads until `token` has arrived; returns everything before it, or
    // nullopt-like empty + false on timeout.
    bool readUntil(const QByteArray &token, QByteArray *before = nullptr, int timeoutMs = 2000);
    // True when the line reports a hang-up within `timeoutMs`.
    bool hungUp(int timeoutMs = 2000);

    void control(const QByteArray &line); // a line on the simulator's standard input
    void signal(int number);
    bool running() const { return process_.state() == QProcess::Running; }
    QString errorLog();                    // what it wrote to standard error so far
    // Waits until the file exists and equals `expected`.
    bool waitForFile(const QString &name, const QByteArray &expected, int timeoutMs = 2000);
    static QByteArray readFile(const QString &path);

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString path_;
    int fd_ = -1;
};

} // namespace devsimtest
