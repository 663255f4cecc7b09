// The private runtime folder a program names when XDG_RUNTIME_DIR is unset:
// its own when it may be, never one someone else could have prepared.
#include "ProgramEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace aviary;

namespace {

// Uses lstat, so a symbolic link is described itself rather than its target. A failed call is a
// non-fatal test failure and returns a zeroed struct.
struct stat statOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

class RuntimeFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    // The name expected when nothing is in the way: aviary-runtime- followed by the effective user
    // id.
    QString usual() const { return tmp.filePath(QStringLiteral("aviary-runtime-%1").arg(uid)); }
    QTemporaryDir tmp;
    const unsigned uid = unsigned(::geteuid());
};

} // namespace

TEST_F(RuntimeFolder, MadePrivateAndKept)
{
    const mode_t old = ::umask(0); // a lax umask must not open it up
    const QString first = privateRuntimeDir(tmp.path(), uid);
    ::umask(old);
    // With the name free, the usual folder is chosen, and it must be 0700 even under a zero umask.
    ASSERT_EQ(first, usual());
    const struct stat st = statOf(first);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(privateRuntimeDir(tmp.path(), uid), first) << "the same folder on the next run";
}

// Each case puts something at the usual name. A new 0700 folder owned by this user, under the same
// prefix, must be chosen instead, and the existing entry's mode and owner must stay as they were.
TEST_F(RuntimeFolder, ANameTakenByAnythingElseIsLeftAlone)
{
    struct Case {
        const char *what;
        std::function<void(const QString &)> prepare;
    } cases[] = {
        {"open to others",
         [](const QString &p) {
             QDir().mkpath(p);
             ::chmod(QFile::encodeName(p).constData(), 0755);
         }},
        {"a link to a private folder",
         [this](const QString &p) {
             // The link points at this user's own 0700 folder and must still be refused.
             const QString target = tmp.filePath(QStringLiteral("elsewhere"));
             QDir().mkpath(target);
             ::chmod(QFile::encodeName(target).constData(), 0700);
             QFile::link(target, p);
         }},
        {"a file", [](const QString &p) { QFile f(p); f.open(QIODevice::WriteOnly); }},
        {"another user's",
         [this](const QString &p) {
             QDir().mkpath(p);
             ::chmod(QFile::encodeName(p).constData(), 0700);
             // Giving a folder to uid + 1 needs privileges, so without them the case is skipped.
             if (::chown(QFile::encodeName(p).constData(), uid + 1, gid_t(-1)) != 0)
                 GTEST_SKIP() << "cannot give a folder to another user here";
         }},
    };
    for (const Case &c : cases) {
        // Clears whatever the previous case left, folder or file, before the next one is prepared.
        QDir(usual()).removeRecursively();
        QFile::remove(usual());
        c.prepare(usual());
        // GTEST_SKIP inside the lambda only returns from the lambda, so the skip is checked here.
        // As the last case, it ends the test after the other three have run.
        if (::testing::Test::IsSkipped())
            return;
        const struct stat before = statOf(usual());
        const QString chosen = privateRuntimeDir(tmp.path(), uid);
        ASSERT_FALSE(chosen.isEmpty()) << c.what;
        EXPECT_NE(chosen, usual()) << c.what;
        EXPECT_TRUE(chosen.startsWith(tmp.path() + QStringLiteral("/aviary-runtime-"))) << chosen.toStdString();
        const struct stat st = statOf(chosen);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.what;
        EXPECT_EQ(st.st_uid, uid) << c.what;
        const struct stat after = statOf(usual());
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what << ": changed";
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what << ": changed";
        // Removed so that the next case starts without it.
        QDir(chosen).removeRecursively();
    }
}

TEST_F(RuntimeFolder, NoneWhereNothingCanBeMade)
{
    // Returns an empty string when the parent folder does not exist, rather than creating it.
    EXPECT_TRUE(privateRuntimeDir(tmp.filePath(QStringLiteral("missing/deeper")), uid).isEmpty());
}
