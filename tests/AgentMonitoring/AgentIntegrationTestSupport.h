#pragma once

// Helpers of the agent integration tests: files and small executable scripts in a
// temporary folder, and JSON read back from disk.

#include "Platform/PosixFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

// The names in `folder` that contain `part`.
inline QStringList namesContaining(const QString& folder, const QString& part)
{
    return QDir(folder).entryList({QStringLiteral("*") + part + QStringLiteral("*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace vellomark::test
