// What the prescribed waits cost the machine. A wait sleeps until its end
// and the receive path wakes only when bytes arrive, so a Plover write
// through aviary-cli makes few voluntary context switches (counted from the
// finished child's resource usage), and many writes at once to as many
// simulated devices take little longer than one alone: they share the cores
// only for the work they do, not for polling.
#include "DevsimProcess.h"
#include "RatioReporter.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kManyWrites = 32;

QString cli() { return QStringLiteral(AVIARY_BIN_DIR "/aviary-cli"); }

// The model's default configuration, made once per model by aviary-cli.
QString defaultFile(const QString &model)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(model + QStringLiteral(".ncfg"));
    if (!QFile::exists(path)) {
        QProcess make;
        make.start(cli(), {QStringLiteral("defaults"), QStringLiteral("--model"), model, QStringLiteral("-o"), path});
        make.waitForFinished(30000);
    }
    return QFile::exists(path) ? path : QString();
}

std::unique_ptr<QProcess> startWrite(const QString &model, const QString &port)
{
    auto write = std::make_unique<QProcess>();
    write->start(cli(), {QStringLiteral("write"), QStringLiteral("-q"), QStringLiteral("--model"), model,
                         QStringLiteral("--port"), port, defaultFile(model)});
    return write;
}

// Ends the benchmark with aviary-cli's error when a write did not succeed.
bool finished(benchmark::State &state, QProcess &write)
{
    write.waitForFinished(60000);
    if (write.exitStatus() == QProcess::NormalExit && write.exitCode() == 0)
        return true;
    state.SkipWithError(write.readAllStandardError().constData());
    return false;
}

long childVoluntarySwitches()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_nvcsw;
}

void BM_PloverWriteContextSwitches(benchmark::State &state)
{
    static DevsimProcess device({"--model", "plover", "--baud", "115200"});
    if (device.port().isEmpty() || defaultFile(QStringLiteral("plover")).isEmpty()) {
        state.SkipWithError("aviary-devsim or aviary-cli did not start");
        return;
    }
    long switches = 0;
    for (auto _ : state) {
        const long before = childVoluntarySwitches();
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<QProcess> write = startWrite(QStringLiteral("plover"), device.port());
        if (!finished(state, *write))
            return;
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        switches += childVoluntarySwitches() - before;
        QThread::msleep(100); // the simulator settles between writes
    }
    state.counters["voluntary_switches"] = benchmark::Counter(double(switches), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PloverWriteContextSwitches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Lark writes started together, one per simulated device.
void larkWritesAtOnce(benchmark::State &state, int count)
{
    static std::vector<std::unique_ptr<DevsimProcess>> devices;
    while (int(devices.size()) < count)
        devices.push_back(std::make_unique<DevsimProcess>(QStringList{"--model", "lark", "--baud", "115200"}));
    for (int i = 0; i < count; ++i) {
        if (devices[i]->port().isEmpty() || defaultFile(QStringLiteral("lark")).isEmpty()) {
            state.SkipWithError("aviary-devsim or aviary-cli did not start");
            return;
        }
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::vector<std::unique_ptr<QProcess>> writes;
        for (int i = 0; i < count; ++i)
            writes.push_back(startWrite(QStringLiteral("lark"), devices[i]->port()));
        for (const std::unique_ptr<QProcess> &write : writes)
            if (!finished(state, *write))
                return;
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        QThread::msleep(200);
    }
}

void BM_OneLarkWrite(benchmark::State &state) { larkWritesAtOnce(state, 1); }
BENCHMARK(BM_OneLarkWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ManyLarkWritesAtOnce(benchmark::State &state) { larkWritesAtOnce(state, kManyWrites); }
BENCHMARK(BM_ManyLarkWritesAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

class WaitRatio : public aviary::test::RatioReporter
{
    void printRatios() const override
    {
        printRatio("32 Lark writes / one", "BM_ManyLarkWritesAtOnce", "BM_OneLarkWrite", Time::Wall);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WaitRatio reporter;
    return aviary::test::runBenchmarks(argc, argv, reporter);
}
