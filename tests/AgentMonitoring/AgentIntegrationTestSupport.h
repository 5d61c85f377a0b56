#pragma once

// Helpers of the agent integration tests: files and small executable scripts in a
// temporary folder, and JSON read back from disk.

#include "Platform/PosixFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vellomark::test {

inline void writeFile(const QString& path, const QByteArray& contents, mode_t mode = 0644)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(contents);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// A shell script that the system can execute.
inline void writeScript(const QString& path, const QByteArray& body)
{
    writeFile(path, "#!/bin/sh\n" + body + "\n", 0755);
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject readObject(const QString& path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

inline mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// A symbolic link at `at` whose text is `text` (relative texts stay relative), with the
// folders up to it.
inline void makeLink(const QString& text, const QString& at)
{
    QDir().mkpath(QFileInfo(at).absolutePath());
    ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()), 0)
        << at.toStdString();
}

// The names in `folder` that contain `part`.
inline QStringList namesContaining(const QString& folder, const QString& part)
{
    return QDir(folder).entryList({QStringLiteral("*") + part + QStringLiteral("*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

// The real file system with hooks run around each new file being created (a temporary file
// or a backup): they may fail the call, or play another program writing a file. `user`, when
// set, is the user the installer acts for: another user than the one who made the files
// sees them as someone else's, as a second local user would.
class HookedFileManager final : public FileManager {
public:
    using Hook = std::function<void(const QString& path)>;
    HookedFileManager(Hook before, Hook after) : before_(std::move(before)), after_(std::move(after)) {}

    std::optional<uid_t> user;

    bool fileExists(const QString& path) const override { return real_.fileExists(path); }
    bool isExecutableFile(const QString& path) const override { return real_.isExecutableFile(path); }
    std::optional<QByteArray> readFile(const QString& path, qint64 maximumBytes) const override
    {
        return real_.readFile(path, maximumBytes);
    }
    std::optional<FileStatus> status(const QString& path) const override { return real_.status(path); }
    uid_t userId() const override { return user.value_or(real_.userId()); }
    WriteTarget writeTarget(const QString& path) const override { return real_.writeTarget(path); }
    QStringList entryNames(const QString& directory) const override { return real_.entryNames(directory); }
    void createDirectories(const QString& path) const override { real_.createDirectories(path); }
    void createNewFile(const QString& path, const QByteArray& contents, mode_t mode,
                       std::optional<gid_t> group = std::nullopt) const override
    {
        if (before_) {
            before_(path);
        }
        real_.createNewFile(path, contents, mode, group);
        if (after_) {
            after_(path);
        }
    }
    void overwriteFile(const QString& path, const QByteArray& contents) const override
    {
        if (before_) {
            before_(path);
        }
        real_.overwriteFile(path, contents);
        if (after_) {
            after_(path);
        }
    }
    void rename(const QString& from, const QString& to) const override { real_.rename(from, to); }
    void removeFile(const QString& path) const override { real_.removeFile(path); }

private:
    PosixFileManager real_;
    Hook before_;
    Hook after_;
};

// Creating a file whose name contains `part` fails with `errorCode` (a full disk by default).
inline std::shared_ptr<HookedFileManager> failingFor(const QString& part, int errorCode = ENOSPC)
{
    return std::make_shared<HookedFileManager>(
        [part, errorCode](const QString& path) {
            if (path.contains(part)) {
                throw FileSystemError(errorCode, QStringLiteral("create"), path);
            }
        },
        nullptr);
}

// The real file system as another local user sees it: every existing file is someone else's.
inline std::shared_ptr<HookedFileManager> asAnotherUser()
{
    auto files = std::make_shared<HookedFileManager>(nullptr, nullptr);
    files->user = PosixFileManager().userId() + 1;
    return files;
}

} // namespace vellomark::test
