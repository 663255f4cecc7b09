#pragma once
// The network ports (tcp://HOST:PORT, rfc2217://HOST:PORT) last opened,
// most recent first, kept with the other stored values so that the port box
// offers them again and the shell's completion of aviary-cli --port finds
// them.
#include <QString>
#include <QStringList>

namespace aviary {

class RecentNetworkPorts
{
public:
    static constexpr int kMaximum = 5;

    static QStringList list();
    // name goes to the front, as NetworkAddress writes it; the oldest beyond
    // kMaximum are forgotten. A name that is no network port is ignored.
    static void add(const QString &name);
};

} // namespace aviary
