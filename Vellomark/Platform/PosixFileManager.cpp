#include "Platform/PosixFileManager.h"

#include "Platform/FileDescriptorIO.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vellomark {

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void fail(const char* operation, const QString& path, int errorCode = errno)
{
    throw FileSystemError(errorCode, QString::fromLatin1(operation), path);
}

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports whether that succeeded.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The folder and the last name of a path, split at its last slash without touching "." or
// ".." (they mean what the links before them make them mean).
std::pair<QString, QString> splitLast(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        return {QStringLiteral("."), path};
    }
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The system's canonical path of an existing path; nothing when a part of it is missing.
// Other failures (a loop of links, a folder that may not be searched) throw.
std::optional<QString> realPathOf(const QString& path)
{
    char resolved[PATH_MAX];
    if (::realpath(nativePath(path).constData(), resolved) != nullptr) {
        return QFile::decodeName(resolved);
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
    }
    throw FileSystemError(errno, QStringLiteral("resolve"), path);
}

// Whether a link on the way to the missing `folder` points to nothing.
bool hasDanglingLink(const QString& folder)
{
    QString prefix;
    for (const QString& component : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + component;
        const QByteArray native = nativePath(prefix);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0) {
            return false; // the first missing part is plainly missing
        }
        if (S_ISLNK(info.st_mode) && ::stat(native.constData(), &info) != 0) {
            return true;
        }
    }
    return false;
}

// The chain of links is cut off after this many steps, as the kernel does.
constexpr int kMaximumLinkSteps = 40;

} // namespace

std::shared_ptr<const FileManager> FileManager::system()
{
    static const std::shared_ptr<const FileManager> shared = std::make_shared<PosixFileManager>();
    return shared;
}

bool PosixFileManager::fileExists(const QString& path) const
{
    struct stat info {};
    return ::stat(nativePath(path).constData(), &info) == 0;
}

bool PosixFileManager::isExecutableFile(const QString& path) const
{
    const QByteArray native = nativePath(path);
    struct stat info {};
    return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(native.constData(), X_OK) == 0;
}

std::optional<QByteArray> PosixFileManager::readFile(const QString& path, qint64 maximumBytes) const
{
    // Non-blocking, so a FIFO in the file's place does not hang the caller.
    Descriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumBytes) {
        return std::nullopt;
    }
    QByteArray contents;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        contents.append(buffer, n);
        if (contents.size() > maximumBytes) {
            return std::nullopt;
        }
    }
    return contents;
}

