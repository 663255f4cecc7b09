// Wall time from starting a program (offscreen) until it reports its main
// window's first paint: process creation, loading, Qt's start-up, the main
// window and the first paint pass.
//   BM_StartToFirstPaint     build/bin/aviary, also translating its window; the
//                            program's own count from main() is "in_main_ms"
//   BM_BareWindowFirstPaint  startup_bare_window: a bare QMainWindow, the floor
// After the table the ratio aviary / bare window is printed from the wall
// times (the medians when --benchmark_repetitions is given; add
// --benchmark_enable_random_interleaving=true on a busy machine).
#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>


namespace {

void timeFirstPaint(benchmark::State &state, const QString &program, const QStringList &arguments)
{
    QTemporaryDir home; // settings of their own, never the user's
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.remove(QStringLiteral("AVIARY_DATA_DIR"));
    const QRegularExpression line(QStringLiteral("^first paint after (\\d+) ms"));

    double inMain = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        QByteArray out;
        while (!out.contains('\n') && process.waitForReadyRead(30000))
            out += process.readAllStandardOutput();
        const qint64 ns = timer.nsecsElapsed();
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(out));
        if (!m.hasMatch()) {
            state.SkipWithError("the program did not report its first paint");
            break;
        }
        state.SetIterationTime(double(ns) / 1e9);
        inMain += m.captured(1).toDouble();
        process.waitForFinished(30000);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("the program did not end cleanly after its first paint");
            break;
        }
    }
    state.counters["in_main_ms"] = benchmark::Counter(inMain, benchmark::Counter::kAvgIterations);
}

void BM_StartToFirstPaint(benchmark::State &state)
{
    timeFirstPaint(state, QStringLiteral(AVIARY_BIN_DIR "/aviary"), {QStringLiteral("--quit-after-first-paint")});
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareWindowFirstPaint(benchmark::State &state)
{
    timeFirstPaint(state, QStringLiteral(BARE_WINDOW), {});
}
BENCHMARK(BM_BareWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The console table, then aviary's wall time over the bare window's.
class StartupRatio : public aviary::test::RatioReporter
{
    void printRatios() const override
    {
        printRatio("aviary / bare window", "BM_StartToFirstPaint", "BM_BareWindowFirstPaint", Time::Wall);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    StartupRatio reporter;
    return aviary::test::runBenchmarks(argc, argv, reporter);
}
