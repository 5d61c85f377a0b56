#pragma once

#include "Platform/FileManager.h"

namespace vellomark {

// FileManager on the POSIX calls of the running system.
class PosixFileManager final : public FileManager {
public:
    bool fileExists(const QString& path) const override;
    bool isExecutableFile(const QString& path) const override;
    std::optional<QByteArray> readFile(const QString& path, qint64 maximumBytes) const override;
    std::optional<FileStatus> status(const QString& path) const override;
    uid_t userId() const override;
    WriteTarget writeTarget(const QString& path) const override;
    QStringList entryNames(const QString& directory) const override;
    void createDirectories(const QString& path) const override;
    void createNewFile(const QString& path, const QByteArray& contents, mode_t mode,
                       std::optional<gid_t> group = std::nullopt) const override;
    void overwriteFile(const QString& path, const QByteArray& contents) const override;
    void rename(const QString& from, const QString& to) const override;
    void removeFile(const QString& path) const override;
};

} // namespace vellomark
