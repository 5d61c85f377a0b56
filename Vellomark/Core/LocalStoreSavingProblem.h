#pragma once

namespace vellomark {

// Why the local database is not saving what the application holds.
enum class LocalStoreSavingProblem {
    None,
    // Writing failed (a full disk, a file that cannot be written, a damaged or unreadable
    // file); changes are kept in memory and tried again with the next save.
    WriteFailed,
    // The file was written by a newer version of the application: it is read, never written.
    NewerVersion,
    // The database's place holds a symbolic link or something other than a plain file: it
    // is never opened, followed or replaced, and nothing is saved until the application
    // starts with a plain file (or none) there.
    NotAPlainFile,
};

} // namespace vellomark
