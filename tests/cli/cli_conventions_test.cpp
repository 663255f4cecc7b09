// What aviary-cli prints where: in a script standard error holds nothing but
// the outcome and errors (-q: errors only); the progress bar is drawn on a
// terminal or with --progress; no toolkit warning on a successful run.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "DevsimProcess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pseudo-terminal to hand a program as its standard error.
class Terminal
{
public:
    Terminal()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        slave_ = QString::fromLocal8Bit(::ptsname(master_));
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Terminal()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    QString slave() const { return slave_; }
    // Takes in what the program wrote so far: a terminal holds only a few
    // KiB, and a program whose writes block would never end.
    void pump(int waitMs)
    {
        char buffer[4096];
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0)
                return;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            received_.append(buffer, n);
        }
    }
    QByteArray received() const { return received_; }

private:
    int master_ = -1;
    QString slave_;
    QByteArray received_;
};

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// aviary-cli with standard error on the terminal when one is given.
Outcome runWith(const QStringList &args, Terminal *terminal, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (terminal)
        p.setStandardErrorFile(terminal->slave());
    p.start(cliPath(), args);
    Outcome o;
    if (!p.waitForStarted(5000))
        return o;
    QElapsedTimer clock;
    clock.start();
    while (!p.waitForFinished(terminal ? 20 : 30000)) {
        if (terminal)
            terminal->pump(0);
        if (clock.elapsed() > 30000)
            return o;
    }
    if (terminal)
        terminal->pump(100);
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = p.readAllStandardOutput();
    o.err = terminal ? terminal->received() : p.readAllStandardError();
    return o;
}

QProcessEnvironment cliEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AVIARY_DATA_DIR"), QStringLiteral(AVIARY_BIN_DIR));
    return env;
}

class CliConventions : public CliTestDir
{
};

} // namespace

TEST_F(CliConventions, VersionAndHelpNameTheExitStatuses)
{
    const CliRun version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^aviary-cli \\d+\\.\\d+\\S*\\n$"))
                    .match(QString::fromLatin1(version.out))
                    .hasMatch())
        << version.out.toStdString();
    EXPECT_TRUE(version.err.isEmpty());

    const char *statuses = "Exit status: 0 success, 1 failure, 2 usage error.";
    for (const QStringList &args : {QStringList{"--help"}, QStringList{"read", "--help"}, QStringList{"help", "ports"}}) {
        const CliRun help = runCli(args);
        EXPECT_EQ(help.exitCode, 0) << args.join(' ').toStdString();
        EXPECT_TRUE(help.out.contains(statuses)) << args.join(' ').toStdString() << "\n" << help.out.toStdString();
    }
    // diff's statuses are its own.
    const CliRun diff = runCli({"diff", "--help"});
    EXPECT_TRUE(diff.out.contains("Exit status: 0 the same configuration, 1 they differ, 2 a file cannot be read"))
        << diff.out.toStdString();
    EXPECT_EQ(runCli({"--version", "extra"}).exitCode, 2);
}

// As root, under cron or over ssh there is no XDG_RUNTIME_DIR: the report
// (which starts Qt's GUI classes) still prints nothing but its answer, and
// its runtime folder is private.
TEST_F(CliConventions, AReportWithoutRuntimeFolderPrintsNoWarning)
{
    const QString config = path("stork.ncfg");
    ASSERT_EQ(runCli({"defaults", "--model", "heron3", "-o", config}).exitCode, 0);
    QProcessEnvironment env = cliEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    const Outcome run = runWith({"report", "--model", "heron3", config, "-o", path("report.pdf")}, nullptr, env);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(QFileInfo(path("report.pdf")).size() > 0);

    struct stat st {};
    const QByteArray runtime = QFile::encodeName(dir.filePath(QStringLiteral("aviary-runtime-%1").arg(::geteuid())));
    ASSERT_EQ(::lstat(runtime.constData(), &st), 0) << "no private runtime folder in TMPDIR";
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(CliConventions, ProgressBarOnlyOnATerminalOrWhenAskedFor)
{
    DevsimProcess device({"--model", "lark"});
    ASSERT_FALSE(device.port().isEmpty()) << device.log().toStdString();
    const QStringList read{"read", "--model", "lark", "--port", device.port(), "-o", path("read.ncfg")};

    struct Case {
        const char *what;
        QStringList extra;
        bool onTerminal;
        bool bar;
        bool outcome; // "Configuration was received"
    } cases[] = {
        {"a pipe", {}, false, false, true},
        {"a pipe, --progress", {"--progress"}, false, true, true},
        {"a pipe, -q", {"-q"}, false, false, false},
        {"a terminal", {}, true, true, true},
        {"a terminal, -q", {"-q"}, true, false, false},
        {"a terminal, -q --progress", {"-q", "--progress"}, true, true, false},
    };
    for (const Case &c : cases) {
        Terminal terminal;
        if (c.onTerminal) {
            ASSERT_FALSE(terminal.slave().isEmpty()) << "no pseudo-terminal";
        }
        const Outcome run = runWith(read + c.extra, c.onTerminal ? &terminal : nullptr, cliEnvironment());
        const std::string err = run.err.toStdString();
        ASSERT_EQ(run.exitCode, 0) << c.what << "\n" << err;
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
        EXPECT_EQ(run.err.contains("100%"), c.bar) << c.what << "\n" << err;
        if (!c.onTerminal) { // a terminal turns every line feed into CR LF
            EXPECT_EQ(run.err.contains('\r'), c.bar) << c.what << ": carriage returns\n" << err;
        }
        EXPECT_EQ(run.err.contains("Configuration was received"), c.outcome) << c.what << "\n" << err;
        if (!c.bar && !c.outcome) {
            EXPECT_EQ(err, "") << c.what;
        }
    }
}

TEST_F(CliConventions, QuietKeepsErrorsAndRefusesVerbose)
{
    // -q leaves the errors: a device that never answers.
    DevsimProcess silent({"--model", "lark", "--silent"});
    ASSERT_FALSE(silent.port().isEmpty()) << silent.log().toStdString();
    const CliRun failed =
        runCli({"read", "-q", "--model", "lark", "--port", silent.port(), "-o", path("none.ncfg"), "--timeout", "2"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains("Device Not Responding")) << failed.err.toStdString();

    const CliRun both = runCli({"read", "-q", "-v", "--model", "lark", "--port", silent.port(), "-o", path("x.ncfg")});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.err.contains("-q and -v cannot be used together")) << both.err.toStdString();

    // Every command takes -q.
    const CliRun decode = runCli({"defaults", "-q", "--model", "lark", "--json"});
    EXPECT_EQ(decode.exitCode, 0) << decode.err.toStdString();
    EXPECT_TRUE(decode.err.isEmpty());
}
