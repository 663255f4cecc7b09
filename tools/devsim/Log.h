#pragma once
// Diagnostics of the simulator go to standard error, one line each, so that a
// test or a user can follow what the device heard and answered. Standard
// output carries only the "Device ready on ..." line.
#include <QByteArray>
#include <QString>

namespace aviary::devsim {

void logLine(const QString &text);
void setVerbose(bool on);
bool verbose();
void logVerbose(const QString &text); // only with --verbose

// Printable bytes as they are, others as \0xNN; long runs are cut after
// `limit` bytes with a note of how many were left out.
QString escapeBytes(const QByteArray &bytes, int limit = 48);

} // namespace aviary::devsim
