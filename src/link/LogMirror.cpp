/*
 * Copies the pane text into the mirror, keeping only its last 20000 characters from 30000 on.
 */
#include "LogMirror.h"

namespace aviary {

void LogMirror::refreshFromPane(const QString &paneText)
{
    const qsizetype n = paneText.size();
    if (n == 0)
        return;
    if (n < kTrimAt)
        LogText = paneText;
    else
        LogText = paneText.right(kKeep);
}

} // namespace aviary
