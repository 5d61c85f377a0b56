/*
 * Stores an edited reminder as a Today task and then tells the backend and the flight scheduler
 * about it. The first half runs straight through: key, duplicate check, append, telemetry. The
 * second half is a detached coroutine, so the result returned to the editor says nothing about
 * whether the report or the flight succeeded.
 */
#include "FriendReminders/Core/FriendReminderTaskSaver.h"

#include "Core/DetachedTask.h"
#include "Core/JsonCoding.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FriendReminders/Service/FriendReminderFlightBridge.h"
#include "FriendReminders/Service/FriendReminderStore.h"

#include <QUuid>

namespace vellomark {

std::optional<QString> FriendReminderTaskSaver::todaySourceKey(const FriendReminderRecord& record)
{
    // The flight's "Add to Today" uses the same key, so both roads see each other's tasks.
    return FriendReminderFlightBridge::todaySourceKey(record);
}

bool FriendReminderTaskSaver::isAddedToToday(const TaskStore& taskStore, const FriendReminderRecord& record)
{
    const std::optional<QString> key = todaySourceKey(record);
    // A record without a usable key counts as not added; save() then answers noIdentifier for it.
    return key && taskStore.hasImportedTask(TodoTaskSource::FriendReminder, *key);
}

FriendReminderTaskSaver::Result FriendReminderTaskSaver::save(const FriendReminderRecord& record,
                                                              const EditedTask& edited,
                                                              const FriendReminderTaskServices& services,
                                                              QPointer<FriendReminderStore> store)
{
    const std::optional<QString> key = todaySourceKey(record);
    if (!key) {
        return Result::noIdentifier;
    }
    // Repeats the check made for the row, because the task may have been added since, for instance
    // from the flight. A missing task store gives the same answer, so alreadyAdded alone does not
    // prove that a task exists.
    if (!services.taskStore || isAddedToToday(*services.taskStore, record)) {
        return Result::alreadyAdded;
    }
    Clock& clock = services.clock ? *services.clock : SystemClock::shared();
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = edited.title;
    task.detail = edited.detail;
    task.priority = edited.priority;
    task.dueAt = edited.dueAt;
    task.source = TodoTaskSource::FriendReminder;
    task.sourceKey = *key;
    task.status = TodoTaskStatus::Todo;
    task.createdAt = clock.now();
    task.updatedAt = clock.now();
    // The list is copied, extended and handed back whole. Nothing waits between the duplicate
    // check and this point, so on the GUI thread no second save can slip in between.
    TodoTaskList tasks = services.taskStore->tasks();
    tasks.append(task);
    services.taskStore->setTasks(std::move(tasks));
    // Comes after setTasks, so the store already holds the new task, whose edited due time may lie
    // in the past.
    services.taskStore->autoCompleteExpiredTasks(clock.now());

    if (services.telemetry) {
        services.telemetry->track(TelemetryEvent::TaskCreated,
                                  {{QStringLiteral("source"), TelemetryProperty::publicText(QStringLiteral(
                                                                  "friend_reminder_history"))}});
        services.telemetry->track(TelemetryEvent::FriendReminderActionClicked,
                                  {{QStringLiteral("action"), TelemetryProperty::publicText(QStringLiteral(
                                                                  "added_to_today_from_history"))}});
    }
    // The coroutine takes copies of everything, including the flight function, so it does not
    // depend on the caller's references after save() returns.
    startDetached(reportAndFly(record, task, std::move(store), services.scheduleFlightReminder),
                  "friend_task_report_task_failed");
    return Result::added;
}

QCoro::Task<void> FriendReminderTaskSaver::reportAndFly(FriendReminderRecord record, TodoTask task,
                                                        QPointer<FriendReminderStore> store,
                                                        FriendTaskFlightRequest flight)
{
    // A record without a delivery state yields an empty text, which matches neither state, so the
    // report is skipped and only the flight remains.
    const QString state = record.deliveryState.value_or(QString()).toUpper();
    if ((state == QLatin1String("CLAIMED") || state == QLatin1String("SHOWN")) && record.deliveryID &&
        store) {
        auto reporting =
            store->recordDeliveryAction(*record.deliveryID, FriendReminderDeliveryAction::AddedToToday,
                                        uuidText(QUuid::createUuid()), std::nullopt);
        co_await std::move(reporting);
    }
    // Asked for after the report has finished, and also when no report was due or the store is
    // gone. The store is not used past this point, so it needs no further check.
    if (flight) {
        ReminderScheduleOptions options;
        // With all three bypass flags off, the flight claims no exception from mute, pause or
        // limiter.
        options.bypassMute = false;
        options.bypassConservativePause = false;
        options.bypassLimiter = false;
        options.playSound = true;
        options.frequency = FlightReminderFrequency::Medium;
        options.bannerStyle = FlightReminderBannerStyle::Normal;
        auto flying = flight(std::move(task), QStringLiteral("task_confirmed"), options);
        co_await std::move(flying);
    }
}

} // namespace vellomark
