#include "AtomicFile.h"

#include "ProgramText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace aviary {

namespace {

const ProgramText kDiskFull("DiskFull", "disk full (%1)");
const ProgramText kWriteErrorReason("WriteErrorReason", "write error");
const ProgramText kCannotWriteFile("CannotWriteFile", "Cannot write \"%1\": %2");
const ProgramText kCannotReadFile("CannotReadFile", "Cannot read \"%1\": %2");
const ProgramText kCannotReadNamed("CannotReadNamed", "Cannot read %1: %2");
const ProgramText kTooLarge("FileTooLarge", "Cannot read %1: it is larger than %2");
const ProgramText kMiB("SizeMiB", "%1 MiB");
const ProgramText kBytes("SizeBytes", "%1 bytes");

QString diskFull(const QString &systemText) { return kDiskFull.arg(systemText); }

// The system's text for an errno value, said plainly when the disk is full.
QString systemReason(int code)
{
    const QString text = code ? qt_error_string(code) : kWriteErrorReason.text();
    return code == ENOSPC ? diskFull(text) : text;
}

// Why a write to file failed. Qt files ENOSPC as a resource error.
QString writeFailureReason(const QFileDevice &file)
{
    if (file.error() == QFileDevice::ResourceError)
        return diskFull(file.errorString());
    return file.errorString();
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error, QString *reasonOnly,
                         NewFileAccess access)
{
    // QSaveFile gives a replaced file's mode to the new one; a new file
    // would get what the umask leaves (often readable by everybody).
    const bool replacing = QFileInfo::exists(path);
    QSaveFile file(path);
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = kCannotWriteFile.arg(QDir::toNativeSeparators(path), reason);
        if (reasonOnly)
            *reasonOnly = reason;
        file.cancelWriting();
        return false;
    };
    // Unbuffered, and every byte checked before commit(): with a buffer,
    // QSaveFile::commit() renames the temporary file over the old one even
    // when its final flush could not be written (a full disk).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (!replacing && access == NewFileAccess::OwnerOnly
        && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(file.errorString());
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            return fail(writeFailureReason(file));
        done += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(writeFailureReason(file));
#ifdef Q_OS_UNIX
    // A file system that reserves space late (network, quotas) reports a
    // full disk here; commit() syncs too but does not look at the result.
    if (::fsync(file.handle()) != 0)
        return fail(systemReason(errno));
#endif
    if (!file.commit())
        return fail(writeFailureReason(file));
    return true;
}

bool readWholeFile(const QString &path, QByteArray *data, QString *error, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = kCannotReadFile.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    *data = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = kCannotReadFile.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

QString byteLimitText(qint64 limit)
{
    constexpr qint64 kMiBytes = 1024 * 1024;
    if (limit >= kMiBytes && limit % kMiBytes == 0)
        return kMiB.arg(limit / kMiBytes);
    return kBytes.arg(limit);
}

bool readFileWithin(const QString &path, qint64 limit, QByteArray *data, QString *error, bool allowStdin)
{
    const bool standardInput = allowStdin && path == QLatin1String("-");
    const QString name = standardInput ? QStringLiteral("standard input")
                                       : QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
    QFile file;
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                      : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    // One byte past the limit tells a file at the limit from a longer one
    // without reading an endless device to its end. A pipe gives what it has
    // at each read. Read in pieces: QIODevice::read allocates what it is
    // asked for, and the limit is far above what most files hold.
    constexpr qint64 kPiece = 64 * 1024;
    data->clear();
    while (opened && data->size() <= limit) {
        const QByteArray chunk = file.read(qMin(kPiece, limit + 1 - data->size()));
        if (chunk.isEmpty())
            break;
        data->append(chunk);
    }
    if (!opened || file.error() != QFileDevice::NoError) {
        data->clear();
        if (error)
            *error = kCannotReadNamed.arg(name, file.errorString());
        return false;
    }
    if (data->size() > limit) {
        data->clear();
        if (error)
            *error = kTooLarge.arg(name, byteLimitText(limit));
        return false;
    }
    return true;
}

bool writeStandardOutput(const QByteArray &bytes, QString *error)
{
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed)
        return true;
    const int code = errno;
    std::clearerr(stdout);
    if (error)
        *error = QStringLiteral("cannot write to standard output: %1").arg(systemReason(code));
    return false;
}

} // namespace aviary
