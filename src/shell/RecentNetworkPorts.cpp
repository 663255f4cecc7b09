/*
 * Keeps the recent network ports in the NetworkPorts setting. list reads the stored entries and
 * filters them; add puts a port in front and writes the list back, trimmed to kMaximum.
 */
#include "RecentNetworkPorts.h"

#include "NetworkAddress.h"
#include "Settings.h"

namespace aviary {

QStringList RecentNetworkPorts::list()
{
    QStringList ports;
    // A list written by hand may hold anything: only well-formed ports, each once.
    for (const QString &stored : ReadSettingList(setting::NetworkPorts)) {
        const std::optional<NetworkAddress> address = parseNetworkAddress(stored);
        // Entries are compared by the name NetworkAddress gives them, so stored entries that yield
        // the same name appear once.
        if (address && !ports.contains(address->name()))
            ports << address->name();
    }
    return ports.mid(0, kMaximum);
}

void RecentNetworkPorts::add(const QString &name)
{
    const std::optional<NetworkAddress> address = parseNetworkAddress(name);
    if (!address)
        return;
    QStringList ports = list();
    ports.removeAll(address->name());
    // Removing the name first and then prepending moves a port already listed to the front instead
    // of listing it twice.
    ports.prepend(address->name());
    WriteSettingList(setting::NetworkPorts, ports.mid(0, kMaximum));
}

} // namespace aviary
