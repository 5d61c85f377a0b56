#pragma once

#include "Core/Clock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace vellomark {

// Runs blocks once after a delay on a Clock and keeps their timers alive until they
// have run. Blocks still pending when the queue is destroyed never run, so a block may
// use the queue's owner freely.
class DelayedWorkQueue {
public:
    explicit DelayedWorkQueue(Clock& clock) : clock_(clock) {}
    DelayedWorkQueue(const DelayedWorkQueue&) = delete;
    DelayedWorkQueue& operator=(const DelayedWorkQueue&) = delete;

    void runAfter(std::chrono::milliseconds delay, std::function<void()> work);
    // Blocks scheduled and not yet run.
    int pendingCount() const;

private:
    struct Entry {
        std::unique_ptr<ClockTimer> timer;
        bool done = false;
    };

    Clock& clock_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

} // namespace vellomark
