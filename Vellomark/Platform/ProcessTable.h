#pragma once

#include <QtGlobal>

#include <memory>

namespace vellomark {

// Looks processes up by id in the system's process table. A process is told apart from a
// later one that reuses its id by its start time: clock ticks after boot, as the kernel
// counts them (field 22 of /proc/<pid>/stat).
class ProcessTable {
public:
    struct Entry {
        enum class Status {
            // The process runs (or sleeps, or is stopped); `startTime` is its start.
            Running,
            // No process has this id, or only one that has ended and waits to be reaped.
            Gone,
            // The table could not be read: nothing is known.
            Unknown,
        };
        Status status = Status::Unknown;
        quint64 startTime = 0;
        bool operator==(const Entry&) const = default;
    };

    virtual ~ProcessTable() = default;

    // What the table says of `processID` right now. Ids below 1 are Unknown.
    virtual Entry entry(qint32 processID) const = 0;

    // The table of this system, read through /proc.
    static std::shared_ptr<const ProcessTable> system();
};

} // namespace vellomark
