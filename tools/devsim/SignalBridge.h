#pragma once
// Turns POSIX signals into Qt signals on the event loop (self-pipe), so the
// handlers themselves do nothing but write one byte.
#include <QObject>

class QSocketNotifier;

namespace aviary::devsim {

class SignalBridge : public QObject
{
    Q_OBJECT
public:
    explicit SignalBridge(QObject *parent = nullptr);
    ~SignalBridge() override;

    bool install(QString &error);

signals:
    void quitRequested(int signalNumber); // SIGINT, SIGTERM, SIGHUP
    void dumpRequested();                 // SIGUSR1
    void resetRequested();                // SIGUSR2

private:
    void pipeReadable();

    QSocketNotifier *notifier_ = nullptr;
};

} // namespace aviary::devsim
