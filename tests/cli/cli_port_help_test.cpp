// aviary-cli on a port that another program holds: the system's text, then
// what to do about it.
#include "CliRunner.h"
#include "CliTestDir.h"
#include "PtyPair.h"
#include "SerialPort.h"

#include <gtest/gtest.h>

using aviary::SerialPort;
using aviary::test::PtyPair;

TEST_F(CliTestDir, APortHeldByAnotherProgramIsNamedAsSuch)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SerialPort otherProgram;
    // The port stays open for the whole loop, so each command below finds it already held.
    ASSERT_TRUE(otherProgram.open(pty.slavePath()));

    // A configuration read and a clock query must both report the held port the same way.
    for (const QStringList &command : {QStringList{"read", "--model", "lark", "-o", path("x.ncfg")},
                                       QStringList{"clock", "get", "--model", "heron3"}}) {
        const CliRun run = runCli(command + QStringList{"--port", pty.slavePath()});
        const QString err = QString::fromLocal8Bit(run.err);
        EXPECT_EQ(run.exitCode, 1) << qPrintable(err);
        // Only the prefix up to the colon is checked; the system's own reason after it is not
        // pinned here.
        EXPECT_TRUE(err.startsWith(QStringLiteral("aviary-cli: cannot open ") + pty.slavePath() + QStringLiteral(": ")))
            << qPrintable(err);
        // The advice follows a blank line, below the system's text.
        EXPECT_TRUE(err.contains(QStringLiteral("\n\nAnother program holds ") + pty.slavePath())) << qPrintable(err);
    }
}
