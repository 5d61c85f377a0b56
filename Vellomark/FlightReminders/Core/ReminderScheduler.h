#pragma once

#include "Core/TodoTask.h"
#include "FlightReminders/Core/FlightReminderTypes.h"

#include <QCoroTask>

namespace vellomark {

// The one gate every flight reminder passes, whatever raised it. GUI thread only.
class ReminderScheduler {
public:
    virtual ~ReminderScheduler() = default;

    // Shows a flight for `task` unless the presenter is muted, a meeting or a mirrored
    // display asks for silence, or the rate limits are reached (each check can be
    // bypassed through `options`). Finishes as soon as the flight is on the screen.
    virtual QCoro::Task<ReminderScheduleOutcome>
    scheduleReminder(TodoTask task, FlightReminderActions actions, ReminderScheduleOptions options) = 0;
    // Muting also takes the flight on the screen down at once, without telling it.
    virtual void muteAllReminders(bool muted) = 0;
};

} // namespace vellomark
