// Stored settings: the user scope first, the system scope as the source of
// defaults, copied into the user scope on first read.
#include "IsolatedSettings.h"
#include "RecentFiles.h"
#include "Settings.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace aviary;
using aviary::test::IsolatedSettings;

// ReadSetting looks in the user scope first. When the value is missing there, it takes the system
// scope's value and writes it into the user scope, so later reads no longer depend on the system
// scope.
TEST(Settings, AnEmptyUserValueIsReadFromTheSystemScopeAndCopied)
{
    IsolatedSettings isolated;
    IsolatedSettings::setValue(QSettings::SystemScope, setting::Com, QStringLiteral("ttyUSB3"));
    EXPECT_FALSE(IsolatedSettings::value(QSettings::UserScope, setting::Com).isValid());

    EXPECT_EQ(ReadSetting(setting::Com), QStringLiteral("ttyUSB3"));
    EXPECT_EQ(IsolatedSettings::value(QSettings::UserScope, setting::Com).toString(), QStringLiteral("ttyUSB3"));

    // The user's own value wins from then on; the system scope is never written.
    WriteSetting(setting::Com, QStringLiteral("/dev/pts/4"));
    EXPECT_EQ(ReadSetting(setting::Com), QStringLiteral("/dev/pts/4"));
    // WriteSetting only touches the user scope, so the system value stays ttyUSB3.
    EXPECT_EQ(IsolatedSettings::value(QSettings::SystemScope, setting::Com).toString(), QStringLiteral("ttyUSB3"));
}

// When neither scope holds the key, the read yields an empty string. It also stores an empty but
// valid value in the user scope.
TEST(Settings, AnAbsentValueReadsEmptyAndIsRecordedEmpty)
{
    IsolatedSettings isolated;
    EXPECT_EQ(ReadSetting(setting::Language), QString());
    EXPECT_EQ(IsolatedSettings::value(QSettings::UserScope, setting::Language).toString(), QString());
    EXPECT_TRUE(IsolatedSettings::value(QSettings::UserScope, setting::Language).isValid());
}

// Values are read at every start: one the user's store already holds empty,
// with nothing in the system scope either, leaves the file as it is.
TEST(Settings, AValueRecordedEmptyIsNotWrittenAgain)
{
    IsolatedSettings isolated;
    const QString file =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Configuration"))
            .fileName();
    // An unchanged inode across the second read is taken as evidence that the file was not written
    // anew.
    const auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        return st.st_ino;
    };
    EXPECT_EQ(ReadSetting(setting::Language), QString());
    const ino_t recorded = inode();
    EXPECT_EQ(ReadSetting(setting::Language), QString());
    EXPECT_EQ(inode(), recorded);

    // Once the system scope gains a value, the empty user value no longer hides it: the read falls
    // through to the system scope and copies the value over.
    IsolatedSettings::setValue(QSettings::SystemScope, setting::Language, QStringLiteral("Lietuvių"));
    EXPECT_EQ(ReadSetting(setting::Language), QStringLiteral("Lietuvių"));
    EXPECT_EQ(IsolatedSettings::value(QSettings::UserScope, setting::Language).toString(), QStringLiteral("Lietuvių"));
}

// An empty string in the user scope counts as unset rather than as a choice, so the system value
// "1" is returned.
TEST(Settings, AnEmptyUserValueStillFallsThroughToTheSystemScope)
{
    IsolatedSettings isolated;
    WriteSetting(setting::ComEnable, QString());
    IsolatedSettings::setValue(QSettings::SystemScope, setting::ComEnable, QStringLiteral("1"));
    EXPECT_EQ(ReadSetting(setting::ComEnable), QStringLiteral("1"));
}

// Values are stored under the group 1.0, and their stored key names ("COM enable", "FFileName")
// differ from the constants' names.
TEST(Settings, ValuesKeepTheirNamesUnderTheGroup)
{
    IsolatedSettings isolated;
    WriteSetting(setting::ComEnable, QStringLiteral("1"));
    WriteSetting(setting::FileName, QStringLiteral("1"));
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Norvane"),
                  QStringLiteral("Configuration"));
    EXPECT_EQ(raw.value(QStringLiteral("1.0/COM enable")).toString(), QStringLiteral("1"));
    EXPECT_EQ(raw.value(QStringLiteral("1.0/FFileName")).toString(), QStringLiteral("1"));
}

// add() puts a file first, drops any earlier entry for the same path after cleaning it, and trims
// the list to eight. Adding site0..site9 leaves 9,8,7,6,5,4,3,2. Re-adding site4 as
// /cfg/other/../site4.ncfg moves it to the front, and the count stays at eight.
TEST(RecentFiles, AFileComesFirstOnceAndOnlyTheLastEightAreKept)
{
    IsolatedSettings isolated;
    EXPECT_TRUE(RecentFiles::list().isEmpty());
    for (int i = 0; i < 10; ++i)
        RecentFiles::add(QStringLiteral("/cfg/site%1.ncfg").arg(i));
    RecentFiles::add(QStringLiteral("/cfg/other/../site4.ncfg")); // the same file, named otherwise
    const QStringList expected{"/cfg/site4.ncfg", "/cfg/site9.ncfg", "/cfg/site8.ncfg", "/cfg/site7.ncfg",
                               "/cfg/site6.ncfg", "/cfg/site5.ncfg", "/cfg/site3.ncfg", "/cfg/site2.ncfg"};
    EXPECT_EQ(RecentFiles::list(), expected);

    RecentFiles::remove(QStringLiteral("/cfg/site9.ncfg"));
    // Removing a path that is not listed leaves the list unchanged.
    RecentFiles::remove(QStringLiteral("/cfg/never.ncfg"));
    QStringList left = expected;
    // Index 1 is site9, the entry removed above.
    left.removeAt(1);
    EXPECT_EQ(RecentFiles::list(), left);
    // Kept beside the other values, under the same group.
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("Configuration"));
    EXPECT_EQ(raw.value(QStringLiteral("1.0/Recent Files")).toStringList(), left);
}
