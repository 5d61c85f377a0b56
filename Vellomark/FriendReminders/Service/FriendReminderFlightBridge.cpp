/*
 * Carries one friend delivery from backend record to on-screen flight and reports back what became
 * of it. scheduleFriendReminderFlight() filters the record, builds a task for the flight, awaits
 * the scheduler and reports the outcome. The callbacks from makeFriendReminderFlightActions() run
 * later, when the user acts, and send their own reports without waiting. After each await and in
 * each callback a weak pointer is checked, as the bridge may be gone by then.
 */
#include "FriendReminders/Service/FriendReminderFlightBridge.h"

#include "Core/AppCopy.h"
#include "Core/DetachedTask.h"
#include "Core/JsonCoding.h"
#include "Core/TextMetrics.h"

#include <QPointer>
#include <QUuid>

namespace vellomark {

namespace {

PrivacyLogValue text(const QString& value)
{
    return PrivacyLogValue::publicText(value);
}

QString newEventID()
{
    return uuidText(QUuid::createUuid());
}

} // namespace

FriendReminderFlightBridge::FriendReminderFlightBridge(
    TaskStore& taskStore, LocalSettingsStore& settingsStore, ReminderScheduler& reminderScheduler,
    FriendReminderStore& friendStore, const TelemetryClient& telemetry, PrivacyLogger logger, Clock& clock,
    OpenFriendReminders openFriendReminders, QObject* parent)
    : QObject(parent), taskStore_(taskStore), settingsStore_(settingsStore),
      reminderScheduler_(reminderScheduler), friendStore_(friendStore), telemetry_(telemetry),
      logger_(std::move(logger)), clock_(clock), openFriendReminders_(std::move(openFriendReminders))
{
}

std::optional<QString> FriendReminderFlightBridge::todaySourceKey(const FriendReminderRecord& record)
{
    // An identifier " r-1 " gives "r-1", so both spellings find the same Today task; one of white
    // space alone gives nothing.
    return trimmedNonEmpty(record.reminderID);
}

void FriendReminderFlightBridge::logSkipped(const QString& reason) const
{
    logger_.info(QStringLiteral("friend_reminder_flight_skipped"),
                 {{QStringLiteral("reason"), text(reason)}});
}

void FriendReminderFlightBridge::trackAction(const QString& action, const TelemetryProperties& extra) const
{
    TelemetryProperties properties = extra;
    // Written after the copy of `extra`, so the given action wins over an "action" entry in it.
    properties.insert_or_assign(QStringLiteral("action"), TelemetryProperty::publicText(action));
    telemetry_.track(TelemetryEvent::FriendReminderActionClicked, properties);
}

void FriendReminderFlightBridge::report(const QString& deliveryID, FriendReminderDeliveryAction action,
                                        std::optional<QDateTime> snoozeUntil)
{
    // Not awaited: a failed report is the store's to publish and log.
    startDetached(friendStore_.recordDeliveryAction(deliveryID, action, newEventID(), std::move(snoozeUntil)),
                  "friend_delivery_report_task_failed");
}

QCoro::Task<ReminderScheduleOutcome>
FriendReminderFlightBridge::scheduleFriendReminderFlight(FriendReminderRecord record)
{
    // Without a delivery identifier there is nothing to report against, so this exit is logged
    // locally and the backend hears nothing.
    if (!record.canShowFlightReminder() || !record.deliveryID) {
        logSkipped(QStringLiteral("not_deliverable"));
        co_return ReminderScheduleOutcome::skipped(ReminderSkipReason::UnsupportedTrigger);
    }
    const QString deliveryID = *record.deliveryID;
    const AppSettings settings = settingsStore_.settings();
    QPointer<FriendReminderFlightBridge> self(this);
    // friendStore_ is a plain reference and says nothing about the store's lifetime; this pointer
    // lets the code after the scheduler's await find out whether the store still exists.
    QPointer<FriendReminderStore> store(&friendStore_);

    if (!settings.flightRemindersEnabled) {
        auto skipped = friendStore_.recordDeliveryAction(deliveryID, FriendReminderDeliveryAction::Skipped,
                                                         newEventID(), std::nullopt);
        co_await std::move(skipped);
        if (self) {
            logSkipped(QStringLiteral("muted"));
        }
        co_return ReminderScheduleOutcome::skipped(ReminderSkipReason::Muted);
    }

    const QDateTime now = clock_.now();
    const AppCopy copy{settings.language};
    // This task gives the scheduler its text and times and is not added to taskStore_ here. The
    // reminder enters Today through addToToday(), once the user chooses it.
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = record.message;
    task.detail = copy.isChinese()
                      ? QStringLiteral("来自 ") + record.displayName + QStringLiteral(" 的好友提醒")
                      : QStringLiteral("Friend reminder from ") + record.displayName;
    task.priority = TodoTaskPriority::Medium;
    // The first date present wins: due time, then scheduled time, then now. A record with neither
    // date is therefore due at once.
    task.dueAt = record.dueAt ? record.dueAt : (record.scheduledAt ? record.scheduledAt : std::optional(now));
    task.source = TodoTaskSource::FriendReminder;
    task.sourceKey = record.reminderID;
    task.status = TodoTaskStatus::Todo;
    task.createdAt = now;
    task.updatedAt = now;

    ReminderScheduleOptions options;
    options.bypassMute = false;
    // The pause is respected when the user has conservative silence switched on, and bypassed when
    // it is off.
    options.bypassConservativePause = !settings.conservativeFlightSilenceEnabled;
    options.bypassLimiter = true;
    options.playSound = settings.flightReminderSoundEnabled;
    options.frequency = settings.flightReminderFrequency;
    options.bannerStyle = FlightReminderBannerStyle::Normal;

    auto presented =
        reminderScheduler_.scheduleReminder(task, makeFriendReminderFlightActions(record), options);
    const ReminderScheduleOutcome outcome = co_await std::move(presented);
    // The flight's outcome is known by now, so it is still returned when the bridge or store has
    // gone; just the report, telemetry and log are left out.
    if (!self || !store) {
        co_return outcome;
    }
    // Sent for both results, so a flight the scheduler turned down is reported as skipped, not
    // left without an answer.
    auto reported = friendStore_.recordDeliveryAction(
        deliveryID,
        outcome.isShown() ? FriendReminderDeliveryAction::Shown : FriendReminderDeliveryAction::Skipped,
        newEventID(), std::nullopt);
    co_await std::move(reported);
    if (!self) {
        co_return outcome;
    }
    if (outcome.isShown()) {
        telemetry_.track(
            TelemetryEvent::FriendReminderFlightShown,
            {{QStringLiteral("delivery_state"),
              TelemetryProperty::publicText(record.deliveryState.value_or(QStringLiteral("CLAIMED")))}});
    } else {
        // Relies on an outcome that is not shown carrying a skip reason; the optional is
        // dereferenced without a check.
        logSkipped(toRaw(*outcome.skipReason()));
    }
    co_return outcome;
}

bool FriendReminderFlightBridge::addToToday(const FriendReminderRecord& record)
{
    const auto sourceKey = todaySourceKey(record);
    if (!sourceKey) {
        return false;
    }
    // A second click on the same reminder ends here: nothing is appended, yet the caller gets true
    // because the reminder has been imported already.
    if (taskStore_.hasImportedTask(TodoTaskSource::FriendReminder, *sourceKey)) {
        return true;
    }
    const AppCopy copy{settingsStore_.settings().language};
    const QDateTime now = clock_.now();
    // No due date is set on this task, unlike the one built for the flight.
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = record.message;
    task.detail = copy.isChinese() ? QStringLiteral("好友提醒 · ") + record.displayName
                                   : QStringLiteral("Friend reminder · ") + record.displayName;
    task.priority = TodoTaskPriority::Medium;
    task.source = TodoTaskSource::FriendReminder;
    task.sourceKey = *sourceKey;
    task.status = TodoTaskStatus::Todo;
    task.createdAt = now;
    task.updatedAt = now;
    // The list is copied, extended and set back as a whole. Nothing is awaited in between, so on
    // the GUI thread no other change can slip in and be overwritten.
    TodoTaskList tasks = taskStore_.tasks();
    tasks.append(task);
    taskStore_.setTasks(std::move(tasks));
    taskStore_.autoCompleteExpiredTasks(clock_.now());
    return true;
}

FlightReminderActions
FriendReminderFlightBridge::makeFriendReminderFlightActions(const FriendReminderRecord& record)
{
    const AppCopy copy{settingsStore_.settings().language};
    FlightReminderActions actions =
        FlightReminderActions::forTask(copy.pick("Add to Today", "加入今日"), copy);

    // The flight keeps these callbacks and may outlive the bridge, so they hold a weak pointer and
    // copies of the record's data, never the `record` reference itself.
    QPointer<FriendReminderFlightBridge> weak(this);
    const std::optional<QString> deliveryID = record.deliveryID;
    actions.complete = [weak, record](const QUuid&) {
        if (!weak) {
            return;
        }
        // Without a reminder identifier no task can be kept apart from the others, so none is
        // added; the user still chose "Add to Today", and that choice is reported all the same.
        if (!weak->addToToday(record)) {
            weak->logger_.info(QStringLiteral("friend_reminder_add_to_today_skipped"),
                               {{QStringLiteral("reason"), text(QStringLiteral("missing_reminder_id"))}});
        }
        if (record.deliveryID) {
            weak->report(*record.deliveryID, FriendReminderDeliveryAction::AddedToToday);
        }
        weak->trackAction(QStringLiteral("added_to_today"));
    };
    // The snooze runs from the moment of the click, not from the due time: a click at 09:00 on a
    // reminder due at 08:55 reports 09:10. Without a delivery identifier neither the report nor
    // the telemetry is sent.
    actions.snooze10Minutes = [weak, deliveryID](const QUuid&) {
        if (!weak || !deliveryID) {
            return;
        }
        weak->report(*deliveryID, FriendReminderDeliveryAction::Snoozed,
                     weak->clock_.now().addSecs(kSnoozeSeconds));
        weak->trackAction(QStringLiteral("snooze_10"));
    };
    // Opening the page is recorded in telemetry alone; the delivery gets no report, and no
    // delivery identifier is needed.
    actions.openDetails = [weak](const QUuid&) {
        if (!weak) {
            return;
        }
        weak->trackAction(QStringLiteral("open"));
        if (weak->openFriendReminders_) {
            weak->openFriendReminders_();
        }
    };
    actions.muteAll = [weak] {
        if (!weak) {
            return;
        }
        // The setting is switched off as well as the scheduler muted, so later deliveries take the
        // "muted" branch of scheduleFriendReminderFlight() and are reported as skipped. This
        // delivery itself gets no further report from here.
        weak->settingsStore_.updateFlightRemindersEnabled(false);
        weak->reminderScheduler_.muteAllReminders(true);
        weak->telemetry_.track(
            TelemetryEvent::ReminderMuted,
            {{QStringLiteral("muted"), TelemetryProperty::boolean(true)},
             {QStringLiteral("source"), TelemetryProperty::publicText(QStringLiteral("friend_reminder"))}});
    };
    // `mode` goes to telemetry; the backend is told "dismissed" whatever the mode was.
    actions.dismiss = [weak, deliveryID](const QString& mode) {
        if (!weak || !deliveryID) {
            return;
        }
        weak->report(*deliveryID, FriendReminderDeliveryAction::Dismissed);
        weak->trackAction(QStringLiteral("dismiss"),
                          {{QStringLiteral("mode"), TelemetryProperty::publicText(mode)}});
    };
    return actions;
}

} // namespace vellomark
