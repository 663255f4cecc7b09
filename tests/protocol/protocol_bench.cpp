// What the byte machines cost per byte: a whole Lark read (collection,
// checks, descrambling), device chatter through the token recogniser, and a
// 256 KiB firmware file in 1 KiB blocks through the block sender.
#include "ConfigExchange.h"
#include "ImageFrame.h"

#include <benchmark/benchmark.h>

using namespace aviary;

namespace {

// The same key packs the frame here and is handed to the exchange, so the exchange's descrambling
// can undo what pack did.
const QByteArray kKey = QByteArrayLiteral("Tk4rW9pQ2z");

// Counts the bytes handed to it and sends nothing; WaitMs returns at once and the clock stays at
// zero, so no delay or timeout enters the timing.
struct NullTransport : Transport {
    void SendByte(uint8_t) override { ++bytes; }
    void SendBytes(const uint8_t *, int count) override { bytes += count; }
    void WaitMs(int) override {}
    uint32_t nowMs() override { return 0; }
    long long bytes = 0;
};

// Drops log lines and messages but counts images, so a benchmark can check that every pass
// delivered a frame.
struct QuietObserver : ExchangeObserver {
    void logLine(const QString &) override {}
    void showMessage(const QString &, MessageKind) override {}
    void imageReceived(const QByteArray &) override { ++images; }
    int images = 0;
};

// One call per byte, the same way bytes from a line reach the exchange.
void feed(ConfigExchange &exchange, const QByteArray &bytes)
{
    for (char c : bytes)
        exchange.ReceiveByte(uint8_t(c));
}

void LarkRead(benchmark::State &s)
{
    const ExchangeProfile &profile = ExchangeProfile::forModel(Model::Lark);
    QByteArray image(4096, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 13);
    // The CR LF and CFGDATASEND announcement come first, so the packed frame after them is
    // collected as image bytes rather than scanned for tokens.
    const QByteArray input = "\r\nCFGDATASEND" + ImageFrame::pack(profile.frame, kKey, image);
    ExchangeState state;
    NullTransport transport;
    QuietObserver observer;
    // One exchange serves every iteration, so each full read must leave it ready for the next
    // announcement.
    ConfigExchange exchange(profile, state, transport, observer, kKey);
    for (auto _ : s)
        feed(exchange, input);
    // Exactly one image per iteration; any shortfall means a frame failed its checks or collection
    // did not start over.
    if (observer.images != int(s.iterations()))
        s.SkipWithError("a frame was not received");
    s.SetBytesProcessed(s.iterations() * input.size());
}
BENCHMARK(LarkRead);

void DeviceChatter(benchmark::State &s)
{
    // Lines the recogniser passes over, mixed with the Lark tokens VerID: and CfgOK.
    const QByteArray input = QByteArrayLiteral("\r\nLark v1.05 ready\r\nVerID:1.05\r\nIP 192.168.1.20 port 1000\r\n"
                                               "link up, 100 Mbit full duplex\r\nCfgOK\r\n");
    ExchangeState state;
    NullTransport transport;
    QuietObserver observer;
    ConfigExchange exchange(ExchangeProfile::forModel(Model::Lark), state, transport, observer, kKey);
    for (auto _ : s)
        feed(exchange, input);
    s.SetBytesProcessed(s.iterations() * input.size());
}
BENCHMARK(DeviceChatter);

void FirmwareBlocks(benchmark::State &s)
{
    QByteArray file;
    for (int block = 0; block < 256; ++block) {
        // Each block is a two-byte length 0x0400 = 1024 and then 1024 copies of its index, so the
        // file is 256 × 1026 = 262,656 bytes.
        file.append(char(0x04)); // 1024 bytes, high byte first
        file.append(char(0x00));
        file.append(QByteArray(1024, char(block)));
    }
    ExchangeState state;
    NullTransport transport;
    QuietObserver observer;
    ConfigExchange exchange(ExchangeProfile::forModel(Model::Lark), state, transport, observer, kKey);
    FirmwareSender &sender = exchange.firmware();
    long long blocks = 0;
    for (auto _ : s) {
        sender.load(file);
        // BOOT from the device starts the transfer, and an ACK after each step lets the sender go
        // on; the loop ends once the exchange clears FirmwareLoaded.
        feed(exchange, "\rBOOT\r");
        while (state.FirmwareLoaded) {
            sender.step();
            feed(exchange, "\rACK\r");
            ++blocks;
        }
    }
    // Blocks are totalled over all iterations and reported as a rate per second.
    s.counters["blocks/s"] = benchmark::Counter(double(blocks), benchmark::Counter::kIsRate);
    s.SetBytesProcessed(s.iterations() * file.size());
}
BENCHMARK(FirmwareBlocks);

} // namespace

BENCHMARK_MAIN();
