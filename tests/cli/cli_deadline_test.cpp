// Every device command ends, whatever the line sends: silence, bytes that are
// never an answer, or the start of an answer followed by such bytes. The
// device is a pseudo-terminal played by a thread of the test.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "../support/PtyPair.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <poll.h>
#include <thread>
#include <unistd.h>

using aviary::test::PtyPair;

namespace {

enum class Line { Silence, Babble, HalfThenBabble, BootAgain };

// Drains what the command sends; once it has sent something, answers with
// `start` and then sends `babble` every periodMs until stopped. A bootloader
// speaks first: it does not wait for the command.
class LinePlayer
{
public:
    LinePlayer(const QByteArray &start, const QByteArray &babble, int periodMs, bool speaksFirst)
        : thread_([this, start, babble, periodMs, speaksFirst] { play(start, babble, periodMs, speaksFirst); })
    {
    }
    ~LinePlayer()
    {
        stop_ = true;
        thread_.join();
    }
    QString port() const { return pty_.slavePath(); }
    bool ok() const { return pty_.ok(); }

private:
    void play(const QByteArray &start, const QByteArray &babble, int periodMs, bool speaksFirst)
    {
        bool heard = speaksFirst;
        bool started = false;
        while (!stop_) {
            heard = !pty_.read(1 << 20, periodMs).isEmpty() || heard;
            if (!heard)
                continue;
            if (!started) {
                pty_.write(start);
                started = true;
            }
            pty_.write(babble);
        }
    }

    PtyPair pty_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Row {
    const char *name;
    QStringList command; // without --port
    Line line;
    QByteArray start;    // the half answer of HalfThenBabble
    int deadlineMs;      // what the command was given
    const char *endedBy; // the line that says which rule ended it
};

} // namespace

using CliDeadline = CliTestDir;

TEST_F(CliDeadline, EveryDeviceCommandEndsWithinItsDeadline)
{
    const QString config = path("lark.ncfg");
    ASSERT_EQ(runCli({"defaults", "--model", "lark", "-o", config}).exitCode, 0);
    const QString finchConfig = path("finch.ncfg");
    ASSERT_EQ(runCli({"defaults", "--model", "finch", "-o", finchConfig}).exitCode, 0);
    const QString firmware = path("lark.enc");
    write(firmware, QByteArray::fromHex("0002AABB"));

    const QStringList read{"read", "-q", "--model", "lark", "-o", path("out.ncfg"), "--timeout", "4"};
    // The response time counts from when the image has left the line (about
    // 0.7 s at 115200 baud): the deadline leaves room for it on a loaded machine.
    const QStringList writeCmd{"write", "-q", "--model", "lark", config, "--timeout", "8"};
    const QStringList update{"update", "-q", "--model", "lark", firmware, "--timeout", "1", "--deadline", "4"};
    // The Finch waits 4 s for its answer, longer than this deadline.
    const QStringList finchWrite{"write", "-q", "--model", "finch", finchConfig, "--timeout", "1.5"};
    const char *silence = "nothing received for the device's response time (3000 ms)";
    const char *noAnswer = "no answer within the device's response time (3000 ms)";
    const char *deadline = "not done within the command's deadline (4 s, --timeout)";
    const char *noBootloader = "no bootloader answered within 1 s";
    const char *updateDeadline = "the update did not end within its deadline (4 s, --deadline)";
    const Row rows[] = {
        {"read, silence", read, Line::Silence, {}, 4000, silence},
        {"read, babble", read, Line::Babble, {}, 4000, deadline},
        // The babble fills the frame, which then fails its checksum.
        {"read, half a frame", read, Line::HalfThenBabble, "CFGDATASEND" + QByteArray(3000, '\x5A'), 4000,
         "Invalid Data"},
        {"write, silence", writeCmd, Line::Silence, {}, 8000, noAnswer},
        {"write, babble", writeCmd, Line::Babble, {}, 8000, noAnswer},
        {"write, half an answer", writeCmd, Line::HalfThenBabble, "\r\nCfg", 8000, noAnswer},
        {"finch write, silence", finchWrite, Line::Silence, {}, 1500,
         "not done within the command's deadline (1.5 s, --timeout)"},
        {"update, silence", update, Line::Silence, {}, 4000, noBootloader},
        {"update, babble", update, Line::Babble, {}, 4000, noBootloader},
        {"update, half an announcement", update, Line::HalfThenBabble, "\rLark_07", 4000, noBootloader},
        // Every "BOOT" starts the file again, and every block sent counts as
        // the device answering: only the deadline ends this one.
        {"update, a bootloader that starts over", update, Line::BootAgain, {}, 4000, updateDeadline},
    };

    // The rows run side by side, each on its own line, to keep the test short.
    struct Running {
        std::unique_ptr<LinePlayer> player;
        std::unique_ptr<QProcess> process;
        qint64 endedAfterMs = -1;
    };
    std::vector<Running> running;
    QElapsedTimer clock;
    clock.start();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AVIARY_DATA_DIR"), QStringLiteral(AVIARY_BIN_DIR));
    for (const Row &row : rows) {
        Running r;
        const bool boots = row.line == Line::BootAgain;
        const QByteArray babble = boots ? QByteArray("\r\nBOOT\r\n") : row.line == Line::Silence ? QByteArray() : QByteArray(16, 'x');
        r.player = std::make_unique<LinePlayer>(row.start, babble, boots ? 300 : 10, boots);
        ASSERT_TRUE(r.player->ok());
        r.process = std::make_unique<QProcess>();
        r.process->setProcessEnvironment(env);
        r.process->start(cliPath(), row.command + QStringList{"--port", r.player->port()});
        running.push_back(std::move(r));
    }
    // Far beyond every deadline: a command still running then never ends.
    constexpr qint64 kGiveUpMs = 30000;
    for (bool waiting = true; waiting && clock.elapsed() < kGiveUpMs;) {
        waiting = false;
        for (Running &r : running) {
            if (r.endedAfterMs >= 0)
                continue;
            if (r.process->waitForFinished(10) || r.process->state() == QProcess::NotRunning)
                r.endedAfterMs = clock.elapsed();
            else
                waiting = true;
        }
    }

    for (size_t i = 0; i < running.size(); ++i) {
        const Row &row = rows[i];
        Running &r = running[i];
        SCOPED_TRACE(row.name);
        if (r.endedAfterMs < 0) {
            r.process->kill();
            r.process->waitForFinished();
            ADD_FAILURE() << "still running after " << kGiveUpMs << " ms";
            continue;
        }
        const QByteArray err = r.process->readAllStandardError();
        EXPECT_EQ(r.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(r.process->exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(row.endedBy)) << err.toStdString();
        // The rows share two cores with each other and the rest of the build:
        // a generous margin for starting the program, none for a wait that
        // does not end.
        EXPECT_LT(r.endedAfterMs, row.deadlineMs + 6000) << err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path("out.ncfg")));
}

TEST_F(CliDeadline, TheDeadlineIsAnOptionOfSeconds)
{
    const CliRun bad = runCli({"read", "--model", "lark", "--port", "/dev/null", "-o", path("x"), "--timeout", "0"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains("read: --timeout wants seconds above 0 and up to 86400, not '0'")) << bad.err.toStdString();
    const CliRun deadline = runCli({"update", "--model", "lark", "--port", "/dev/null", "x.enc", "--deadline", "soon"});
    EXPECT_EQ(deadline.exitCode, 2);
    EXPECT_TRUE(deadline.err.contains("--deadline wants seconds")) << deadline.err.toStdString();
}
