#include "FlightReminders/Core/FlightReminderLimiter.h"

namespace vellomark {

int FlightReminderLimiter::perTaskCap(FlightReminderFrequency frequency)
{
    return static_cast<int>(frequency) + 1;
}

int FlightReminderLimiter::allTasksCap(FlightReminderFrequency frequency)
{
    constexpr int kCaps[] = {1, 3, 6};
    return kCaps[static_cast<int>(frequency)];
}

// A show dated after `now` (the wall clock was set back) is not within the last window
// either: kept, it would hold the caps for as long as the clock was moved.
void FlightReminderLimiter::prune(const QDateTime& now)
{
    const QDateTime perTaskStart = now.addSecs(-kPerTaskWindowSeconds);
    for (auto it = perTaskShownAt.begin(); it != perTaskShownAt.end();) {
        it->removeIf([&](const QDateTime& shownAt) { return shownAt < perTaskStart || shownAt > now; });
        it = it->isEmpty() ? perTaskShownAt.erase(it) : std::next(it);
    }
    const QDateTime allStart = now.addSecs(-kAllTasksWindowSeconds);
    allShownAt.removeIf([&](const QDateTime& shownAt) { return shownAt < allStart || shownAt > now; });
}

bool FlightReminderLimiter::reserveSlot(const QUuid& taskID, const QDateTime& now,
                                        FlightReminderFrequency frequency)
{
    prune(now);
    const auto task = perTaskShownAt.constFind(taskID);
    if (task != perTaskShownAt.constEnd() && task->size() >= perTaskCap(frequency)) {
        return false;
    }
    if (allShownAt.size() >= allTasksCap(frequency)) {
        return false;
    }
    perTaskShownAt[taskID].append(now);
    allShownAt.append(now);
    return true;
}

} // namespace vellomark
