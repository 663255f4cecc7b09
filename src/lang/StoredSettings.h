#pragma once
// The program's stored values ("COM", "COMindex", "COM enable", "Language",
// "FFileName"): organisation "Norvane", application "Configuration", group
// "1.0". The user's settings are read and written; the system-wide ones are
// only read, as the source of defaults. Widget-free, so the translator and
// the windows share one copy of the rule.
#include <QString>

namespace aviary::StoredSettings {

// The user's value; when that is empty, the system-wide value, which is then
// copied into the user's settings (even when empty). Absent reads as "".
QString read(const QString &name);

// Writes the user's value; a store that cannot be written keeps it unwritten.
void write(const QString &name, const QString &value);

} // namespace aviary::StoredSettings
