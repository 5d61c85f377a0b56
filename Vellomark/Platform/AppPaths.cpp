/*
 * Works out where the program's files, modules and folders are, and creates or replaces files and
 * folders with access for the user alone. modulePath() gathers the directories, the user and the
 * file lookups into a ModuleSearch, and chooseModulePath() applies the rules to that without
 * asking the system itself. makePrivateDirectory() does the work for both ensurePrivateDirectory()
 * and writeErrorOf(). Functions that return an int give 0 for success or a system error number,
 * taken from errno before clean-up calls can change it.
 */
#include "Platform/AppPaths.h"

#include "Platform/FileDescriptorIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellomark::AppPaths {

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

const QString kHookHelperName = QStringLiteral("VellomarkAgentHook");

// Creates `path` and its missing parents with mode 0700 and sets `path` itself to 0700. 0
// when the folder is there afterwards, else the system's error number.
int makePrivateDirectory(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Create from the top down so every folder made here gets 0700 from the start.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        // For "/a/b" this tries "/a", then "/a/b". EEXIST is also what a plain file gives: in the
        // middle of the path the next mkdir fails on it, and at the end the folder check below
        // does.
        if (::mkdir(nativePath(current).constData(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    struct stat info {};
    if (::stat(nativePath(clean).constData(), &info) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ENOTDIR;
    }
    // Existing parents keep their modes; this concerns the last folder alone. The mask includes
    // the setuid, setgid and sticky bits, so 02700 also differs from 0700.
    if ((info.st_mode & 07777) != 0700) {
        ::chmod(nativePath(clean).constData(), 0700);
    }
    return 0;
}

} // namespace

QString homeDirectory()
{
    return QDir::homePath();
}

QString executableDirectory()
{
    // applicationDirPath() needs the application object. Before there is one, the link to the
    // running program is resolved and its last part dropped: "/opt/bin/app" gives "/opt/bin".
    if (QCoreApplication::instance()) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString bundledHookHelperPath()
{
    return bundledHookHelperPath(executableDirectory());
}

// Looks beside the executable first, then in the installed layout: from "/usr/bin" that is
// "/usr/libexec/vellomark/". The first one that exists wins.
std::optional<QString> bundledFilePath(const QString& name, const QString& executableDirectory)
{
    const QString beside = executableDirectory + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    const QString installed =
        QDir::cleanPath(executableDirectory + QStringLiteral("/../libexec/vellomark/") + name);
    if (QFileInfo::exists(installed)) {
        return installed;
    }
    return std::nullopt;
}

// The build folder comes last, and is used only if the module, its folder and all parents up to
// the root meet the ownership and mode rules below.
std::optional<QString> chooseModulePath(const QString& name, const ModuleSearch& search)
{
    const QString beside = search.executableDirectory + QLatin1Char('/') + name;
    if (search.facts(beside)) {
        return beside;
    }
    const QString installed =
        QDir::cleanPath(search.executableDirectory + QStringLiteral("/../libexec/vellomark/") + name);
    if (search.facts(installed)) {
        return installed;
    }
    // The walk over the parents ends at "/", which a relative path would not reach.
    if (search.buildDirectory.isEmpty() || !QDir::isAbsolutePath(search.buildDirectory)) {
        return std::nullopt;
    }
    // Anyone who may write to a folder on the way may put a module of their own there.
    const auto othersMayWrite = [&search](const PathFacts& facts) {
        // Mode 0777 counts as writable by others. Mode 0775 does so unless the group is known to
        // be private; without an isPrivateGroup function, any group write bit counts.
        return (facts.mode & S_IWOTH) != 0 ||
               ((facts.mode & S_IWGRP) != 0 &&
                !(search.isPrivateGroup && search.isPrivateGroup(facts.group)));
    };
    const auto onlyTheUserWrites = [&search, &othersMayWrite](const std::optional<PathFacts>& facts) {
        return facts && facts->owner == search.user && !othersMayWrite(*facts);
    };
    const QString folder = QDir::cleanPath(search.buildDirectory);
    const QString built = folder + QLatin1Char('/') + name;
    const std::optional<PathFacts> module = search.facts(built);
    const std::optional<PathFacts> folderFacts = search.facts(folder);
    if (!module || !module->isFile || !onlyTheUserWrites(module) || !folderFacts || !folderFacts->isFolder ||
        !onlyTheUserWrites(folderFacts)) {
        return std::nullopt;
    }
    // A parent folder that another user may write to lets them move the folder away and put
    // one of their own in its place; in a sticky folder only the owner of an entry may.
    for (QString parent = folder; parent != QStringLiteral("/");) {
        // Steps up before checking, so the folder itself, already held to the stricter rule, is
        // not repeated, and "/" is still checked.
        parent = QFileInfo(parent).path();
        const std::optional<PathFacts> facts = search.facts(parent);
        // Parents may also belong to root. A root-owned folder of mode 01777 passes because of its
        // sticky bit; with 0777 it ends the search.
        if (!facts || !facts->isFolder || (facts->owner != search.user && facts->owner != 0) ||
            (othersMayWrite(*facts) && (facts->mode & S_ISVTX) == 0)) {
            return std::nullopt;
        }
    }
    return built;
}

// True when the group is the user's primary one, bears the user's name, lists no other member and
// is nobody else's primary group. A failed lookup of the user or group gives false, so the group
// is treated as shared.
bool isPrivateGroupOf(uid_t user, gid_t group)
{
    std::vector<char> buffer(16384);
    passwd account{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        account.pw_gid != group) {
        return false;
    }
    // pw_name points into buffer, which the walk below fills again, so the name is copied.
    const std::string name = account.pw_name;
    std::vector<char> groupBuffer(16384);
    struct group entry {};
    struct group* foundGroup = nullptr;
    if (::getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &foundGroup) != 0 ||
        foundGroup == nullptr || name != entry.gr_name) {
        return false;
    }
    // The list ends with a null pointer. An empty list passes, as does one naming just the user.
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (name != *member) {
            return false;
        }
    }
    // Nobody else has it as their primary group. The user database is walked under a lock:
    // its cursor is shared by the whole process.
    static std::mutex walking;
    const std::lock_guard lock(walking);
    ::setpwent();
    bool alone = true;
    passwd other{};
    passwd* next = nullptr;
    while (::getpwent_r(&other, buffer.data(), buffer.size(), &next) == 0 && next != nullptr) {
        // Compares user ids, so a second account name with the same id is not somebody else.
        if (other.pw_gid == group && other.pw_uid != user) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

QString modulePath(const QString& name, const QString& directory, const QString& buildDirectory)
{
    // canonicalFilePath() resolves links, so the parents checked are the real ones. It is empty
    // for a folder that does not exist, which leaves the build folder out of the search.
    const ModuleSearch search{
        directory, buildDirectory.isEmpty() ? QString() : QFileInfo(buildDirectory).canonicalFilePath(),
        ::geteuid(),
        [](const QString& path) -> std::optional<PathFacts> {
            struct stat info {};
            if (::stat(nativePath(path).constData(), &info) != 0) {
                return std::nullopt;
            }
            return PathFacts{S_ISDIR(info.st_mode), S_ISREG(info.st_mode), info.st_uid,
                             static_cast<mode_t>(info.st_mode & 07777), info.st_gid};
        },
        [](gid_t group) { return isPrivateGroupOf(::geteuid(), group); }};
    // When nothing qualifies, the path beside the executable is returned anyway, so the caller
    // must be ready for a file that is not there.
    return chooseModulePath(name, search).value_or(directory + QLatin1Char('/') + name);
}

QString modulePath(const QString& name)
{
#ifdef VELLOMARK_MODULE_DIRECTORY
    const QString buildDirectory = QStringLiteral(VELLOMARK_MODULE_DIRECTORY);
#else
    const QString buildDirectory;
#endif
    return modulePath(name, executableDirectory(), buildDirectory);
}

QString bundledHookHelperPath(const QString& directory)
{
    return bundledFilePath(kHookHelperName, directory)
        .value_or(directory + QLatin1Char('/') + kHookHelperName);
}

QString runtimeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString agentSocketParentDirectory()
{
    QString parent = qEnvironmentVariable(kAgentSocketParentVariable);
    // Covers an unset variable as well as a relative path.
    if (!parent.startsWith(QLatin1Char('/'))) {
        return QStringLiteral("/tmp");
    }
    while (parent.endsWith(QLatin1Char('/'))) {
        parent.chop(1);
    }
    // "/" names the root itself: its socket folder is "/com.zevk.Vellomark-<uid>".
    return parent;
}

QString userDataHome()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rules have relative values ignored, so those get the default as well.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(base);
}

QString dataDirectory()
{
    return userDataHome() + QStringLiteral("/Vellomark");
}

bool ensurePrivateDirectory(const QString& path)
{
    return makePrivateDirectory(path) == 0;
}

// Finds out by really writing: makes the folder if needed, writes a small file there and removes
// it. 0 means that worked.
int writeErrorOf(const QString& folder)
{
    if (const int made = makePrivateDirectory(folder); made != 0) {
        return made;
    }
    const QByteArray probe = nativePath(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())) +
                             "/.vellomark-write-check-" + QByteArray::number(::getpid());
    ::unlink(probe.constData()); // one left by a process of the same number
    // O_EXCL makes the open fail if something has the name again after the unlink, rather than
    // write into it.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return errno;
    }
    // As much as the instance lock holds: a full disk often still makes an empty file.
    const QByteArray contents(256, 'x');
    // Cleared so that a short write that sets no error is reported as ENOSPC, not as some earlier
    // failure.
    errno = 0;
    const int error = FileDescriptorIO::writeAll(fd, contents) ? 0 : (errno != 0 ? errno : ENOSPC);
    ::close(fd);
    ::unlink(probe.constData());
    return error;
}

