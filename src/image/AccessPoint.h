#pragma once
// The GPRS access point name a new window of a GSM panel proposes (Stork and
// Osprey alike): an operator's placeholder, kept in one place.
#include <QString>

namespace aviary {

inline QString defaultAccessPointName() { return QStringLiteral("internet"); }

} // namespace aviary
