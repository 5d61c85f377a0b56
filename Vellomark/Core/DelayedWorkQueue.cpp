/*
 * Schedules one-shot callbacks on a clock and tracks each through flags in a shared entry. The
 * callback sets running and done, and cancel reads running to decide whether the timer may go now.
 * Spent entries stay listed until the next runAfter.
 */
#include "Core/DelayedWorkQueue.h"

#include <algorithm>

namespace vellomark {

DelayedWorkQueue::Handle DelayedWorkQueue::runAfter(std::chrono::milliseconds delay,
                                                    std::function<void()> work)
{
    // Finished entries are dropped here, never from inside their own callback; a running
    // one keeps its timer until it has returned.
    std::erase_if(entries_,
                  [](const Handle& entry) { return entry->done || (entry->cancelled && !entry->running); });
    auto entry = std::make_shared<Entry>();
    // A strong pointer in the callback would let the entry's own timer keep the entry alive.
    std::weak_ptr<Entry> weak = entry;
    entry->timer = clock_.schedule(delay, [weak, work = std::move(work)] {
        const Handle self = weak.lock();
        if (!self || self->cancelled) {
            return;
        }
        self->running = true;
        work();
        self->running = false;
        self->done = true;
    });
    entries_.push_back(entry);
    return entry;
}

void DelayedWorkQueue::cancel(Handle& handle)
{
    if (!handle) {
        return;
    }
    handle->cancelled = true;
    if (!handle->running) {
        handle->timer.reset();
    }
    // Only this handle is emptied; the queue's copy stays until a later runAfter drops it.
    handle.reset();
}

int DelayedWorkQueue::pendingCount() const
{
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Handle& entry) {
        return !entry->done && !entry->cancelled;
    }));
}

} // namespace vellomark
