// aviary-lngtool on a full disk and with a standard output that cannot be written.
#include "../support/SmallFilesystem.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    // Stays -1 when the tool times out, fails to start or crashes, so such a run never passes a
    // check for 0 or 1.
    int exitCode = -1;
    QByteArray err;
};

// With a path given, the tool's standard output is written to that file; otherwise it goes to a
// pipe that is never read.
ToolRun lngtool(const QStringList &args, const QString &standardOutput = {})
{
    QProcess p;
    if (!standardOutput.isEmpty())
        p.setStandardOutputFile(standardOutput);
    p.start(QStringLiteral(AVIARY_BIN_DIR "/aviary-lngtool"), args);
    ToolRun run;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.err = p.readAllStandardError();
    return run;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    // The placeholder makes a missing or unreadable file differ from any expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

const QString kSource = QStringLiteral(AVIARY_SOURCE_DIR "/data/lang/Lark.tsv");

} // namespace

TEST(Lngtool, TextToAFullStandardOutputFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lng = dir.filePath(QStringLiteral("Lark.lng"));
    ASSERT_EQ(lngtool({"build", kSource, lng}).exitCode, 0);
    ASSERT_EQ(lngtool({"text", lng}, dir.filePath(QStringLiteral("text.tsv"))).exitCode, 0);
    EXPECT_GT(QFile(dir.filePath(QStringLiteral("text.tsv"))).size(), 0);

    // Every write to /dev/full fails with ENOSPC, so the tool cannot write its text output.
    const ToolRun run = lngtool({"text", lng}, QStringLiteral("/dev/full"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("cannot write to standard output: disk full (No space left on device)"))
        << run.err.toStdString();
}

TEST(Lngtool, BuildOnAFullDiskKeepsTheOldFile)
{
    SmallFilesystem fs;
    // Mounting the small tmpfs can be refused in some environments; the test is then skipped, with
    // the reason given.
    if (!fs.mounted())
        GTEST_SKIP() << "cannot mount a 4 KiB tmpfs here (" << qPrintable(fs.reason()) << ")";
    const QString lng = fs.filePath(QStringLiteral("Lark.lng"));
    {
        QFile old(lng);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const ToolRun run = lngtool({"build", kSource, lng});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("disk full")) << run.err.toStdString();
    // The failed build must leave the earlier three bytes in place.
    EXPECT_EQ(contents(lng), QByteArray("old"));
}
