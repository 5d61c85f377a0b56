#pragma once

#include "Core/Clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace vellomark {

// Runs blocks once after a delay on a Clock and keeps their timers alive until they have
// run: the one way the application waits on its clock for work of its own. Blocks still
// pending when the queue is destroyed never run, so a block may use the queue's owner
// freely. A block can be cancelled through its handle; one that is running when it is
// cancelled finishes, and its timer lives until it has returned.
class DelayedWorkQueue {
    struct Entry;

public:
    // A scheduled block; empty once cancelled.
    using Handle = std::shared_ptr<Entry>;

    explicit DelayedWorkQueue(Clock& clock) : clock_(clock) {}
    DelayedWorkQueue(const DelayedWorkQueue&) = delete;
    DelayedWorkQueue& operator=(const DelayedWorkQueue&) = delete;

    Handle runAfter(std::chrono::milliseconds delay, std::function<void()> work);
    // Stops the block from running (if it has not) and empties the handle.
    static void cancel(Handle& handle);
    // Blocks scheduled and neither run nor cancelled.
    int pendingCount() const;

private:
    struct Entry {
        std::unique_ptr<ClockTimer> timer;
        bool done = false;
        bool cancelled = false;
        bool running = false;
    };

    Clock& clock_;
    std::vector<Handle> entries_;
};

} // namespace vellomark
