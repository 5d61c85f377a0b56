#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace vellomark {

// Where the application keeps its files, and how it creates them private to the user.
// Every path is worked out anew at each call from the current environment, so a test
// that points HOME or the XDG folders elsewhere sees its own folders.
namespace AppPaths {

// The user's home folder.
QString homeDirectory();

// The user's data folder, $XDG_DATA_HOME (~/.local/share when it is unset or not absolute).
QString userDataHome();

// The application's data folder, "$XDG_DATA_HOME/Vellomark" (~/.local/share/Vellomark when
// XDG_DATA_HOME is unset or not absolute). Resolved at each call; not created. Holds the
// local database and the installed hook helper.
QString dataDirectory();

// The folder of the running executable.
QString executableDirectory();

// A file shipped with the application, found by its name: next to the executable (the build
// tree), else in "../libexec/vellomark/" beside the executable's folder (an installed tree).
// The first of the two that exists; none when neither does.
std::optional<QString> bundledFilePath(const QString& name, const QString& executableDirectory);

// What the choice of a module's path knows of a file or folder, as stat(2) tells it.
struct PathFacts {
    bool isFolder = false;
    bool isFile = false;
    uid_t owner = 0;
    // The permission bits, the sticky bit among them.
    mode_t mode = 0;
    gid_t group = 0;
};

// Where a module the application loads or a program it starts is looked for.
struct ModuleSearch {
    QString executableDirectory;
    // The build tree's folder of modules, for the build tree's programs other than the
    // application (tests, benchmarks), as a canonical path; empty for none.
    QString buildDirectory;
    // The user the process runs as.
    uid_t user = 0;
    // The facts of a path, nothing when there is nothing there.
    std::function<std::optional<PathFacts>(const QString&)> facts;
    // Whether a group is the user's private group (none: no group is).
    std::function<bool(gid_t)> isPrivateGroup;
};

// Whether `group` is the private group of `user`, as desktops that give each user a group of
// their own set it up: the user's primary group, carrying the user's name, with no other
// member (listed in it, or having it as their primary group). Its write bit lets no one else
// write.
bool isPrivateGroupOf(uid_t user, gid_t group);

// Where module `name` is taken from: next to the executable, else in "../libexec/vellomark/"
// beside the executable's folder. Else from the build tree's folder, but only where no one
// but the user can have put it there: a plain file of the user's that only the user may
// write, in a folder of the user's that only the user may write, whose every parent folder
// belongs to the user or to root and is writable by no one else (or sticky, as /tmp is). A
// write bit of the user's private group counts as the user's own (umask 002).
// Nothing when none of these holds the module.
std::optional<QString> chooseModulePath(const QString& name, const ModuleSearch& search);

// A module the application loads or a program it starts, chosen as above from
// `executableDirectory` and `buildDirectory` (any path to it; empty for none) as they are on
// disk now; the path next to the executable when none serves.
QString modulePath(const QString& name, const QString& executableDirectory, const QString& buildDirectory);
// The same, for the running executable and the build tree it was built in.
QString modulePath(const QString& name);

// The hook helper shipped with the application, "VellomarkAgentHook", found as above; the
// path next to the executable when neither exists.
QString bundledHookHelperPath();
// The same, for an executable in `executableDirectory`.
QString bundledHookHelperPath(const QString& executableDirectory);

// The per-user folder for sockets and other run-time files: $XDG_RUNTIME_DIR, or the
// platform's fallback when it is unset.
QString runtimeDirectory();

// The environment variable that moves the agent socket's folder out of "/tmp"; the hook
// helper reads the same variable.
inline constexpr const char* kAgentSocketParentVariable = "VELLOMARK_AGENT_SOCKET_PARENT";

// The folder in which the per-user agent socket folder is made: the value of
// VELLOMARK_AGENT_SOCKET_PARENT when it is an absolute path (trailing slashes dropped, as
// the helper drops them), else "/tmp".
QString agentSocketParentDirectory();

// Creates `path` and its missing parents with mode 0700 and sets `path` itself to 0700.
// Returns false when the folder is not there afterwards.
bool ensurePrivateDirectory(const QString& path);

// Whether a file can be made and written in `folder` now (the folder made first, as above,
// when it is missing): 0 when it can (the file written is removed again), else the system's
// error number of the step that failed (EROFS, ENOSPC, EACCES, ENOTDIR, ...).
int writeErrorOf(const QString& folder);

// Creates `path` with mode 0600 when it is missing, and takes the group's and others'
// permissions away when it exists (the owner's stay as they are). False when `path` is a
// symbolic link or no regular file, or cannot be made private.
bool ensurePrivateFile(const QString& path);

// The name for a damaged file kept aside for the user: "<path>.corrupt-<yyyyMMddTHHmmssZ>"
// at `now`, with "-2", "-3", ... added when that name is taken.
QString asideFilePath(const QString& path, const QDateTime& now);

// Replaces `path` with `contents` atomically (a temporary file in the same folder, made
// with mode 0600, written, flushed to disk and renamed over the old one). The folder must
// exist. Returns false and leaves the old file in place on any failure.
bool writePrivateFile(const QString& path, const QByteArray& contents);
// The same, telling why: 0 when the file was replaced, else the system's error number of the
// step that failed (ENOSPC, EACCES, EROFS, ...).
int replacePrivateFile(const QString& path, const QByteArray& contents);

} // namespace AppPaths

} // namespace vellomark
