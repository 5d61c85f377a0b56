#include "Platform/PlainFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellomark::PlainFile {

namespace {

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

private:
    int fd_;
};

struct Opened {
    int fd = -1;
    Kind kind = Kind::Unreadable;
    int errorNumber = 0;
};

// Opens `path` for reading when it is a plain file; any other kind is closed again at once.
Opened openPlain(const QString& path, Links links)
{
    const QByteArray native = QFile::encodeName(path);
    // The kind first, from the name: opening a FIFO wakes a writer waiting on it, and opening
    // a device may do anything the device does. The descriptor is looked at again below, for
    // what was put in its place meanwhile.
    struct stat named {};
    if ((links == Links::Refuse ? ::lstat(native.constData(), &named) : ::stat(native.constData(), &named)) ==
            0 &&
        !S_ISREG(named.st_mode)) {
        return {-1, Kind::NotPlain, 0};
    }
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int fd = -1;
    do {
        fd = ::open(native.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        const bool somethingThere = ::lstat(native.constData(), &info) == 0;
        if (error == ENOENT && !somethingThere) {
            return {-1, Kind::Missing, 0};
        }
        // O_NOFOLLOW refuses a link as the last part of the name; a socket cannot be opened.
        if ((error == ELOOP && links == Links::Refuse && somethingThere && S_ISLNK(info.st_mode)) ||
            error == ENXIO) {
            return {-1, Kind::NotPlain, error};
        }
        return {-1, Kind::Unreadable, error};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return {-1, Kind::Unreadable, error};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return {-1, Kind::NotPlain, 0};
    }
    // A plain file reads the same either way; the reads below may then wait for the disk.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, Kind::Plain, 0};
}

} // namespace

Contents read(const QString& path, qint64 maximumBytes, Links links)
{
    const Opened opened = openPlain(path, links);
    Contents contents;
    contents.kind = opened.kind;
    contents.errorNumber = opened.errorNumber;
    if (opened.kind != Kind::Plain) {
        return contents;
    }
    const Descriptor fd(opened.fd);
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && info.st_size > maximumBytes) {
        contents.tooLarge = true;
        return contents;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            contents.kind = Kind::Unreadable;
            contents.errorNumber = errno;
            return contents;
        }
        if (count == 0) {
            break;
        }
        if (bytes.size() + count > maximumBytes) {
            contents.tooLarge = true; // it grew while it was read
            return contents;
        }
        bytes.append(buffer, count);
    }
    contents.bytes = std::move(bytes);
    return contents;
}

Kind kindOf(const QString& path, Links links)
{
    const Opened opened = openPlain(path, links);
    if (opened.fd >= 0) {
        ::close(opened.fd);
    }
    return opened.kind;
}

int openForReading(const QString& path, Kind* kind, Links links)
{
    const Opened opened = openPlain(path, links);
    if (kind) {
        *kind = opened.kind;
    }
    return opened.fd;
}

} // namespace vellomark::PlainFile
