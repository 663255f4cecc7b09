// The transfer threads: which work runs on which thread, in which order, and
// how they end.
#include "BootThread.h"
#include "CfgThread.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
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

} // namespace

TEST(BootThread, AlternatesDispatchAndStepOnTheUiThreadUntilStopped)
{
    Host host;
    host.stopAfter = 3;
    host.boot = BootThread::start(host, nullptr);
    QSignalSpy finished(host.boot.data(), &QThread::finished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 5000));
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
    QSignalSpy finished(host.boot.data(), &QThread::finished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 5000));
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
    QSignalSpy finished(host.cfg.data(), &QThread::finished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 5000));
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
