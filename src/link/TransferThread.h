#pragma once
// Common ground of BootThread and CfgThread: a QThread that loops until a stop
// is requested (requestInterruption()), hands window work to the UI thread and
// frees itself when it ends. An exception in one pass does not end the loop.
#include "TransferHost.h"

#include <QThread>
#include <atomic>
#include <functional>

namespace aviary {

class TransferThread : public QThread
{
    Q_OBJECT

public:
    // Shows text in a message box through the UI thread; returns once it is closed.
    void ShowMessageSync(const QString &text);

    // The step code's view of the stop request.
    bool stopRequested() const { return isInterruptionRequested(); }

    // Shutdown: stop and never show anything or touch the window again.
    void abandon();
    bool abandoned() const { return abandoned_.load(); }

    // Ends the thread, running queued hand-overs meanwhile so that a pass
    // blocked on the UI thread can finish. Call on the UI thread.
    void stopAndWait();

protected:
    TransferThread(TransferHost &host, QObject *parent);

    // Creates a T running at low priority under name (the name debuggers
    // and "top -H" show). Not idle priority: on Linux that is SCHED_IDLE,
    // which does not run at all while other processes keep the processors
    // busy (a build, a second program), and a firmware update would stall.
    // The threads mostly sleep and hand their work to the UI thread, so they
    // take nothing from it either way.
    template<typename T>
    static T *launch(TransferHost &host, QObject *parent, const char *name)
    {
        auto *thread = new T(host, parent);
        thread->setObjectName(QString::fromLatin1(name));
        thread->QThread::start(QThread::LowPriority);
        return thread;
    }

    // Runs f on the UI thread unless abandoned; exceptions stay in the pass.
    void onUi(const std::function<void()> &f);
    // One pass, exceptions swallowed.
    void guarded(const std::function<void()> &f);

    TransferHost &host_;

private:
    std::atomic<bool> abandoned_{false};
};

} // namespace aviary
