/*
 * Carries out what the user does on the Today list and keeps the list current as time passes.
 * Toggling, deleting, snoozing and editing go through mutate, which blocks a task for a short
 * while after a change, and then report through one feedback message that may offer Undo. Two
 * clocks, started by appear, re-arm themselves to complete expired tasks and to refresh the
 * calendar import. Changes in the store and the passing of time both lead to watchNextAction,
 * which requests a new flight when the first active task differs. Flights and imports run as
 * detached coroutines.
 */
#include "Today/Core/TodayListActions.h"

#include "Core/DetachedTask.h"
#include "Core/OutsideText.h"
#include "Core/TaskStore.h"
#include "Core/TelemetryClient.h"
#include "FlightReminders/Core/FlightReminderRequests.h"

#include <QPointer>

#include <algorithm>

namespace vellomark {

namespace {

const QString kSurface = QStringLiteral("surface");
const QString kTodayList = QStringLiteral("today_list");

} // namespace

TodayListActions::TodayListActions(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), currentDate_(services_.clock.now())
{
    // Recorded before the signal is connected, so that the first change in the store is compared
    // with the real starting state and does not count as a new next action by itself.
    nextActionID_ = firstActiveTaskID();
    connect(&services_.taskStore, &TaskStore::tasksChanged, this, &TodayListActions::watchNextAction);
}

TodayListActions::~TodayListActions() = default;

void TodayListActions::appear()
{
    currentDate_ = services_.clock.now();
    // Expired tasks are completed before the new time is announced, so that listeners to
    // currentDateChanged find the store already settled for that time.
    services_.taskStore.autoCompleteExpiredTasks(currentDate_);
    emit currentDateChanged(currentDate_);
    deadlineClock_ = services_.clock.schedule(kDeadlineInterval, [this] { deadlineTick(); });
    calendarClock_ = services_.clock.schedule(kCalendarInterval, [this] { calendarTick(); });
    refreshCalendarImports(CalendarImportRefreshReason::Automatic, false, std::nullopt);
}

void TodayListActions::deadlineTick()
{
    // The handle of the running callback is kept until it returns.
    const auto running = std::move(deadlineClock_);
    // Each tick schedules its successor, so without this line the deadline checks would end after
    // the first one.
    deadlineClock_ = services_.clock.schedule(kDeadlineInterval, [this] { deadlineTick(); });
    const QDateTime tick = services_.clock.now();
    services_.taskStore.autoCompleteExpiredTasks(tick);
    currentDate_ = tick;
    emit currentDateChanged(currentDate_);
    // Time alone reorders the active tasks (a task that fell overdue moves first).
    watchNextAction();
}

void TodayListActions::calendarTick()
{
    const auto running = std::move(calendarClock_);
    calendarClock_ = services_.clock.schedule(kCalendarInterval, [this] { calendarTick(); });
    refreshCalendarImports(CalendarImportRefreshReason::Automatic, false, std::nullopt);
}

// Runs the action at once and returns true, or returns false without running it while the task is
// still blocked. The block outlasts the action: it ends only when the kPendingGuard timer fires,
// so a second click within that time is dropped. Other tasks are not affected.
bool TodayListActions::mutate(const QUuid& taskID, const std::function<void()>& action)
{
    if (pending_.contains(taskID)) {
        return false;
    }
    // Marked before the action runs, so a call for the same task made from within the action or a
    // signal handler is refused too.
    pending_.insert(taskID);
    emit pendingTaskIDsChanged();
    action();
    pendingTimers_[taskID] = services_.clock.schedule(kPendingGuard, [this, taskID] {
        pending_.remove(taskID);
        // Erasing destroys the handle of the callback that is running; keep it until the end.
        auto handle = std::move(pendingTimers_[taskID]);
        pendingTimers_.erase(taskID);
        emit pendingTaskIDsChanged();
    });
    return true;
}

// The direction is taken from the caller's copy of the task, not from the store. Being a copy, it
// also still holds the title for the message after the store has changed.
void TodayListActions::toggleTask(TodoTask task)
{
    const bool wasDone = task.status == TodoTaskStatus::Done;
    const QUuid id = task.id;
    TaskStore& store = services_.taskStore;
    const bool changed = mutate(id, [&store, id, wasDone] {
        if (wasDone) {
            store.undoDone(id);
        } else {
            store.complete(id);
        }
    });
    // Reopening says nothing; a completion the guard dropped did not happen.
    if (wasDone || !changed) {
        return;
    }
    const AppCopy copy = services_.copy();
    showFeedback(copy.pick("Completed ", "已完成 ") + isolatedText(task.title),
                 TaskFeedback::Action::undoDone(id));
    services_.telemetry.track(TelemetryEvent::TaskCompleted,
                              {{kSurface, TelemetryProperty::publicText(kTodayList)}});
}

void TodayListActions::deleteTask(TodoTask task)
{
    const QUuid id = task.id;
    TaskStore& store = services_.taskStore;
    // A deletion the guard dropped did not happen: nothing to tell or undo.
    if (!mutate(id, [&store, id] { store.softDelete(id); })) {
        return;
    }
    const AppCopy copy = services_.copy();
    showFeedback(copy.pick("Deleted ", "已删除 ") + isolatedText(task.title),
                 TaskFeedback::Action::restoreDeleted(id));
}

void TodayListActions::snoozeTask(TodoTask task)
{
    const QUuid id = task.id;
    TaskStore& store = services_.taskStore;
    // Snoozing offers no Undo: the message is shown without an action.
    if (!mutate(id, [&store, id] { store.snooze(id, kSnoozeMinutes); })) {
        return;
    }
    showFeedback(services_.copy().snoozedTask(isolatedText(task.title)));
}

void TodayListActions::showFeedback(const QString& message, std::optional<TaskFeedback::Action> action)
{
    TaskFeedback feedback;
    feedback.message = message;
    feedback.action = action;
    present(std::move(feedback));
}

// Replaces the message on show, whatever it was, and restarts the lifetime for the new one. An id
// already set in the argument is overwritten.
void TodayListActions::present(TaskFeedback feedback)
{
    const QUuid id = QUuid::createUuid();
    feedback.id = id;
    feedback_ = std::move(feedback);
    feedbackTimer_ = services_.clock.schedule(kFeedbackLifetime, [this, id] {
        // Holding the handle here lets a listener to feedbackChanged present another message,
        // which assigns feedbackTimer_, without destroying the callback that is still running.
        const auto running = std::move(feedbackTimer_);
        if (feedback_ && feedback_->id == id) {
            feedback_.reset();
            emit feedbackChanged();
        }
    });
    emit feedbackChanged();
}

void TodayListActions::undo()
{
    // A message without Undo (a snooze, a sort) has nothing to take back and stays.
    if (!canUndo()) {
        return;
    }
    // The action is copied out and goes straight to the store, not through mutate; a completion
    // can thus be taken back while its task is still blocked by the guard.
    if (const auto action = feedback_->action) {
        switch (action->kind) {
        case TaskFeedback::Action::Kind::restoreDeleted:
            services_.taskStore.restoreDeleted(action->taskID);
            break;
        case TaskFeedback::Action::Kind::undoDone:
            services_.taskStore.undoDone(action->taskID);
            break;
        }
    }
    feedback_.reset();
    feedbackTimer_.reset();
    emit feedbackChanged();
}

TodoTask TodayListActions::createTask(const EditedTask& edited)
{
    TaskStore& store = services_.taskStore;
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = edited.title;
    task.detail = edited.detail;
    task.priority = edited.priority;
    task.dueAt = edited.dueAt;
    task.source = TodoTaskSource::Manual;
    task.status = TodoTaskStatus::Todo;
    task.createdAt = services_.clock.now();
    task.updatedAt = task.createdAt;
    // The list is changed as a copy and handed back whole, so the store sees one complete
    // replacement.
    TodoTaskList tasks = store.tasks();
    tasks.append(task);
    store.setTasks(std::move(tasks));
    // Runs after the task is stored, so a due time already past is handled at once. The task
    // returned to the caller is the local copy and does not reflect what the store changes here.
    store.autoCompleteExpiredTasks(services_.clock.now());
    services_.telemetry.track(
        TelemetryEvent::TaskCreated,
        {{QStringLiteral("source"), TelemetryProperty::publicText(QStringLiteral("manual"))}});
    startDetached(services_.flights.scheduleFlightReminder(task, QStringLiteral("manual_task_created"),
                                                           FlightReminderRequests::productOptions()),
                  "flight_schedule_task_failed");
    return task;
}

// Only the id of the original is used. The other fields are read from the store when the edit is
// applied, so a status changed while the editor was open is kept.
void TodayListActions::editTask(TodoTask original, const EditedTask& edited)
{
    TaskStore& store = services_.taskStore;
    const QUuid id = original.id;
    const auto present = [&store, &id] {
        return std::any_of(store.tasks().cbegin(), store.tasks().cend(),
                           [&id](const TodoTask& task) { return task.id == id; });
    };
    if (!present()) {
        showFeedback(services_.copy().pick("This task no longer exists; nothing was changed.",
                                           "该任务已不存在，未作任何修改。"));
        return;
    }
    Clock& clock = services_.clock;
    // Captures by reference, which holds because mutate calls the action before it returns and
    // keeps no copy of it.
    const auto change = [&store, &clock, &id, &edited] {
        TodoTaskList tasks = store.tasks();
        for (TodoTask& task : tasks) {
            if (task.id == id) {
                task.title = edited.title;
                task.detail = edited.detail;
                task.priority = edited.priority;
                task.dueAt = edited.dueAt;
                task.updatedAt = clock.now();
                break;
            }
        }
        store.setTasks(std::move(tasks));
        store.autoCompleteExpiredTasks(clock.now());
    };
    // An edit the user saved is never dropped by the guard.
    if (!mutate(id, change)) {
        // Applies the edit when the guard refused it; the block already running is neither renewed
        // nor extended.
        change();
    }
    services_.telemetry.track(
        TelemetryEvent::TaskEdited,
        {{QStringLiteral("priority"), TelemetryProperty::publicText(toRaw(edited.priority))},
         {kSurface, TelemetryProperty::publicText(kTodayList)}});
    startDetached(services_.flights.scheduleNextFlightReminder(QStringLiteral("task_edited")),
                  "flight_schedule_task_failed");
}

void TodayListActions::showDemoFlight()
{
    startDetached(runDemoFlight(), "demo_flight_task_failed");
}

QCoro::Task<void> TodayListActions::runDemoFlight()
{
    // The page may be destroyed while the request is awaited, so the pointer is tested before any
    // member is used again. A message appears only when the flight was skipped for a reason; an
    // empty outcome stays silent.
    const QPointer<TodayListActions> self(this);
    auto request = services_.flights.showDemoFlightReminder();
    const std::optional<ReminderScheduleOutcome> outcome = co_await std::move(request);
    if (!self || !outcome || !outcome->skipReason()) {
        co_return;
    }
    showFeedback(services_.copy().demoFlightSkipped(*outcome->skipReason()));
}

void TodayListActions::refreshCalendarImports(CalendarImportRefreshReason reason, bool showUserFeedback,
                                              std::optional<CalendarPrivacyPane> preferredPane)
{
    // Without an import the request does nothing, though the calendar clock keeps ticking.
    if (services_.calendarImport) {
        startDetached(runCalendarRefresh(reason, showUserFeedback, preferredPane),
                      "calendar_refresh_task_failed");
    }
}

QCoro::Task<void> TodayListActions::runCalendarRefresh(CalendarImportRefreshReason reason,
                                                       bool showUserFeedback,
                                                       std::optional<CalendarPrivacyPane> preferredPane)
{
    // The import stays alive for this refresh even when the page goes first.
    const std::shared_ptr<TodayCalendarImport> calendarImport = services_.calendarImport;
    auto refresh = calendarImport->refresh(reason, showUserFeedback, preferredPane);
    // No member is used after the wait, so no test for a destroyed page is needed here, unlike in
    // runDemoFlight.
    co_await std::move(refresh);
}

void TodayListActions::watchNextAction()
{
    // Only ids are compared, so editing the first task without moving it goes unnoticed here;
    // editTask makes its own request. Going from one task to none counts as a change.
    const std::optional<QUuid> next = firstActiveTaskID();
    if (next == nextActionID_) {
        return;
    }
    nextActionID_ = next;
    startDetached(services_.flights.scheduleNextFlightReminder(QStringLiteral("next_action_changed")),
                  "flight_schedule_task_failed");
}

std::optional<QUuid> TodayListActions::firstActiveTaskID() const
{
    // Asks the clock, not currentDate_, which moves only in appear and on deadline ticks and could
    // lag behind when the store changes in between.
    const std::optional<TodoTask> first = services_.taskStore.firstActiveTask(services_.clock.now());
    return first ? std::optional<QUuid>(first->id) : std::nullopt;
}

} // namespace vellomark
