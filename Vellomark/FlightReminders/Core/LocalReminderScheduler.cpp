/*
 * Decides on the spot whether a flight may be shown, and passes it to the panel if so.
 * scheduleReminder() only wraps decide() in a coroutine; each refusal leaves through skip(), which
 * logs the reason and builds the outcome. The mute flag, which muteAllReminders() sets, and the
 * limiter's slots are the state carried from one request to the next.
 */
#include "FlightReminders/Core/LocalReminderScheduler.h"

namespace vellomark {

LocalReminderScheduler::LocalReminderScheduler(std::optional<PrivacyLogger> logger,
                                               std::unique_ptr<FlightReminderPanelPresenting> panel,
                                               ConservativeReminderContext conservativeContext, Clock& clock)
    : logger_(std::move(logger)), panel_(std::move(panel)),
      conservativeContext_(std::move(conservativeContext)), clock_(clock)
{
}

QCoro::Task<ReminderScheduleOutcome> LocalReminderScheduler::scheduleReminder(TodoTask task,
                                                                              FlightReminderActions actions,
                                                                              ReminderScheduleOptions options)
{
    // There is no co_await here, and a QCoro task starts at once, so the decision is already made
    // when the caller receives the task.
    co_return decide(task, actions, options);
}

ReminderScheduleOutcome LocalReminderScheduler::decide(const TodoTask& task,
                                                       const FlightReminderActions& actions,
                                                       const ReminderScheduleOptions& options)
{
    const QDateTime start = clock_.now();
    log(QStringLiteral("flight_reminder_schedule_started"),
        {{QStringLiteral("bypass_limiter"), PrivacyLogValue::boolean(options.bypassLimiter)}});
    if (muted_ && !options.bypassMute) {
        return skip(ReminderSkipReason::Muted);
    }
    if (!options.bypassConservativePause && conservativeContext_.shouldPauseReminders()) {
        return skip(ReminderSkipReason::ConservativePause);
    }
    // Stays the last check because it takes a slot as it answers: put earlier, a request refused
    // by another check would still count. With the bypass set, the call is not made at all.
    if (!options.bypassLimiter && !limiter_.reserveSlot(task.id, clock_.now(), options.frequency)) {
        return skip(ReminderSkipReason::RateLimited);
    }
    panel_->show(task, actions, options.playSound, options.bannerStyle);
    // The duration covers the checks and the call to the panel, not the crossing that follows.
    log(QStringLiteral("flight_reminder_schedule_completed"),
        {{QStringLiteral("duration_ms"), PrivacyLogValue::numeric(start.msecsTo(clock_.now()))}});
    return ReminderScheduleOutcome::shown();
}

void LocalReminderScheduler::muteAllReminders(bool muted)
{
    muted_ = muted;
    // Unmuting only clears the flag; a flight taken down by muting is not brought back. A request
    // with bypassMute can still show one while muted.
    if (muted) {
        panel_->closeCurrentPanel();
    }
}

ReminderScheduleOutcome LocalReminderScheduler::skip(ReminderSkipReason reason) const
{
    log(QStringLiteral("flight_reminder_schedule_skipped"),
        {{QStringLiteral("reason"), PrivacyLogValue::publicText(toRaw(reason))}});
    return ReminderScheduleOutcome::skipped(reason);
}

void LocalReminderScheduler::log(const QString& event, const PrivacyLogMetadata& metadata) const
{
    if (logger_) {
        logger_->info(event, metadata);
    }
}

} // namespace vellomark
