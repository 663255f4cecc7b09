#pragma once
// The configuration files last opened or saved, most recent first, kept
// with the other stored values. Paths are stored absolute, each once.
#include <QString>
#include <QStringList>

namespace aviary {

class RecentFiles
{
public:
    static constexpr int kMaximum = 8;

    static QStringList list();
    // path goes to the front; the oldest beyond kMaximum are forgotten.
    static void add(const QString &path);
    static void remove(const QString &path);
};

} // namespace aviary
