// The receive pipeline per byte: a 12294-byte burst (the largest image frame)
// in 64-byte notifications through ring, escaping, log mirror and dispatch
// to a byte handler that only counts.
#include "ReceivePipeline.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

using namespace aviary;

namespace {

class StringPane : public ReceivePipeline::Pane
{
public:
    QString paneText() const override { return text; }
    void showLog(const QString &t) override { text = t; }
    QString text;
};

void BM_ReceiveBurst(benchmark::State &state)
{
    constexpr int kBurst = 12294;
    constexpr int kNotification = 64;
    QByteArray burst(kBurst, '\0');
    // The pattern (i * 31 + 7) & 0xFF takes every byte value once in each run of 256 bytes,
    // including 0x00 and 0xFF. For example, i = 8 gives 255.
    for (int i = 0; i < kBurst; ++i)
        burst[i] = char((i * 31 + 7) & 0xFF);
    const auto *data = reinterpret_cast<const uint8_t *>(burst.constData());

    bool firmwareLoaded = false;
    bool receivingImage = false;
    int64_t counted = 0;
    for (auto _ : state) {
        // A new pipeline and pane in each iteration make every burst start with an empty ring and
        // an empty log. The flags are set before the first notification.
        ReceivePipeline pipeline;
        pipeline.setFlags(&firmwareLoaded, &receivingImage);
        StringPane pane;
        for (int at = 0; at < kBurst; at += kNotification) {
            // 12294 = 192 * 64 + 6, so the last notification carries 6 bytes.
            const int n = std::min(kNotification, kBurst - at);
            pipeline.serialNotification(data + at, n, pane, [&counted](uint8_t) { ++counted; });
        }
        benchmark::DoNotOptimize(pane.text.size());
    }
    // The counter adds up over all iterations, so a single byte that is not dispatched makes the
    // total fall short of iterations * 12294.
    if (counted != int64_t(state.iterations()) * kBurst)
        state.SkipWithError("bytes lost");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBurst);
    // kIsRate divides this value by the elapsed time, so the counter reads bytes per second
    // divided by 11520. A value above 1 means faster than 11520 bytes per second.
    state.counters["line_ratio"] =
        benchmark::Counter(double(kBurst) / 11520.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ReceiveBurst)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
