#pragma once
// The program's stored values: QSettings of organisation "Norvane",
// application "Configuration", group "1.0". Reads come from the user scope;
// a value that is empty there is taken from the system scope (the source of
// defaults, never written) and copied into the user scope. Absent values read
// as the empty text; flags are "1" and "0".
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace aviary {

QString ReadSetting(const QString &name);
void WriteSetting(const QString &name, const QString &value);
// A list of texts under one value name (user scope only; absent reads empty).
QStringList ReadSettingList(const QString &name);
void WriteSettingList(const QString &name, const QStringList &values);
// The saved state of a window (its geometry, the positions of its splitters),
// user scope only; absent reads empty.
QByteArray ReadSettingBytes(const QString &name);
void WriteSettingBytes(const QString &name, const QByteArray &value);

// Value names.
namespace setting {
inline const QString Com = QStringLiteral("COM");
inline const QString ComIndex = QStringLiteral("COMindex");
inline const QString ComEnable = QStringLiteral("COM enable");
inline const QString Language = QStringLiteral("Language");
inline const QString FileName = QStringLiteral("FFileName");
inline const QString RecentFiles = QStringLiteral("Recent Files");
// The network ports last opened (tcp://…, rfc2217://…), most recent first.
inline const QString NetworkPorts = QStringLiteral("Network Ports");
inline const QString VerifyAfterWriting = QStringLiteral("Verify after writing");
inline const QString WindowGeometry = QStringLiteral("Window geometry");
inline const QString LogSplitter = QStringLiteral("Log pane splitter");
inline const QString PageSplitter = QStringLiteral("Page tree splitter");
// The APN a new Stork (Heron3) configuration starts with, whatever its
// default configuration file holds.
inline const QString Heron3Apn = QStringLiteral("Heron3 APN");
} // namespace setting

} // namespace aviary
