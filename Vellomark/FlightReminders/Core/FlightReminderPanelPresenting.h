#pragma once

#include "Core/TodoTask.h"
#include "FlightReminders/Core/FlightReminderTypes.h"

namespace vellomark {

// Puts flights on the screen, one at a time. GUI thread only.
class FlightReminderPanelPresenting {
public:
    virtual ~FlightReminderPanelPresenting() = default;

    // Shows a new flight for `task`; a flight already on the screen is taken down first,
    // without being told.
    virtual void show(const TodoTask& task, const FlightReminderActions& actions, bool playSound,
                      FlightReminderBannerStyle bannerStyle) = 0;
    // Takes the flight on the screen down, if any, without telling it.
    virtual void closeCurrentPanel() = 0;
};

} // namespace vellomark
