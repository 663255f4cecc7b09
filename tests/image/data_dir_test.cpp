// The one rule that finds the programs' data, in the build tree, a copied
// folder and an installation, and where the user's configuration files go.
#include "DataDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace aviary;

namespace {

// Creates an empty file, making its folders first. The fatal assertion returns only from this
// helper, so the calling test goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
}

// Sets an environment variable for the lifetime of the object.
class EnvValue
{
public:
    // had_ is taken before the variable is changed, so the destructor can tell a variable that was
    // unset from one that was set to empty.
    EnvValue(const char *name, const QString &value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
        , old_(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvValue()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // literal.
    const char *name_;
    bool had_;
    QByteArray old_;
};

} // namespace

TEST(DataDir, FoundBesideTheProgramFirstThenInTheInstalledDataFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto at = [&](const QString &rel) { return QDir::cleanPath(root.filePath(rel)); };
    // The installed data folder is AVIARY_INSTALLED_DATA_DIR resolved against the program's folder
    // and cleaned.
    const auto installedFrom = [&](const QString &bin) {
        return QDir::cleanPath(QDir(at(bin)).filePath(QStringLiteral(AVIARY_INSTALLED_DATA_DIR)));
    };

    struct Case
    {
        const char *what;
        QString programDir;
        QStringList keyFiles; // folders that hold imagekeys.ini
        QString expected;
        bool installed;
    };
    // The folder beside the program wins whenever it holds imagekeys.ini, and it is also the
    // answer when no folder holds it. Only keys found solely in the installed folder make the
    // result installed.
    const Case cases[] = {
        {"build tree or copied folder", at("tree/bin"), {at("tree/bin")}, at("tree/bin"), false},
        {"installed", at("usr/bin"), {installedFrom("usr/bin")}, installedFrom("usr/bin"), true},
        {"keys beside the program win", at("both/bin"), {at("both/bin"), installedFrom("both/bin")}, at("both/bin"), false},
        {"nothing anywhere", at("none/bin"), {}, at("none/bin"), false},
    };
    for (const Case &c : cases) {
        QDir().mkpath(c.programDir);
        for (const QString &dir : c.keyFiles)
            touch(QDir(dir).filePath(QStringLiteral("imagekeys.ini")));
        // This starts opposite to the expected answer, so the check below fails unless
        // dataDirBeside sets it.
        bool installed = !c.installed;
        EXPECT_EQ(QDir::cleanPath(dataDirBeside(c.programDir, &installed)), c.expected) << c.what;
        EXPECT_EQ(installed, c.installed) << c.what;
    }
}

TEST(DataDir, TheEnvironmentOverridesTheRule)
{
    QTemporaryDir dir;
    // The previous value comes back when data goes out of scope, so later tests see the
    // environment unchanged.
    const EnvValue data("AVIARY_DATA_DIR", dir.path());
    EXPECT_EQ(programDataDir(), dir.path());
}

TEST(DataDir, MyConfigBesideTheDataWhileWritableElseInTheUsersDocuments)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Pointing HOME and the XDG config folder into the temporary folder keeps the Documents
    // fallback inside it.
    const EnvValue home("HOME", root.filePath(QStringLiteral("home")));
    const EnvValue config("XDG_CONFIG_HOME", root.filePath(QStringLiteral("home/.config")));
    QDir().mkpath(root.filePath(QStringLiteral("home")));
    // A data folder where no folder can be made stands for one the user may
    // not write (root writes everywhere else).
    touch(root.filePath(QStringLiteral("blocked")));
    // This is where the answer falls back to when the data folder is unwritable or installed.
    const QString documents = root.filePath(QStringLiteral("home/Documents/Aviary/MyConfig"));

    struct Case
    {
        const char *what;
        QString dataDir;
        bool installed;
        QString expected;
    };
    const Case cases[] = {
        {"writable copy", root.filePath(QStringLiteral("data")), false, root.filePath(QStringLiteral("data/MyConfig"))},
        {"unwritable copy", root.filePath(QStringLiteral("blocked")), false, documents},
        {"installed, though writable", root.filePath(QStringLiteral("usr/share/aviary")), true, documents},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(userConfigDirFor(c.dataDir, c.installed), c.expected) << c.what;
        // The answer must exist as a folder afterwards, so userConfigDirFor also creates it.
        EXPECT_TRUE(QFileInfo(c.expected).isDir()) << c.what;
    }
    // The installed case must not create a folder beside its data, even though it could.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("usr/share/aviary/MyConfig"))));

    // userConfigDir follows AVIARY_DATA_DIR; since that folder is writable and not installed, it
    // answers beside it.
    const EnvValue data("AVIARY_DATA_DIR", root.filePath(QStringLiteral("data")));
    EXPECT_EQ(userConfigDir(), root.filePath(QStringLiteral("data/MyConfig")));
}
