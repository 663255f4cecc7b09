#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go
// to a temporary file beside the target, which then replaces it. Reads with
// a bound, and standard output that reports its failures.
#include <QByteArray>
#include <QString>

namespace aviary {

// Who may read a file that did not exist before. Configurations, logs and
// reports can hold passwords and PINs: only their owner reads them. A file
// that is replaced keeps its mode.
enum class NewFileAccess { OwnerOnly, Everyone };

// Returns false and a readable reason (naming the file, "disk full" when the
// disk is full) when the file could not be written; the previous file, if
// any, is then unchanged. reason gets the reason alone.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr,
                         QString *reason = nullptr, NewFileAccess access = NewFileAccess::OwnerOnly);

// Reads a whole file; returns false with a readable reason when it cannot.
bool readWholeFile(const QString &path, QByteArray *data, QString *error = nullptr, qint64 maxBytes = -1);

// Reads a whole file of at most limit bytes; a longer one (or an endless
// device) is refused after limit + 1 bytes with a reason naming the limit.
// "-" with allowStdin reads standard input under the same limit.
bool readFileWithin(const QString &path, qint64 limit, QByteArray *data, QString *error, bool allowStdin = false);

// "1 MiB", "16 MiB", "4096 bytes".
QString byteLimitText(qint64 limit);

// Writes and flushes standard output; false with the system's reason
// ("cannot write to standard output: ...") when any of it failed.
bool writeStandardOutput(const QByteArray &bytes, QString *error);

} // namespace aviary
