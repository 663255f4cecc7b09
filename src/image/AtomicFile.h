#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go
// to a temporary file beside the target, which then replaces it.
#include <QByteArray>
#include <QString>

namespace aviary {

// Returns false and a readable reason (naming the file) when the file could
// not be written; the previous file, if any, is then unchanged.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Reads a whole file; returns false with a readable reason when it cannot.
bool readWholeFile(const QString &path, QByteArray *data, QString *error = nullptr, qint64 maxBytes = -1);

} // namespace aviary
