// The transfer threads: which work runs on which thread, in which order, and
// how they end.
#include "BootThread.h"
#include "CfgThread.h"
#include "UiHandOver.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace aviary;

namespace {

class Host : public QObject, public TransferHost
{
public:
    QObject *uiContext() override { return this; }
    void DispatchReceived() override
    {
        onUiThread = onUiThread && QThread::currentThread() == thread();
        log += 'D';
        ++dispatches;
    }
    void FirmwareStep() override
    {
        onUiThread = onUiThread && QThread::currentThread() == thread();
        log += 'F';
        if (++steps == stopAfter)
            boot->requestInterruption();
        if (steps == throwAt)
            throw std::runtime_error("step failed");
    }
    void ConfigSendStep() override
    {
        stepOnWorker = stepOnWorker && QThread::currentThread() != thread();
        if (++steps == stopAfter) {
            cfg->AdvanceProgressSync(5);
            cfg->ShowMessageSync(QStringLiteral("Configuration was sent"));
            cfg->requestInterruption();
        }
        if (steps == throwAt)
            throw std::runtime_error("step failed");
    }
    void showTransferMessage(const QString &text) override
    {
        onUiThread = onUiThread && QThread::currentThread() == thread();
        messages << text;
    }
    void advanceTransferProgress(int value) override
    {
        onUiThread = onUiThread && QThread::currentThread() == thread();
        progress += value;
    }

    QPointer<BootThread> boot;
    QPointer<CfgThread> cfg;
    QString log;
    int dispatches = 0;
    std::atomic<int> steps{0};
    int stopAfter = 3;
    int throwAt = -1;
    bool onUiThread = true;
    std::atomic<bool> stepOnWorker{true};
    QStringList messages;
    int progress = 0;
};

// Whether a thread has finished, as the test's thread sees it: finished is
// emitted on the ending thread, so a QSignalSpy's list would be written
// there while the test reads it. The queued connection brings the news over.
class Finished : public QObject
{
public:
    explicit Finished(QThread *thread)
    {
        connect(thread, &QThread::finished, this, [this] { seen = true; }, Qt::QueuedConnection);
    }
    bool waitFor(int ms) { return QTest::qWaitFor([this] { return seen; }, ms); }

private:
    bool seen = false;
};

} // namespace

TEST(BootThread, AlternatesDispatchAndStepOnTheUiThreadUntilStopped)
{
    Host host;
    host.stopAfter = 3;
    host.boot = BootThread::start(host, nullptr);
    Finished finished(host.boot.data());
    ASSERT_TRUE(finished.waitFor(5000));
    EXPECT_EQ(host.log, QStringLiteral("DFDFDF"));
    EXPECT_TRUE(host.onUiThread);
    // It frees itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.boot.isNull(); }, 2000));
}

TEST(BootThread, AFailedStepDoesNotEndTheLoop)
{
    Host host;
    host.throwAt = 2;
    host.stopAfter = 4;
    host.boot = BootThread::start(host, nullptr);
    Finished finished(host.boot.data());
    ASSERT_TRUE(finished.waitFor(5000));
    EXPECT_EQ(host.steps, 4);
}

// Stands in for the progress bar: the same slot.
class Bar : public QObject
{
    Q_OBJECT
public slots:
    void setValue(int v)
    {
        value = v;
        calledOn = QThread::currentThread();
    }

public:
    int value = 0;
    QThread *calledOn = nullptr;
};

TEST(BootThread, SetProgressSyncSetsTheBarOnTheUiThread)
{
    Host host;
    host.stopAfter = 1 << 30;
    host.boot = BootThread::start(host, nullptr);
    Bar bar;
    // From the UI thread (the firmware step) ...
    host.boot->SetProgressSync(40, &bar);
    EXPECT_EQ(bar.value, 40);
    // ... and from any other thread, which waits for the UI thread.
    std::atomic<bool> done{false};
    std::thread other([&] {
        host.boot->SetProgressSync(75, &bar);
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    other.join();
    EXPECT_EQ(bar.value, 75);
    EXPECT_EQ(bar.calledOn, QThread::currentThread());
    host.boot->stopAndWait();
    delete host.boot.data();
}

TEST(CfgThread, RunsTheStepOnItselfAndWindowWorkOnTheUiThread)
{
    Host host;
    host.stopAfter = 3;
    host.cfg = CfgThread::start(host, nullptr);
    Finished finished(host.cfg.data());
    ASSERT_TRUE(finished.waitFor(5000));
    EXPECT_TRUE(host.stepOnWorker);
    EXPECT_TRUE(host.onUiThread);
    EXPECT_EQ(host.steps, 3);
    // The pass that requested the stop still dispatched.
    EXPECT_EQ(host.dispatches, 3);
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Configuration was sent")});
    EXPECT_EQ(host.progress, 5);
}

TEST(CfgThread, StopAndWaitEndsAThreadBlockedOnTheUiThread)
{
    Host host;
    host.stopAfter = 1 << 30; // never stops by itself
    host.cfg = CfgThread::start(host, nullptr);
    QTest::qWait(20);
    // No event loop runs while the window closes; the thread must still end.
    host.cfg->stopAndWait();
    EXPECT_TRUE(host.cfg->isFinished());
    EXPECT_TRUE(host.cfg->abandoned());
    const int steps = host.steps;
    QTest::qWait(20);
    EXPECT_EQ(host.steps, steps);
    delete host.cfg.data();
}

#include "threads_test.moc"

// The hand-over to the UI thread: at once on that thread; from another, run
// there while the caller waits, the caller then seeing everything it did
// (plain variables: a wait the thread sanitizer cannot see shows up as a race).
TEST(UiHandOver, RunsOnTheContextThreadAndTheCallerSeesItsWork)
{
    QObject context;
    int value = 0;
    QThread *ranOn = nullptr;
    runOnUiThread(&context, [&] { value = 1; });
    EXPECT_EQ(value, 1) << "on the context's own thread it runs at once";

    int seenByCaller = 0;
    std::atomic<bool> returned{false};
    std::thread caller([&] {
        runOnUiThread(&context, [&] {
            value = 2;
            ranOn = QThread::currentThread();
        });
        seenByCaller = value;
        returned = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
    caller.join();
    EXPECT_EQ(seenByCaller, 2);
    EXPECT_EQ(ranOn, QThread::currentThread());
}
