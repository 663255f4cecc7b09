#pragma once
// Where the files that come with the program live (imagekeys.ini,
// DefaultConfig, Language, FirmwareUpdates). One rule for every program:
//   1. $AVIARY_DATA_DIR when set (tests and build steps run from elsewhere);
//   2. the program's own folder when it holds imagekeys.ini (the build tree,
//      or a copy unpacked in one folder);
//   3. the installed data folder, share/aviary beside the bin folder;
//   4. otherwise the program's own folder, so a missing file is reported
//      where a user would look for it first.
#include <QString>

namespace aviary {

QString programDataDir();
// The rule above for a program in programDir, without the environment;
// installed tells whether the installed data folder was chosen.
QString dataDirBeside(const QString &programDir, bool *installed = nullptr);
// True when the data is the installed one: the program writes nothing there,
// even when it could (run as root).
bool programDataIsInstalled();

// Where the user's configuration files are proposed: "MyConfig" in the data
// folder while that is not the installed one and can be written, else
// "Aviary/MyConfig" in the user's documents folder. Created on the way; the
// home folder when neither can be made.
QString userConfigDir();
QString userConfigDirFor(const QString &dataDir, bool installed);

} // namespace aviary
