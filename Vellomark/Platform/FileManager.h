#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <system_error>

#include <sys/types.h>

namespace vellomark {

// A failed file-system call: the errno value, the operation and the path it was about.
class FileSystemError : public std::system_error {
public:
    FileSystemError(int errorCode, const QString& operation, const QString& path)
        : std::system_error(errorCode, std::generic_category(),
                            (operation + QStringLiteral(" ") + path).toStdString()),
          path_(path)
    {
    }
    const QString& path() const { return path_; }

private:
    QString path_;
};

// The status of a file, as far as the agent integration asks for it.
struct FileStatus {
    enum class Type { Regular, Directory, Other };
    // The permission bits (07777).
    mode_t permissions = 0;
    uid_t owner = 0;
    gid_t group = 0;
    Type type = Type::Regular;
    qint64 size = 0;
    // The number of names (hard links) the file has.
    quint64 links = 1;
    // Together these change whenever the file is replaced or written: a file whose identity
    // is the same as before need not be read again.
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0;
    bool operator==(const FileStatus&) const = default;
};

// Where a write to a path lands, resolved as the system resolves it when it opens the path:
// the real path of the folder first, then the file's own link (and the links it leads to),
// each link's text taken relative to the real folder that holds the link.
struct WriteTarget {
    // The file that is written: a real folder joined with the final name; while the folder
    // is missing, the path as far as it was resolved.
    QString path;
    // Whether the folder of `path` exists.
    bool folderExists = false;
    // The folder is missing on a link's way: a link of a folder on the path, or a link of
    // the file, points into a folder that does not exist. Nothing may be created there.
    bool brokenLink = false;
    bool operator==(const WriteTarget&) const = default;
};

// The file operations of the agent integration (the hook installer and the detector).
// Paths are absolute. Queries never throw unless they say so; changes throw
// FileSystemError.
class FileManager {
public:
    virtual ~FileManager() = default;

    // Whether something exists at `path`, following symbolic links.
    virtual bool fileExists(const QString& path) const = 0;
    // Whether `path` is (or links to) a regular file that this user may execute.
    virtual bool isExecutableFile(const QString& path) const = 0;
    // The whole contents of the regular file at `path` (followed through links), or nothing
    // when it is missing, unreadable, not a regular file or larger than `maximumBytes`.
    virtual std::optional<QByteArray> readFile(const QString& path, qint64 maximumBytes) const = 0;
    // The status of the file at `path`, following links; nothing when it is missing.
    virtual std::optional<FileStatus> status(const QString& path) const = 0;
    // The user this process acts for (its effective user id): whose files are "ours".
    virtual uid_t userId() const = 0;
    // Where writes to `path` really land (see WriteTarget). Throws ELOOP for a chain of
    // links that does not end.
    virtual WriteTarget writeTarget(const QString& path) const = 0;
    // The names of the entries of `directory` (sorted), or nothing when it cannot be read.
    virtual QStringList entryNames(const QString& directory) const = 0;

    // Creates `path` and its missing parents, each new folder with mode 0700 whatever the
    // umask. Never creates anything through a link whose target is missing (ENOENT).
    virtual void createDirectories(const QString& path) const = 0;
    // Creates `path`, which must not exist yet (a symbolic link there is refused too), with
    // mode 0600, gives it `group` when one is given, sets `mode` before writing, writes
    // `contents` and flushes it to disk. A group that cannot be given fails the call (EPERM),
    // as the file would otherwise be open to another group. On failure the partly written
    // file is removed.
    virtual void createNewFile(const QString& path, const QByteArray& contents, mode_t mode,
                               std::optional<gid_t> group = std::nullopt) const = 0;
    // Writes `contents` over the existing regular file `path` in place (from its first byte,
    // then cut to that length) and flushes it to disk: every name of a file with several
    // hard links sees the new contents. Not atomic; the caller backs the file up first.
    virtual void overwriteFile(const QString& path, const QByteArray& contents) const = 0;
    // Renames `from` onto `to` in one step, then flushes `to`'s folder to disk (as far as
    // the system allows: a failed flush after the rename is not reported).
    virtual void rename(const QString& from, const QString& to) const = 0;
    // Removes the file (or link) at `path`.
    virtual void removeFile(const QString& path) const = 0;

    // The real file system.
    static std::shared_ptr<const FileManager> system();
};

} // namespace vellomark
