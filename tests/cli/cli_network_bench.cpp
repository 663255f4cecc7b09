// A Lark read and write through aviary-cli, directly on the simulator's
// pseudo-terminal and through ser2net on the loopback (raw and RFC 2217),
// side by side in one run. The simulator paces its answers at 115200 baud,
// as the server's serial line would: the line time is the floor of every
// run, and the server should add little to it. Counters: mean_ms, and
// ratio, the mean over the direct run's mean (the goal is at most 1.10).
#include "CliAgainstFloor.h"
#include "DevsimProcess.h"
#include "Ser2netProcess.h"

#include <QTemporaryDir>

namespace {

struct Bench {
    DevsimProcess device{{"--model", "lark", "--baud", "115200"}};
    Ser2netProcess server{device.port()};
    QTemporaryDir dir;
    double directReadMs = 0;
    double directWriteMs = 0;
};

Bench &bench()
{
    static Bench b;
    return b;
}

enum class Line { Direct, RawTcp, Rfc2217 };

QString portOf(Line line)
{
    switch (line) {
    case Line::Direct: return bench().device.port();
    case Line::RawTcp: return bench().server.ok() ? bench().server.rawUrl() : QString();
    case Line::Rfc2217: return bench().server.ok() ? bench().server.rfc2217Url() : QString();
    }
    return {};
}

double meanMs(benchmark::State &state, const QString &port, const QStringList &args)
{
    if (port.isEmpty() && !bench().device.port().isEmpty()) {
        state.SkipWithError(Ser2netProcess::program().isEmpty() ? "ser2net is not installed" : "ser2net did not start");
        return 0;
    }
    return meanCliMs(state, port, args);
}

void report(benchmark::State &state, double mean, double direct)
{
    if (mean <= 0)
        return;
    state.counters["mean_ms"] = mean;
    if (direct > 0)
        state.counters["ratio"] = mean / direct;
}

void Read(benchmark::State &state, Line line)
{
    const double mean = meanMs(state, portOf(line),
                               {"read", "-q", "--model", "lark", "-o", bench().dir.filePath(QStringLiteral("read.ncfg"))});
    if (line == Line::Direct)
        bench().directReadMs = mean;
    report(state, mean, bench().directReadMs);
}

void Write(benchmark::State &state, Line line)
{
    const QString file = QStringLiteral(AVIARY_BIN_DIR "/DefaultConfig/Lark_Default.ncfg");
    const double mean = meanMs(state, portOf(line), {"write", "-q", "--model", "lark", file});
    if (line == Line::Direct)
        bench().directWriteMs = mean;
    report(state, mean, bench().directWriteMs);
}

// The direct run of each first: the others are measured against it.
BENCHMARK_CAPTURE(Read, direct, Line::Direct)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(Read, tcp, Line::RawTcp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(Read, rfc2217, Line::Rfc2217)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(Write, direct, Line::Direct)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(Write, tcp, Line::RawTcp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(Write, rfc2217, Line::Rfc2217)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
