#pragma once

#include <QByteArray>
#include <QString>

namespace vellomark {

// Where the application keeps its files, and how it creates them private to the user.
namespace AppPaths {

// The application's data folder, "$XDG_DATA_HOME/Vellomark" (~/.local/share/Vellomark when
// XDG_DATA_HOME is unset or not absolute). Resolved at each call; not created.
QString dataDirectory();

// Creates `path` and its missing parents with mode 0700 and sets `path` itself to 0700.
// Returns false when the folder is not there afterwards.
bool ensurePrivateDirectory(const QString& path);

// Creates `path` with mode 0600 when it is missing and sets it to 0600 when it exists.
bool ensurePrivateFile(const QString& path);

// Replaces `path` with `contents` atomically (a temporary file in the same folder, made
// with mode 0600, written, flushed to disk and renamed over the old one). The folder must
// exist. Returns false and leaves the old file in place on any failure.
bool writePrivateFile(const QString& path, const QByteArray& contents);

} // namespace AppPaths

} // namespace vellomark
