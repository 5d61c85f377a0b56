/*
 * Decides whether a flight may be requested for a task and reports what became of it. Requests
 * from the due-task scheduler, the demo and the next-task path meet in scheduleFlightReminder(),
 * which checks the reason, the mute switch and recent duplicates, fills in the current settings,
 * awaits the ReminderScheduler and then logs and tracks the outcome. The buttons of a flight act
 * through callbacks built for each request, which change the task store or the settings and send
 * telemetry. Callbacks and suspended requests hold a QPointer, since they may outlast this object.
 */
#include "FlightReminders/Core/FlightReminderRequests.h"

#include "Core/AppCopy.h"
#include "FlightReminders/Core/FlightReminderTriggerPolicy.h"

#include <QPointer>

namespace vellomark {

namespace {

PrivacyLogValue text(const QString& value)
{
    return PrivacyLogValue::publicText(value);
}

// Wraps a known outcome in a task, so that a plain function returning a task can answer without
// waiting.
QCoro::Task<ReminderScheduleOutcome> readyOutcome(ReminderScheduleOutcome outcome)
{
    co_return outcome;
}

} // namespace

FlightReminderRequests::FlightReminderRequests(TaskStore& taskStore, LocalSettingsStore& settingsStore,
                                               ReminderScheduler& reminderScheduler,
                                               const TelemetryClient& telemetry, PrivacyLogger logger,
                                               Clock& clock, OpenTaskDetails openTaskDetails, QObject* parent)
    : QObject(parent), taskStore_(taskStore), settingsStore_(settingsStore),
      reminderScheduler_(reminderScheduler), telemetry_(telemetry), logger_(std::move(logger)), clock_(clock),
      openTaskDetails_(std::move(openTaskDetails))
{
}

ReminderScheduleOptions FlightReminderRequests::productOptions(FlightReminderBannerStyle bannerStyle)
{
    ReminderScheduleOptions options;
    options.bannerStyle = bannerStyle;
    return options;
}

// Of the three bypasses, only the mute one is read in scheduleFlightReminder(); the other two
// travel on to the ReminderScheduler with the options.
ReminderScheduleOptions FlightReminderRequests::demoOptions()
{
    ReminderScheduleOptions options;
    options.bypassMute = true;
    options.bypassConservativePause = true;
    options.bypassLimiter = true;
    return options;
}

// The parameters are taken by value so that they live in the coroutine frame: the caller's
// references may be gone by the time the request resumes. The checks run from cheapest to the one
// with a side effect, and each refusal returns an outcome without reaching the ReminderScheduler.
QCoro::Task<ReminderScheduleOutcome>
FlightReminderRequests::scheduleFlightReminder(TodoTask task, QString reason, ReminderScheduleOptions options)
{
    const QDateTime now = clock_.now();
    const AppSettings settings = settingsStore_.settings();
    logger_.info(QStringLiteral("flight_reminder_requested"), {{QStringLiteral("reason"), text(reason)}});

    // No option bypasses this check; a demo request must carry an allowed reason too.
    if (!FlightReminderTriggerPolicy::allowedReasons().contains(reason)) {
        logger_.info(QStringLiteral("flight_reminder_rejected"),
                     {{QStringLiteral("reason"), text(toRaw(ReminderSkipReason::UnsupportedTrigger))},
                      {QStringLiteral("trigger"), text(reason)}});
        co_return ReminderScheduleOutcome::skipped(ReminderSkipReason::UnsupportedTrigger);
    }
    if (!settings.flightRemindersEnabled && !options.bypassMute) {
        logger_.info(QStringLiteral("flight_reminder_rejected"),
                     {{QStringLiteral("reason"), text(toRaw(ReminderSkipReason::Muted))}});
        co_return ReminderScheduleOutcome::skipped(ReminderSkipReason::Muted);
    }
    // Comes after the mute check because it records the request: a muted one must not block the
    // next. The entry stays even if the ReminderScheduler later skips the flight.
    if (!reserveProductFlightReminderRequestIfNeeded(task, reason, now)) {
        logger_.info(QStringLiteral("flight_reminder_rejected"),
                     {{QStringLiteral("reason"), text(QStringLiteral("duplicate_product_trigger"))},
                      {QStringLiteral("trigger"), text(reason)}});
        // Callers see a duplicate as RateLimited; only the log line names it as a duplicate.
        co_return ReminderScheduleOutcome::skipped(ReminderSkipReason::RateLimited);
    }

    // Sound and frequency are overwritten from the settings whatever the caller passed, while the
    // banner style and the other bypasses are kept. The conservative pause is bypassed if either
    // the caller asks for it or the setting is off, so with the setting on only the caller's flag
    // counts.
    ReminderScheduleOptions presented = options;
    presented.bypassConservativePause =
        options.bypassConservativePause || !settings.conservativeFlightSilenceEnabled;
    presented.playSound = settings.flightReminderSoundEnabled;
    presented.frequency = settings.flightReminderFrequency;

    QPointer<FlightReminderRequests> self(this);
    auto request = reminderScheduler_.scheduleReminder(task, makeFlightReminderActions(), presented);
    const ReminderScheduleOutcome outcome = co_await std::move(request);
    // The logger, the clock and the telemetry reference are members and gone by now, but the
    // outcome lives in the frame and can still be handed to the awaiting caller.
    if (!self) {
        co_return outcome;
    }

    const auto duration = PrivacyLogValue::numeric(now.msecsTo(clock_.now()));
    if (outcome.isShown()) {
        logger_.info(QStringLiteral("flight_reminder_request_completed"),
                     {{QStringLiteral("duration_ms"), duration},
                      {QStringLiteral("outcome"), text(QStringLiteral("shown"))}});
        telemetry_.track(TelemetryEvent::AirplaneReminderShown,
                         {{QStringLiteral("reason"), TelemetryProperty::publicText(reason)},
                          {QStringLiteral("priority"), TelemetryProperty::publicText(toRaw(task.priority))}});
    } else {
        // Relies on an outcome that is not shown having a skip reason.
        const QString skipped = toRaw(*outcome.skipReason());
        logger_.info(QStringLiteral("flight_reminder_request_completed"),
                     {{QStringLiteral("duration_ms"), duration}, {QStringLiteral("outcome"), text(skipped)}});
        logger_.info(QStringLiteral("flight_reminder_skipped"), {{QStringLiteral("reason"), text(skipped)}});
    }
    co_return outcome;
}

// Returns true and records the request when it may go ahead. Reasons outside the product-triggered
// set pass without being recorded. Entries are keyed by task alone, so two different
// product-triggered reasons for one task count as duplicates of each other.
bool FlightReminderRequests::reserveProductFlightReminderRequestIfNeeded(const TodoTask& task,
                                                                         const QString& reason,
                                                                         const QDateTime& now)
{
    if (!FlightReminderTriggerPolicy::productTriggeredReasons().contains(reason)) {
        return true;
    }
    // Drops expired entries of all tasks, which keeps the map from growing with each task ever
    // requested. An entry exactly as old as the window is dropped, so a request at that moment is
    // admitted.
    recentProductFlightReminderRequests_.removeIf([&](QHash<QUuid, QDateTime>::iterator entry) {
        return entry.value().msecsTo(now) >= kDuplicateWindowMilliseconds;
    });
    const auto recent = recentProductFlightReminderRequests_.constFind(task.id);
    if (recent != recentProductFlightReminderRequests_.constEnd() &&
        recent.value().msecsTo(now) < kDuplicateWindowMilliseconds) {
        // Returns without updating the stored time, so the window runs from the last admitted
        // request and repeated refusals do not extend it.
        return false;
    }
    recentProductFlightReminderRequests_.insert(task.id, now);
    return true;
}

std::optional<TodoTask> FlightReminderRequests::firstActiveTask() const
{
    return taskStore_.firstActiveTask(clock_.now());
}

// Unlike the demo, a missing active task ends this silently, and the outcome is not passed on to
// the caller.
QCoro::Task<void> FlightReminderRequests::scheduleNextFlightReminder(QString reason)
{
    const auto task = firstActiveTask();
    if (!task) {
        co_return;
    }
    auto request = scheduleFlightReminder(*task, reason, productOptions());
    co_await std::move(request);
}

// An empty result means there was no active task to show; a refused or skipped flight comes back
// as an outcome with its reason.
QCoro::Task<std::optional<ReminderScheduleOutcome>> FlightReminderRequests::showDemoFlightReminder()
{
    const auto task = firstActiveTask();
    if (!task) {
        logger_.info(QStringLiteral("demo_flight_skipped"),
                     {{QStringLiteral("reason"), text(QStringLiteral("no_next_action"))}});
        co_return std::nullopt;
    }
    auto request = scheduleFlightReminder(*task, FlightReminderTriggerPolicy::kDemoFlight, demoOptions());
    co_return co_await std::move(request);
}

// Builds the function DueTaskReminderScheduler calls for each flight. The lambda is not a
// coroutine itself: it returns the task of scheduleFlightReminder(), which copies its arguments,
// so neither the captures nor the task reference need to outlive the call.
DueTaskReminderScheduler::ScheduleReminder FlightReminderRequests::makeDueTaskReminderRequester()
{
    QPointer<FlightReminderRequests> weak(this);
    return [weak](const TodoTask& task, DueTaskReminderPhase phase) -> QCoro::Task<ReminderScheduleOutcome> {
        if (!weak) {
            // The due-task scheduler treats this like any skipped flight and asks again 60 s
            // later.
            return readyOutcome(ReminderScheduleOutcome::skipped(ReminderSkipReason::UnsupportedTrigger));
        }
        return weak->scheduleFlightReminder(task, FlightReminderTriggerPolicy::kDueTaskReminder,
                                            productOptions(phase == DueTaskReminderPhase::Deadline
                                                               ? FlightReminderBannerStyle::Deadline
                                                               : FlightReminderBannerStyle::Normal));
    };
}

void FlightReminderRequests::trackAction(const QString& action, const TelemetryProperties& extra) const
{
    TelemetryProperties properties = extra;
    // Set after copying, so the action given here wins over an "action" entry in the extra
    // properties.
    properties.insert_or_assign(QStringLiteral("action"), TelemetryProperty::publicText(action));
    telemetry_.track(TelemetryEvent::AirplaneActionClicked, properties);
}

// The language is read once per request, so a flight keeps its labels if the language changes
// while it is shown. Each callback checks the QPointer first and does nothing once this object is
// gone.
FlightReminderActions FlightReminderRequests::makeFlightReminderActions()
{
    const AppCopy copy{settingsStore_.settings().language};
    FlightReminderActions actions = FlightReminderActions::forTask(copy.pick("Done", "已完成"), copy);

    QPointer<FlightReminderRequests> weak(this);
    actions.complete = [weak](const QUuid& taskID) {
        if (weak) {
            weak->taskStore_.complete(taskID);
            weak->trackAction(QStringLiteral("complete"));
        }
    };
    actions.snooze10Minutes = [weak](const QUuid& taskID) {
        if (weak) {
            weak->taskStore_.snooze(taskID, 10);
            weak->trackAction(QStringLiteral("snooze_10"));
        }
    };
    actions.openDetails = [weak](const QUuid& taskID) {
        if (weak) {
            weak->trackAction(QStringLiteral("open"));
            // Calling an empty std::function throws, so the handler is tested first; the click is
            // tracked either way.
            if (weak->openTaskDetails_) {
                weak->openTaskDetails_(taskID);
            }
        }
    };
    // Does the same steps as updateFlightRemindersEnabled(false) but with its own telemetry
    // source, which tells muting from a flight apart from muting in the settings.
    actions.muteAll = [weak] {
        if (weak) {
            weak->settingsStore_.updateFlightRemindersEnabled(false);
            weak->reminderScheduler_.muteAllReminders(true);
            weak->telemetry_.track(TelemetryEvent::ReminderMuted,
                                   {{QStringLiteral("muted"), TelemetryProperty::boolean(true)},
                                    {QStringLiteral("source"),
                                     TelemetryProperty::publicText(QStringLiteral("flight_reminder"))}});
        }
    };
    // Only reports the dismissal; the task and the settings stay as they are.
    actions.dismiss = [weak](const QString& mode) {
        if (weak) {
            weak->trackAction(QStringLiteral("dismiss"),
                              {{QStringLiteral("mode"), TelemetryProperty::publicText(mode)}});
        }
    };
    return actions;
}

// The store keeps "enabled" while the scheduler and telemetry take "muted", hence the negations.
// Turning reminders on also sends ReminderMuted, with muted set to false. The scheduler is told
// whatever the store returned, and that result goes back to the caller.
bool FlightReminderRequests::updateFlightRemindersEnabled(bool enabled)
{
    const bool saved = settingsStore_.updateFlightRemindersEnabled(enabled);
    reminderScheduler_.muteAllReminders(!enabled);
    telemetry_.track(TelemetryEvent::ReminderMuted,
                     {{QStringLiteral("muted"), TelemetryProperty::boolean(!enabled)},
                      {QStringLiteral("source"), TelemetryProperty::publicText(QStringLiteral("settings"))}});
    return saved;
}

// Nothing else needs telling: scheduleFlightReminder() reads the frequency from the settings for
// each request.
bool FlightReminderRequests::updateFlightReminderFrequency(FlightReminderFrequency frequency)
{
    const bool saved = settingsStore_.updateFlightReminderFrequency(frequency);
    logger_.info(QStringLiteral("flight_reminder_frequency_updated"),
                 {{QStringLiteral("frequency"), text(toRaw(frequency))}});
    return saved;
}

// The lead time is part of the snapshot DueTaskReminderScheduler compares, so a settingsChanged
// signal with a new value makes it evaluate again.
bool FlightReminderRequests::updateFlightReminderLeadTime(FlightReminderLeadTime leadTime)
{
    const bool saved = settingsStore_.updateFlightReminderLeadTime(leadTime);
    logger_.info(
        QStringLiteral("flight_reminder_lead_time_updated"),
        {{QStringLiteral("lead_minutes"), PrivacyLogValue::numeric(leadTimeInterval(leadTime) / 60)}});
    return saved;
}

} // namespace vellomark
