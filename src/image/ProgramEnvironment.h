#pragma once
// What every program sets up before its application object exists, so that
// standard error carries only what the user should read.
#include <QString>

namespace aviary {

// - Without XDG_RUNTIME_DIR (root, cron, a login without a session) Qt warns
//   and falls back to a shared name in the temporary folder; a private
//   folder of the user's is named instead (privateRuntimeDir).
// - Qt's own logging categories print no warnings unless QT_LOGGING_RULES
//   asks for them, and the few notes Qt prints without a category (a
//   platform plugin that cannot do what a window asks, as offscreen) go to
//   the category "aviary.toolkit" as debug messages. Errors stay visible.
void prepareProgramEnvironment();

// The runtime folder of user uid under tempDir: "aviary-runtime-UID",
// created with mode 0700, or kept when it already is a folder (not a link)
// owned by uid that nobody else may enter. When that name is taken by
// anything else a fresh folder with a random name is made. Empty when no
// folder can be made.
QString privateRuntimeDir(const QString &tempDir, unsigned uid);

} // namespace aviary
