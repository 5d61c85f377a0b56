#pragma once

#include "Core/Clock.h"
#include "Core/PrivacyLogger.h"
#include "FlightReminders/Core/ConservativeReminderContext.h"
#include "FlightReminders/Core/FlightReminderLimiter.h"
#include "FlightReminders/Core/FlightReminderPanelPresenting.h"
#include "FlightReminders/Core/ReminderScheduler.h"

#include <memory>
#include <optional>

namespace vellomark {

// The application's one flight presenter. Every request passes, in this order and each
// unless bypassed: the mute flag, the meeting / mirrored-display silence and the rate
// limiter; the first that refuses decides the outcome and later ones are not consulted
// (so a muted or silenced request uses no limiter slot). A request that passes is
// handed to the panel, which replaces any flight on the screen.
//
// The mute flag starts false at every launch, whatever the stored setting says: each
// source reads the setting itself before asking. GUI thread only; a request runs from
// start to end without suspending.
class LocalReminderScheduler final : public ReminderScheduler {
public:
    LocalReminderScheduler(std::optional<PrivacyLogger> logger,
                           std::unique_ptr<FlightReminderPanelPresenting> panel,
                           ConservativeReminderContext conservativeContext, Clock& clock);

    QCoro::Task<ReminderScheduleOutcome> scheduleReminder(TodoTask task, FlightReminderActions actions,
                                                          ReminderScheduleOptions options) override;
    void muteAllReminders(bool muted) override;

    bool isMuted() const { return muted_; }
    const FlightReminderLimiter& limiter() const { return limiter_; }

private:
    ReminderScheduleOutcome decide(const TodoTask& task, const FlightReminderActions& actions,
                                   const ReminderScheduleOptions& options);
    void log(const QString& event, const PrivacyLogMetadata& metadata = {}) const;
    ReminderScheduleOutcome skip(ReminderSkipReason reason) const;

    bool muted_ = false;
    FlightReminderLimiter limiter_;
    std::optional<PrivacyLogger> logger_;
    std::unique_ptr<FlightReminderPanelPresenting> panel_;
    ConservativeReminderContext conservativeContext_;
    Clock& clock_;
};

} // namespace vellomark