std::optional<FileStatus> PosixFileManager::status(const QString& path) const
{
    struct stat info {};
    if (::stat(nativePath(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    FileStatus status;
    status.permissions = info.st_mode & 07777;
    status.owner = info.st_uid;
    status.group = info.st_gid;
    status.type = S_ISREG(info.st_mode)   ? FileStatus::Type::Regular
                  : S_ISDIR(info.st_mode) ? FileStatus::Type::Directory
                                          : FileStatus::Type::Other;
    status.size = static_cast<qint64>(info.st_size);
    status.links = static_cast<quint64>(info.st_nlink);
    status.device = static_cast<quint64>(info.st_dev);
    status.inode = static_cast<quint64>(info.st_ino);
    status.modifiedNanoseconds = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    status.changedNanoseconds = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return status;
}

uid_t PosixFileManager::userId() const
{
    return ::geteuid();
}

WriteTarget PosixFileManager::writeTarget(const QString& path) const
{
    QString current = path;
    bool followedLink = false;
    for (int step = 0; step <= kMaximumLinkSteps; ++step) {
        const auto [folder, name] = splitLast(current);
        const std::optional<QString> realFolder = realPathOf(folder);
        if (!realFolder) {
            // A folder missing behind a followed link lies on that link's way, as does one
            // behind a folder link that dangles.
            return {current, false, followedLink || hasDanglingLink(folder)};
        }
        if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) {
            return {realPathOf(current).value_or(current), true, false};
        }
        const QString candidate = joined(*realFolder, name);
        const QByteArray native = nativePath(candidate);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return {candidate, true, false};
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(native.constData(), target, sizeof target);
        if (length < 0 || length >= static_cast<ssize_t>(sizeof target)) {
            fail("resolve", path);
        }
        const QString link = QFile::decodeName(QByteArray(target, length));
        followedLink = true;
        current = link.startsWith(QLatin1Char('/')) ? link : joined(*realFolder, link);
    }
    fail("resolve", path, ELOOP);
}

QStringList PosixFileManager::entryNames(const QString& directory) const
{
    QStringList names;
    DIR* stream = ::opendir(nativePath(directory).constData());
    if (!stream) {
        return names;
    }
    while (const dirent* entry = ::readdir(stream)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QStringLiteral(".") && name != QStringLiteral("..")) {
            names.append(name);
        }
    }
    ::closedir(stream);
    names.sort();
    return names;
}

void PosixFileManager::createDirectories(const QString& path) const
{
    QString prefix;
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QStringLiteral(".")) {
            continue;
        }
        prefix += QLatin1Char('/') + component;
        const QByteArray native = nativePath(prefix);
        struct stat info {};
        if (::lstat(native.constData(), &info) == 0) {
            if (S_ISLNK(info.st_mode) && ::stat(native.constData(), &info) != 0) {
                // A link to nothing: creating its target would build the link's way.
                fail("create directory through a broken link", prefix, ENOENT);
            }
            if (!S_ISDIR(info.st_mode)) {
                fail("create directory", prefix, ENOTDIR);
            }
            continue;
        }
        if (errno != ENOENT) {
            fail("create directory", prefix);
        }
        if (::mkdir(native.constData(), 0700) != 0) {
            if (errno == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
                continue; // made meanwhile by someone else: not ours to change
            }
            fail("create directory", prefix);
        }
        // The umask may have taken bits away (or left more under a wider default): a folder
        // of ours is the owner's alone, exactly.
        Descriptor folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0 || ::fchmod(folder.get(), 0700) != 0) {
            fail("set the mode of", prefix);
        }
    }
}

void PosixFileManager::createNewFile(const QString& path, const QByteArray& contents, mode_t mode,
                                     std::optional<gid_t> group) const
{
    const QByteArray native = nativePath(path);
    Descriptor fd(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        fail("create", path);
    }
    int error = 0;
    // The group first: changing it may clear the set-group-id bit that the mode then sets.
    if (group && ::fchown(fd.get(), static_cast<uid_t>(-1), *group) != 0) {
        error = errno;
    } else if (::fchmod(fd.get(), mode & 07777) != 0 || !FileDescriptorIO::writeAll(fd.get(), contents) ||
               ::fsync(fd.get()) != 0) {
        error = errno;
    }
    if (!fd.close() && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(native.constData());
        fail("write", path, error);
    }
}

void PosixFileManager::overwriteFile(const QString& path, const QByteArray& contents) const
{
    Descriptor fd(::open(nativePath(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        fail("open", path);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        fail("status of", path);
    }
    if (!S_ISREG(info.st_mode)) {
        fail("write", path, EINVAL);
    }
    // Written from the start and cut after: the file is never empty on the way.
    if (::lseek(fd.get(), 0, SEEK_SET) != 0 || !FileDescriptorIO::writeAll(fd.get(), contents) ||
        ::ftruncate(fd.get(), static_cast<off_t>(contents.size())) != 0 || ::fsync(fd.get()) != 0) {
        fail("write", path);
    }
    if (!fd.close()) {
        fail("write", path);
    }
}

void PosixFileManager::rename(const QString& from, const QString& to) const
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0) {
        fail("rename", from);
    }
    // The rename has happened: flushing the folder is done as well as the system allows.
    Descriptor folder(::open(nativePath(parentOf(to)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        ::fsync(folder.get());
    }
}

void PosixFileManager::removeFile(const QString& path) const
{
    if (::unlink(nativePath(path).constData()) != 0) {
        fail("remove", path);
    }
}

} // namespace vellomark
