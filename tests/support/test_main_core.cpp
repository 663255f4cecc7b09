// Test entry point for headless code: a QCoreApplication exists so that
// timers, settings and applicationDirPath() behave as in the programs.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // QVERIFY, QCOMPARE and QTRY_* outside a Qt test run print nothing and
    // return from the test, which GoogleTest then counts as passed; this makes
    // their failure end the run (the last "[ RUN ]" line names the test).
    qputenv("QTEST_FATAL_FAIL", "1");
    // The user's data folder (translator files) of this run only.
    QTemporaryDir userData;
    qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
