#pragma once
// Mirror of the log pane text as the receive pipeline composes it. Each
// notification refreshes the mirror from the pane (keeping only the last
// 20000 characters once the pane has reached 30000, so rewriting the pane
// stays cheap), appends the escaped bytes and writes the pane back.
#include <QString>

namespace aviary {

class LogMirror
{
public:
    static constexpr int kTrimAt = 30000;
    static constexpr int kKeep = 20000;

    // paneText: the pane's text without the line break after its last line
    // (a Qt document has none). An empty pane leaves the mirror as it is.
    void refreshFromPane(const QString &paneText);
    void append(const QString &escaped) { LogText.append(escaped); }
    // "Clear" in the pane's menu.
    void clear() { LogText.clear(); }

    int LogLength() const { return int(LogText.size()); }

    QString LogText;
};

} // namespace aviary
