#pragma once
// Times aviary-cli runs against a simulated device and reports them against
// the floor the exchange allows (its waits and its bytes on the line).
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <benchmark/benchmark.h>

constexpr double kLineBytesPerSecond = 115200.0 / 10.0;
constexpr double lineMs(int bytes) { return bytes * 1000.0 / kLineBytesPerSecond; }

// Runs aviary-cli with args and --port port once per iteration, each run's
// time as the iteration's; the mean in ms. An empty port or a failed run ends
// the benchmark (0 is returned then).
inline double meanCliMs(benchmark::State &state, const QString &port, const QStringList &args)
{
    if (port.isEmpty()) {
        state.SkipWithError("aviary-devsim did not start");
        return 0;
    }
    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess cli;
        cli.start(QStringLiteral(AVIARY_BIN_DIR "/aviary-cli"), QStringList(args) << QStringLiteral("--port") << port);
        cli.waitForFinished(30000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (cli.exitCode() != 0) {
            state.SkipWithError(cli.readAllStandardError().constData());
            return 0;
        }
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        ++runs;
        QThread::msleep(100); // let the simulator settle between runs
    }
    return runs > 0 ? totalMs / runs : 0;
}

// Runs aviary-cli with args once per iteration; counters mean_ms, floor_ms
// and ratio (mean / floor). An empty port or a failed run ends the benchmark.
inline void timeCliAgainstFloor(benchmark::State &state, const QString &port, const QStringList &args, double floorMs)
{
    const double mean = meanCliMs(state, port, args);
    if (mean <= 0)
        return;
    state.counters["mean_ms"] = mean;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = mean / floorMs;
}
