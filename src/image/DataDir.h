#pragma once
// Where the files beside the program live (imagekeys.ini, DefaultConfig,
// Language, FirmwareUpdates): the program's own folder, or $AVIARY_DATA_DIR
// when set (tests and build steps run from other folders).
#include <QString>

namespace aviary {

QString programDataDir();

} // namespace aviary
