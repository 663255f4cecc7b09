// Wall time from starting build/bin/aviary (offscreen) until it reports its
// main window's first paint: process creation, loading, Qt's start-up, the
// main window, its translation and the first paint pass. The program's own
// count from main() is reported beside it as "in_main_ms".
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

void BM_StartToFirstPaint(benchmark::State &state)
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
        process.start(QStringLiteral(AVIARY_BIN_DIR "/aviary"), {QStringLiteral("--quit-after-first-paint")});
        QByteArray out;
        while (!out.contains('\n') && process.waitForReadyRead(30000))
            out += process.readAllStandardOutput();
        const qint64 ns = timer.nsecsElapsed();
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(out));
        if (!m.hasMatch()) {
            state.SkipWithError("aviary did not report its first paint");
            break;
        }
        state.SetIterationTime(double(ns) / 1e9);
        inMain += m.captured(1).toDouble();
        process.waitForFinished(30000);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("aviary did not end cleanly after its first paint");
            break;
        }
    }
    state.counters["in_main_ms"] = benchmark::Counter(inMain, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
