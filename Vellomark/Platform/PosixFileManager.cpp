#include "Platform/PosixFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool writeAll(int fd, const QByteArray& contents)
{
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n =
            ::write(fd, contents.constData() + written, static_cast<size_t>(contents.size() - written));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += n;
    }
    return true;
}

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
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

std::optional<mode_t> PosixFileManager::permissions(const QString& path) const
{
    struct stat info {};
    if (::stat(nativePath(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_mode & 07777;
}

QString PosixFileManager::resolvedLinkTarget(const QString& path) const
{
    QString current = QDir::cleanPath(path);
    for (int step = 0; step <= kMaximumLinkSteps; ++step) {
        const QByteArray native = nativePath(current);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(native.constData(), target, sizeof target);
        if (length < 0 || length >= static_cast<ssize_t>(sizeof target)) {
            return current;
        }
        const QString link = QFile::decodeName(QByteArray(target, length));
        current = QDir::cleanPath(QFileInfo(link).isAbsolute() ? link
                                                               : parentOf(current) + QLatin1Char('/') + link);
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
    const QString clean = QDir::cleanPath(path);
    struct stat info {};
    if (::stat(nativePath(clean).constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            fail("create directory", clean, ENOTDIR);
        }
        return;
    }
    const QString parent = parentOf(clean);
    if (parent != clean) {
        createDirectories(parent);
    }
    if (::mkdir(nativePath(clean).constData(), 0777) != 0 && errno != EEXIST) {
        fail("create directory", clean);
    }
}

void PosixFileManager::createNewFile(const QString& path, const QByteArray& contents, mode_t mode) const
{
    const QByteArray native = nativePath(path);
    Descriptor fd(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        fail("create", path);
    }
    int error = 0;
    if (::fchmod(fd.get(), mode & 07777) != 0 || !writeAll(fd.get(), contents) || ::fsync(fd.get()) != 0) {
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