// Creates the file empty if it is missing. A symbolic link as the last part of the path makes the
// open fail.
bool ensurePrivateFile(const QString& path)
{
    const QByteArray native = nativePath(path);
    // Read-only and non-blocking: a file that may not be written is still made private,
    // and a FIFO put in its place does not hang the caller.
    const int fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Drops the bits of group and others and keeps the owner's: 0644 becomes 0600, 0755 becomes
    // 0700. Going through the descriptor changes the very file that was checked.
    if (ok && (info.st_mode & 077) != 0) {
        ok = ::fchmod(fd, info.st_mode & 0700) == 0;
    }
    ::close(fd);
    return ok;
}

QString asideFilePath(const QString& path, const QDateTime& now)
{
    const QString base =
        path + QStringLiteral(".corrupt-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString candidate = base;
    // exists() follows links and is false for a dangling one, so links are tested separately. The
    // first name has no number; the next ones end in -2, -3 and so on. The name is only chosen
    // here, not reserved.
    for (int number = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink(); ++number) {
        candidate = base + QStringLiteral("-%1").arg(number);
    }
    return candidate;
}

bool writePrivateFile(const QString& path, const QByteArray& contents)
{
    return replacePrivateFile(path, contents) == 0;
}

int replacePrivateFile(const QString& path, const QByteArray& contents)
{
    // The temporary file is in the same folder because rename() replaces a file in one step only
    // within a file system. Readers see the old contents or the new, never a part. mkostemp()
    // writes the final name into this buffer.
    QByteArray temporary = nativePath(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        return errno;
    }
    errno = 0;
    int error = 0;
    // Flushed before the rename, so the name does not come to stand for contents that are not on
    // the disk yet.
    if (!FileDescriptorIO::writeAll(fd, contents) || ::fsync(fd) != 0) {
        // A write that stops short without an error number ran out of room.
        error = errno != 0 ? errno : ENOSPC;
    }
    // close() can still report a failed write; an earlier error is kept, being the first cause.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    // Skipped after any error, so a failed write leaves the old file at path as it was.
    if (error == 0 && ::rename(temporary.constData(), nativePath(path).constData()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.constData());
    }
    return error;
}

} // namespace vellomark::AppPaths
