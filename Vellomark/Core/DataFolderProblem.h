#pragma once

#include <QString>

namespace vellomark {

// Why the application cannot start with its data folder: nothing can be written there. Shown
// to the user (naming the folder and the cause) and written to the log.
struct DataFolderProblem {
    enum class Cause {
        // The folder is on a read-only file system.
        ReadOnly,
        // The disk (or the user's quota on it) is full.
        Full,
        // The system refuses the write: no permission on the folder or a parent.
        PermissionDenied,
        // A part of the path is a file, not a folder.
        NotAFolder,
        // Writing failed for another reason.
        WriteFailed,
    };

    QString folder;
    Cause cause = Cause::WriteFailed;
    // The system's error number the cause was read from.
    int errorNumber = 0;

    // The cause a failed write's error number (errno) stands for.
    static Cause causeOf(int errorNumber);
    // The cause as the log names it: "read_only", "full", "permission_denied",
    // "not_a_folder" or "write_failed".
    static QString logWord(Cause cause);

    bool operator==(const DataFolderProblem&) const = default;
};

} // namespace vellomark
