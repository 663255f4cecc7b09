// A Lark read through aviary-cli against the simulator at 115200 baud, against
// the floor the exchange allows: its waits (50 ms before the request, 100 ms
// after it) plus "CFGDATASEND" and the 4098-byte frame on the line (4109 bytes
// of 10 bits at 115200 baud). A bare client with the same waits but without
// the program (no process start, no byte machine) shows what the simulator
// itself takes for the same exchange on this machine.
#include "CliAgainstFloor.h"
#include "DevsimProcess.h"

#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kAnswerBytes = 11 + 4098; // "CFGDATASEND" + frame
constexpr double kFloorMs = 50.0 + 100.0 + lineMs(kAnswerBytes);

DevsimProcess &device()
{
    static DevsimProcess sim({"--model", "lark", "--baud", "115200"});
    return sim;
}

void reportAgainstFloor(benchmark::State &state, double totalMs, int runs)
{
    const double mean = totalMs / runs;
    state.counters["mean_ms"] = mean;
    state.counters["floor_ms"] = kFloorMs;
    state.counters["ratio"] = mean / kFloorMs;
}

void CliReadLark(benchmark::State &state)
{
    QTemporaryDir dir;
    timeCliAgainstFloor(state, device().port(),
                        {"read", "-q", "--model", "lark", "-o", dir.filePath(QStringLiteral("read.ncfg"))}, kFloorMs);
}
BENCHMARK(CliReadLark)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The simulator's own pace: open, wait, send the request, wait, read until the frame is in.
void BareClientRead(benchmark::State &state)
{
    if (device().port().isEmpty()) {
        state.SkipWithError("aviary-devsim did not start");
        return;
    }
    const QByteArray port = device().port().toLocal8Bit();
    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const int fd = ::open(port.constData(), O_RDWR | O_NOCTTY);
        if (fd < 0) {
            state.SkipWithError("cannot open the simulator's port");
            return;
        }
        termios tio {};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
        QThread::msleep(50);
        const char request[] = "\n\rReadDevice\n\r";
        (void)::write(fd, request, sizeof request - 1);
        QThread::msleep(100);
        QByteArray got;
        int frameStart = -1;
        while (frameStart < 0 || got.size() < frameStart + 4098) {
            pollfd p {fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, int(n));
            if (frameStart < 0 && got.contains("CFGDATASEND"))
                frameStart = int(got.indexOf("CFGDATASEND")) + 11;
        }
        ::close(fd);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        ++runs;
        QThread::msleep(100);
    }
    reportAgainstFloor(state, totalMs, runs);
}
BENCHMARK(BareClientRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
