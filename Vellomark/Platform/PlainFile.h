#pragma once

#include <QByteArray>
#include <QString>

#include <limits>

namespace vellomark::PlainFile {

// What is at a path the application reads.
enum class Kind {
    // Nothing, not even a link.
    Missing,
    // A plain file.
    Plain,
    // Something that is no plain file: a FIFO, a folder, a device or a socket (also behind
    // links), or, where links are refused, a symbolic link.
    NotPlain,
    // Something that cannot be opened: no permission, a link to nothing or a loop of links,
    // an error of the disk. See errorNumber.
    Unreadable,
};

enum class Links { Follow, Refuse };

struct Contents {
    Kind kind = Kind::Unreadable;
    // What a plain file holds; empty otherwise.
    QByteArray bytes;
    // A plain file larger than allowed, left unread.
    bool tooLarge = false;
    // The system's error number when the file is Unreadable (or could not be read to its end).
    int errorNumber = 0;
};

// Reads the file at `path` without ever waiting for another process: what the name stands for
// is looked at first, and anything but a plain file is never opened (a FIFO, a device); a plain
// file is opened without blocking (a FIFO put in its place meanwhile waits for no writer, a
// terminal never becomes the controlling one), its kind is looked at again through the opened
// descriptor (what is checked is what is read), and it is read only when it is a plain file of
// at most `maximumBytes`.
Contents read(const QString& path, qint64 maximumBytes = std::numeric_limits<qint64>::max(),
              Links links = Links::Follow);

// The kind of what is at `path`, found the same way, reading nothing.
Kind kindOf(const QString& path, Links links = Links::Follow);

// Opens the file at `path` for reading the same way: a descriptor (close-on-exec, for the caller
// to close) when it is a plain file, else -1, with `kind` (when given) telling what is there.
int openForReading(const QString& path, Kind* kind = nullptr, Links links = Links::Follow);

} // namespace vellomark::PlainFile
