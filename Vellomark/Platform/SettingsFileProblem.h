#pragma once

namespace vellomark {

// Why what is set in the settings store is not kept beyond this process. The settings
// themselves stand in memory for the run whatever the file did.
struct SettingsFileProblem {
    enum class Kind {
        // The file holds what is set (or nothing was set yet).
        None,
        // Its place holds a FIFO, a folder, a device or a link to one: never read or replaced.
        NotAPlainFile,
        // It is there but cannot be read (no permission, an error of the disk): never replaced.
        Unreadable,
        // It is larger than any settings file the application writes: never read or replaced.
        TooLarge,
        // Writing it failed (a full disk, a folder that may not be written); tried again with
        // the next change and at quit.
        WriteFailed,
    };

    Kind kind = Kind::None;
    // The system's error number of a failed read or write (0 when none is known).
    int errorNumber = 0;

    bool operator==(const SettingsFileProblem&) const = default;
};

} // namespace vellomark
