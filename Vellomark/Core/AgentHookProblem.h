#pragma once

#include <QString>

namespace vellomark {

// Why an installation or removal of the agents' hooks did not do all it was asked, or what
// stops it for one agent: the reason and the file it is about. Shown to the user with the
// outcome and in the agent's row.
struct AgentHookProblem {
    enum class Reason {
        // The helper that the hooks run is not where the application expects it.
        HelperMissing,
        // The configuration file is not a JSON object.
        NotValidJson,
        // A member the hooks go into has a type that cannot hold them; `key` names it.
        IncompatibleValue,
        // The owner of the file took away their own write permission.
        ReadOnly,
        // The file belongs to another user.
        NotOwned,
        // The file lies behind a link to a missing folder, or a loop of links.
        BrokenLink,
        // The disk (or the user's quota on it) is full.
        DiskFull,
        // The system refused the write (a folder that may not be written, a read-only disk).
        PermissionDenied,
        // Writing failed for another reason, or the file kept changing meanwhile.
        WriteFailed,
        // After a removal: an entry the user changed still runs the helper, which stays.
        EditedEntryKept,
        // Some object of the file holds one key twice.
        DuplicateKeys,
        // A folder, a FIFO, a device or a socket stands where the file belongs.
        NotRegularFile,
        // The file is larger than Vellomark reads (`kMaximumConfigurationMegabytes`).
        TooLarge,
    };

    // The largest agent configuration file that Vellomark reads, in MiB.
    static constexpr int kMaximumConfigurationMegabytes = 16;

    Reason reason = Reason::WriteFailed;
    QString path;
    QString key;
    bool operator==(const AgentHookProblem&) const = default;
};

} // namespace vellomark
