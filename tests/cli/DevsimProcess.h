#pragma once
// A simulated device for end-to-end tests: aviary-devsim on a pseudo-terminal,
// stopped when the object goes.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

class DevsimProcess
{
public:
    // Starts the simulator; port() is empty when it did not come up.
    explicit DevsimProcess(const QStringList &arguments)
    {
        if (!dir_.isValid())
            return;
        const QString pathFile = dir_.filePath(QStringLiteral("port"));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(AVIARY_BIN_DIR "/aviary-devsim"),
                       QStringList{QStringLiteral("--path-file"), pathFile} + arguments);
        if (!process_.waitForStarted(5000))
            return;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && process_.state() == QProcess::Running) {
            QFile f(pathFile);
            if (f.open(QIODevice::ReadOnly)) {
                port_ = QString::fromLocal8Bit(f.readAll()).trimmed();
                if (!port_.isEmpty())
                    return;
            }
            QThread::msleep(20);
        }
    }

    ~DevsimProcess()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate(); // dumps its files and exits
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    QString port() const { return port_; }
    // Everything the simulator has printed so far.
    QString log()
    {
        log_ += process_.readAll();
        return QString::fromLocal8Bit(log_);
    }
    // True once the simulator has printed text (a line of its log), within ms.
    bool waitForLog(const QString &text, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!log().contains(text)) {
            if (clock.elapsed() >= ms || process_.state() != QProcess::Running)
                return false;
            process_.waitForReadyRead(20);
        }
        return true;
    }
    // SIGUSR1 writes the --dump-* files, SIGUSR2 resets the device.
    // A simulator that has ended gets nothing: pid 0 would signal the test's own group.
    void signal(int number)
    {
        if (const qint64 pid = process_.processId(); pid > 0)
            ::kill(pid_t(pid), number);
    }
    // True once the simulator has exited (after signal(SIGTERM) it has written its dumps), within ms.
    bool waitForEnd(int ms) { return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms); }
    // The device dies at once, as a pulled cable or a power cut: no dump, no goodbye.
    void kill()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString port_;
    QByteArray log_;
};
