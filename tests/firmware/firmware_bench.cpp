// A 256 KiB firmware file in 1 KiB blocks sent by aviary-cli update to the
// simulated Lark bootloader. The time is taken by the command itself, from
// "BOOT" to the end of the transfer (the handshake waits for the installer).
//
// - BarePty: straight over the simulator's pseudo-terminal: blocks per second
//   when the line costs nothing, i.e. what the BootThread's passes, the
//   byte handler and the 16-byte writes allow.
// - DevsimBaud: the simulator paces its own output at 115200 baud (the "ACK"s);
//   what the program sends still arrives at once.
// - Wire: as DevsimBaud, with the program's bytes also carried at 115200 baud
//   (a relay between the program's pseudo-terminal and the simulator's that
//   delivers one byte every 10 bit times), as on a real line. Compared with
//   the wire floor, the file's bytes at 10 bits per byte; it must stay within
//   1.15 times the floor.
#include "FirmwareFile.h"
#include "DevsimProcess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <deque>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace aviary;

namespace {

constexpr int kBlocks = 256;
constexpr int kBlockSize = 1024;
constexpr int kBaud = 115200;
constexpr double kBitsPerByte = 10;
constexpr double kAllowedRatio = 1.15;

const test::FirmwareFile &firmware()
{
    static const test::FirmwareFile fw = test::buildFirmware(QList<int>(kBlocks, kBlockSize), LengthOrder::HighFirst);
    return fw;
}

double floorSeconds() { return firmware().file.size() * kBitsPerByte / kBaud; }

// Carries bytes between the program's pseudo-terminal and the simulator's:
// towards the simulator at the line's pace, back at once (the simulator
// paces its own output).
class WireRelay
{
public:
    WireRelay(const QString &devicePort, int baud) : byteTime_(std::chrono::nanoseconds(qint64(1e9 * kBitsPerByte / baud)))
    {
        device_ = ::open(devicePort.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (device_ >= 0) {
            termios tio{};
            ::tcgetattr(device_, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(device_, TCSANOW, &tio);
        }
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            if (const char *name = ::ptsname(master_))
                programPort_ = QString::fromLocal8Bit(name);
        // Held open so that the master does not hang up between the program's opens.
        slave_ = programPort_.isEmpty() ? -1 : ::open(name().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (slave_ >= 0) {
            termios tio{};
            ::tcgetattr(slave_, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(slave_, TCSANOW, &tio);
        }
        if (ok())
            thread_ = std::thread([this] { run(); });
    }
    ~WireRelay()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : {device_, slave_, master_})
            if (fd >= 0)
                ::close(fd);
    }
    bool ok() const { return device_ >= 0 && slave_ >= 0; }
    QString programPort() const { return programPort_; }

private:
    using Clock = std::chrono::steady_clock;

    void run()
    {
        const int master = master_;
        std::deque<char> queue;
        Clock::time_point lineFree = Clock::now();
        char buffer[4096];
        while (!stop_) {
            pollfd fds[2] = {{master, POLLIN, 0}, {device_, POLLIN, 0}};
            ::poll(fds, 2, queue.empty() ? 5 : 0);
            // From the program: onto the line, which is busy until lineFree.
            const ssize_t in = ::read(master, buffer, sizeof buffer);
            const Clock::time_point now = Clock::now();
            if (in > 0) {
                if (queue.empty() && lineFree < now)
                    lineFree = now;
                queue.insert(queue.end(), buffer, buffer + in);
            }
            // Every byte whose 10 bit times are over reaches the simulator.
            QByteArray due;
            while (!queue.empty() && lineFree + byteTime_ <= now) {
                due += queue.front();
                queue.pop_front();
                lineFree += byteTime_;
            }
            if (!due.isEmpty())
                writeAll(device_, due);
            // From the simulator: straight back.
            const ssize_t out = ::read(device_, buffer, sizeof buffer);
            if (out > 0)
                writeAll(master, QByteArray(buffer, int(out)));
            if (!queue.empty())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    static void writeAll(int fd, const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    QByteArray name() const { return programPort_.toLocal8Bit(); }

    std::chrono::nanoseconds byteTime_;
    int device_ = -1;
    int master_ = -1;
    int slave_ = -1;
    QString programPort_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Transfer {
    bool ok = false;
    QString error;
    int blocks = 0;
    double seconds = 0;
};

// One update of the firmware through aviary-cli on port; the simulator
// resets by itself a moment after it starts.
Transfer runUpdate(const QString &port)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("firmware.enc"));
    if (!QFile::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(firmware().file) != firmware().file.size())
            return {false, QStringLiteral("cannot write %1").arg(file)};
    }
    QProcess cli;
    cli.start(QStringLiteral(AVIARY_BIN_DIR "/aviary-cli"),
              {"update", "-v", "--model", "lark", "--port", port, "--timeout", "10", file});
    if (!cli.waitForFinished(120000)) {
        cli.kill();
        cli.waitForFinished();
        return {false, QStringLiteral("aviary-cli did not finish")};
    }
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    static const QRegularExpression stats(QStringLiteral("(\\d+) blocks, (\\d+) bytes in ([0-9.]+) s"));
    const QRegularExpressionMatch m = stats.match(err);
    if (cli.exitCode() != 0 || !m.hasMatch())
        return {false, err.right(400)};
    return {true, {}, m.captured(1).toInt(), m.captured(3).toDouble()};
}

QStringList devsimArguments(bool paced)
{
    QStringList args{"--model", "lark", "--reset-after", "0.2", "--boot-window", "0", "--firmware-size",
                     QString::number(firmware().file.size())};
    if (paced)
        args << "--baud" << QString::number(kBaud);
    return args;
}

void report(benchmark::State &state, const Transfer &t)
{
    state.SetIterationTime(t.seconds);
    state.counters["blocks_per_s"] = benchmark::Counter(t.blocks / t.seconds);
    state.counters["total_s"] = t.seconds;
    state.counters["floor_s"] = floorSeconds();
    state.counters["ratio_to_floor"] = t.seconds / floorSeconds();
}

enum class Line { BarePty, DevsimBaud, Wire };

void Update(benchmark::State &state, Line line)
{
    for (auto _ : state) {
        DevsimProcess device(devsimArguments(line != Line::BarePty));
        if (device.port().isEmpty()) {
            state.SkipWithError("aviary-devsim did not start");
            return;
        }
        std::optional<WireRelay> wire;
        if (line == Line::Wire) {
            wire.emplace(device.port(), kBaud);
            if (!wire->ok()) {
                state.SkipWithError("cannot set up the relay");
                return;
            }
        }
        const Transfer t = runUpdate(wire ? wire->programPort() : device.port());
        if (!t.ok) {
            state.SkipWithError(t.error.toLocal8Bit().constData());
            return;
        }
        report(state, t);
        if (line == Line::Wire)
            state.counters["within_1.15"] = t.seconds <= kAllowedRatio * floorSeconds() ? 1 : 0;
    }
}
BENCHMARK_CAPTURE(Update, BarePty, Line::BarePty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Update, DevsimBaud, Line::DevsimBaud)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Update, Wire, Line::Wire)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
