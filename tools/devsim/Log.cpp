/*
 * Writes prefixed diagnostic lines to standard error. Verbose lines pass only while a file-local
 * flag is set. escapeBytes renders byte runs readably for these lines.
 */
#include "Log.h"

#include <cstdio>

namespace aviary::devsim {
namespace {
bool verboseOn = false;
}

void logLine(const QString &text)
{
    // Flushed at once so a reader following the stream sees each line as it is logged.
    std::fprintf(stderr, "aviary-devsim: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void setVerbose(bool on) { verboseOn = on; }
bool verbose() { return verboseOn; }

void logVerbose(const QString &text)
{
    if (verboseOn)
        logLine(text);
}

QString escapeBytes(const QByteArray &bytes, int limit)
{
    QString out;
    const int shown = std::min<int>(bytes.size(), limit);
    for (int i = 0; i < shown; ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        // 'A' stays as it is, while 0x0A becomes \0x0A and 0xFF becomes \0xFF.
        if (b >= 0x20 && b <= 0x7E)
            out += QChar(b);
        else
            out += QStringLiteral("\\0x") + QString::number(b, 16).toUpper().rightJustified(2, QChar('0'));
    }
    if (bytes.size() > shown)
        out += QStringLiteral("... (%1 more bytes)").arg(bytes.size() - shown);
    return out;
}

} // namespace aviary::devsim
