#pragma once

#include <QString>

namespace vellomark {

// Where the application keeps its files, in the places a Linux desktop expects them.
// Every path is worked out anew at each call from the current environment, so a test
// that points HOME or the XDG folders elsewhere sees its own folders.
namespace AppPaths {

// The user's home folder.
QString homeDirectory();

// The application's own data folder: "$XDG_DATA_HOME/Vellomark" (by default
// ~/.local/share/Vellomark). Holds the local database and the installed hook helper.
// Not created here.
QString applicationSupportDirectory();

// The hook helper shipped with the application: "VellomarkAgentHook" next to the
// executable (the build tree), else in "../libexec/vellomark/" beside the executable's
// folder (an installed tree). The first of the two that exists; the path next to the
// executable when neither does.
QString bundledHookHelperPath();
// The same, for an executable in `executableDirectory`.
QString bundledHookHelperPath(const QString& executableDirectory);

// The folder of the running executable.
QString executableDirectory();

// The per-user folder for sockets and other run-time files: $XDG_RUNTIME_DIR, or the
// platform's fallback when it is unset.
QString runtimeDirectory();

} // namespace AppPaths

} // namespace vellomark
