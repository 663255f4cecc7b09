// Whole-file writes on a disk that fills up, bounded reads and a standard
// output that cannot be written.
#include "AtomicFile.h"
#include "../support/FileMode.h"
#include "../support/SmallFilesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace aviary;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Files of this process stop growing at limit bytes (EFBIG), as a full disk
// stops them; restored when the object goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

const QByteArray kOld = "the old configuration\n";

// 16 KiB, past both the tmpfs and the injected limit, and below the size at
// which a buffered write goes straight to the file.
QByteArray newData() { return QByteArray(16 * 1024, 'n'); }

void expectOldFileKept(const QString &folder, const QString &target, const QString &error, const QString &reasonPart)
{
    EXPECT_EQ(contents(target), kOld) << "the old file must stay byte for byte";
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(target))) << qPrintable(error);
    EXPECT_TRUE(error.contains(reasonPart)) << qPrintable(error);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()})
        << "no temporary file is left behind";
}

} // namespace

TEST(AtomicFile, AFullDiskKeepsTheOldFileAndSaysSo)
{
    SmallFilesystem fs;
    if (!fs.mounted())
        GTEST_SKIP() << "cannot mount a 4 KiB tmpfs here (" << qPrintable(fs.reason())
                     << "); the injected failure below covers the same path";
    const QString target = QDir(fs.path()).filePath(QStringLiteral("config.ncfg"));
    ASSERT_TRUE(writeFileAtomically(target, kOld));
    QString error;
    EXPECT_FALSE(writeFileAtomically(target, newData(), &error));
    expectOldFileKept(fs.path(), target, error, QStringLiteral("disk full (%1)").arg(qt_error_string(ENOSPC)));

    // What fits is still written (the old file's page is the only one there is).
    ASSERT_TRUE(QFile::remove(target));
    EXPECT_TRUE(writeFileAtomically(target, "small", &error)) << qPrintable(error);
    EXPECT_EQ(contents(target), QByteArray("small"));
}

TEST(AtomicFile, AWriteTheSystemRefusesKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("config.ncfg"));
    ASSERT_TRUE(writeFileAtomically(target, kOld));
    QString error;
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(writeFileAtomically(target, newData(), &error));
    }
    expectOldFileKept(dir.path(), target, error, qt_error_string(EFBIG));
}

// A new file is its owner's alone unless the caller shares it; a file that
// is replaced keeps its mode either way. The umask is the common one, which
// would leave a new file readable by everybody.
TEST(AtomicFile, NewFilesAreTheOwnersAloneAndReplacedOnesKeepTheirMode)
{
    const mode_t oldMask = ::umask(022);
    QTemporaryDir dir;
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileDevice::Permissions everyone = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QString secret = dir.filePath("secret.ncfg");
    const QString shared = dir.filePath("shared.lng");
    EXPECT_TRUE(writeFileAtomically(secret, "pin 4711"));
    EXPECT_TRUE(writeFileAtomically(shared, "texts", nullptr, nullptr, NewFileAccess::Everyone));
    EXPECT_EQ(fileMode(secret), ownerOnly);
    EXPECT_EQ(fileMode(shared), everyone);

    const QFileDevice::Permissions chosen = ownerOnly | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(secret, chosen));
    ASSERT_TRUE(QFile::setPermissions(shared, ownerOnly));
    EXPECT_TRUE(writeFileAtomically(secret, "pin 1234"));
    EXPECT_TRUE(writeFileAtomically(shared, "more texts", nullptr, nullptr, NewFileAccess::Everyone));
    EXPECT_EQ(fileMode(secret), chosen);
    EXPECT_EQ(fileMode(shared), ownerOnly);
    EXPECT_EQ(contents(secret), "pin 1234");
    ::umask(oldMask);
}

TEST(AtomicFile, ReadsAreBoundedAndSayTheLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString atLimit = dir.filePath(QStringLiteral("at"));
    const QString above = dir.filePath(QStringLiteral("above"));
    ASSERT_TRUE(writeFileAtomically(atLimit, QByteArray(4096, 'a')));
    ASSERT_TRUE(writeFileAtomically(above, QByteArray(4097, 'a')));

    QByteArray data;
    QString error;
    EXPECT_TRUE(readFileWithin(atLimit, 4096, &data, &error)) << qPrintable(error);
    EXPECT_EQ(data.size(), 4096);

    struct Case {
        QString path;
        qint64 limit;
        QString says;
    };
    for (const Case &c : {Case{above, 4096, QStringLiteral("larger than 4096 bytes")},
                          Case{QStringLiteral("/dev/zero"), 1024 * 1024, QStringLiteral("larger than 1 MiB")},
                          Case{dir.filePath(QStringLiteral("missing")), 10, qt_error_string(ENOENT)}}) {
        data = "stale";
        EXPECT_FALSE(readFileWithin(c.path, c.limit, &data, &error)) << qPrintable(c.path);
        EXPECT_TRUE(data.isEmpty());
        EXPECT_TRUE(error.contains(c.says)) << qPrintable(error);
    }
}

TEST(AtomicFile, AStandardOutputThatCannotBeWrittenIsAFailure)
{
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full here";
    ::dup2(full, STDOUT_FILENO);
    ::close(full);
    QString error;
    const bool written = writeStandardOutput("some text\n", &error);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, QStringLiteral("cannot write to standard output: disk full (%1)").arg(qt_error_string(ENOSPC)));

    EXPECT_TRUE(writeStandardOutput("", &error));
}
