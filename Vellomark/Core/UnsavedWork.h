#pragma once

namespace vellomark {

// What is held in memory and not stored yet: what a quit now would lose. Counts only, so it
// can be logged.
struct UnsavedWork {
    // Tasks of the list that are new or changed since what the file holds.
    int tasksChanged = 0;
    // Tasks the file holds that the list no longer has.
    int tasksRemoved = 0;
    int agentRuns = 0;
    int captureSessions = 0;
    // Whether a later try may still store it (false when the file is never written again in
    // this process: a newer version's file, a link in its place).
    bool retryable = false;
    // Whether settings are not kept.
    bool settings = false;

    bool hasRecords() const { return tasksChanged + tasksRemoved + agentRuns + captureSessions > 0; }
    bool operator==(const UnsavedWork&) const = default;
};

} // namespace vellomark
