#include "App/DelayedWorkQueue.h"

#include <algorithm>

namespace vellomark {

void DelayedWorkQueue::runAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    // Finished entries are dropped here, never from inside their own callback.
    std::erase_if(entries_, [](const auto& entry) { return entry->done; });
    auto entry = std::make_shared<Entry>();
    std::weak_ptr<Entry> weak = entry;
    entry->timer = clock_.schedule(delay, [weak, work = std::move(work)] {
        if (auto alive = weak.lock()) {
            alive->done = true;
        }
        work();
    });
    entries_.push_back(std::move(entry));
}

int DelayedWorkQueue::pendingCount() const
{
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) { return !entry->done; }));
}

} // namespace vellomark
