// The aviary program's --help and --version: answered on the terminal before
// any window system is needed. The program is started with the X11 platform
// and no display, where building the windows would abort it.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome aviary(const QStringList &arguments)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(AVIARY_BIN_DIR "/aviary"), arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()), QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(AviaryCommandLine, HelpAndVersionNeedNoDisplay)
{
    for (const char *option : {"--help", "-h"}) {
        const Outcome run = aviary({QString::fromLatin1(option)});
        EXPECT_EQ(run.exitCode, 0) << option << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("--port <path>"))) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(QStringLiteral("quit-after-first-paint")));
    }
    for (const char *option : {"--version", "-v"}) {
        const Outcome run = aviary({QString::fromLatin1(option)});
        EXPECT_EQ(run.exitCode, 0) << option << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), QStringLiteral("Aviary 110509"));
    }
}

TEST(AviaryCommandLine, WithoutADisplayTheWindowsCannotStart)
{
    // The same start without --help: the platform is really unavailable,
    // so the test above proves the texts came before it was needed.
    const Outcome run = aviary({QStringLiteral("--port"), QStringLiteral("/dev/null")});
    EXPECT_NE(run.exitCode, 0);
}

} // namespace
