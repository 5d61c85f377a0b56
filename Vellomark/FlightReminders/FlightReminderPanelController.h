#pragma once

#include "Core/Clock.h"
#include "Core/PrivacyLogger.h"
#include "FlightReminders/FlightReminderPanelPresenting.h"

#include <optional>

namespace vellomark {

// Puts each flight on the screen, one at a time; a new flight replaces the one shown
// without telling it. The flight panel itself is not built yet: the controller keeps
// the flight it would show and logs that it was ordered to the front.
class FlightReminderPanelController final : public FlightReminderPanelPresenting {
public:
    // What the controller shows now.
    struct ShownFlight {
        TodoTask task;
        FlightReminderActions actions;
        bool playSound = true;
        FlightReminderBannerStyle bannerStyle = FlightReminderBannerStyle::Normal;
    };

    FlightReminderPanelController(std::optional<PrivacyLogger> logger, Clock& clock);

    void show(const TodoTask& task, const FlightReminderActions& actions, bool playSound,
              FlightReminderBannerStyle bannerStyle) override;
    void closeCurrentPanel() override;

    const std::optional<ShownFlight>& shownFlight() const { return shown_; }

private:
    std::optional<PrivacyLogger> logger_;
    Clock& clock_;
    std::optional<ShownFlight> shown_;
};

} // namespace vellomark
