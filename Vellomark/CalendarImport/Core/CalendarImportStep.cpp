/*
 * Runs a calendar refresh and turns the pending candidates into tasks, then tells the user the
 * result if feedback was asked for. Candidates come from the service; new tasks go to the task
 * store, and the handled keys are recorded both in the memory store, which lasts across restarts,
 * and in the service, which drops them from its pending list. Tasks are stored before any key is
 * marked, so an interrupted import can be repeated without duplicates. The user interface is
 * reached only through the hooks, each of which is tested before it is called.
 */
#include "CalendarImport/Core/CalendarImportStep.h"
#include "Core/DetachedTask.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <utility>
#include <vector>

namespace vellomark {

CalendarImportStep::CalendarImportStep(CalendarImportService& service, CalendarImportMemoryStore& memoryStore,
                                       TaskStore& taskStore, const TelemetryClient& telemetry, Clock& clock,
                                       Hooks hooks, QObject* parent)
    : QObject(parent), service_(service), memoryStore_(memoryStore), taskStore_(taskStore),
      telemetry_(telemetry), clock_(clock), hooks_(std::move(hooks))
{
}

QCoro::Task<void>
CalendarImportStep::refreshCalendarImports(CalendarImportRefreshReason reason, bool showUserFeedback,
                                           std::optional<CalendarPrivacyPane> preferredPrivacyPane)
{
    const QPointer<CalendarImportStep> self(this);
    auto refresh = service_.refresh(reason);
    const CalendarImportRefreshOutcome outcome = co_await std::move(refresh);
    // After a stop nothing is imported and no message is shown, as the application is quitting.
    if (!self || outcome.kind == CalendarImportRefreshOutcome::Kind::Stopped) {
        co_return;
    }
    qsizetype created = 0;
    if (outcome.kind == CalendarImportRefreshOutcome::Kind::Success) {
        created = importPendingCalendarCandidates().size();
        // The reminder is rescheduled only when tasks were added. The wait puts the feedback after
        // it, and the step may be destroyed meanwhile, so `self` is tested again.
        if (created > 0 && hooks_.scheduleNextFlightReminder) {
            auto flight = hooks_.scheduleNextFlightReminder();
            co_await std::move(flight);
            if (!self) {
                co_return;
            }
        }
    }
    if (!showUserFeedback) {
        co_return;
    }
    const AppCopy copy = hooks_.copy ? hooks_.copy() : AppCopy{};
    QString message;
    switch (outcome.kind) {
    case CalendarImportRefreshOutcome::Kind::Success:
        // Missing event access outranks the import count, while missing reminder access alone does
        // not. With events Denied and reminders Granted the guidance is shown even if reminders
        // became tasks; with events Granted and reminders Denied the count is shown.
        message = outcome.notAllSourcesGranted &&
                          service_.authorizationState() != CalendarImportAuthorizationState::Granted
                      ? calendarPermissionGuidance(copy)
                      : copy.calendarImported(static_cast<int>(created));
        break;
    case CalendarImportRefreshOutcome::Kind::NeedsUserAction:
    case CalendarImportRefreshOutcome::Kind::PermissionDenied:
        message = calendarPermissionGuidance(copy);
        break;
    case CalendarImportRefreshOutcome::Kind::Failed:
    // Stopped has already returned above; it is listed so that the switch covers each kind.
    case CalendarImportRefreshOutcome::Kind::Stopped:
        message = fetchFailedText(copy);
        break;
    }
    if (hooks_.showFeedback) {
        hooks_.showFeedback(message);
    }
    // The Fetch action only says how to allow a refused source; a pill opens its question,
    // unless the refresh has just asked.
    if (preferredPrivacyPane && !service_.lastRefreshRequestedAccess()) {
        openMissingCalendarPrivacySettingsIfNeeded(preferredPrivacyPane);
    }
}

void CalendarImportStep::requestCalendarAccess(CalendarPrivacyPane pane)
{
    // The Manual reason lets this ask even if a question was already put in this run. Nobody
    // awaits the task, so it is started detached, under a name for its failure.
    startDetached(refreshCalendarImports(CalendarImportRefreshReason::Manual, true, pane),
                  "calendar_refresh_task_failed");
}

TodoTaskList CalendarImportStep::importPendingCalendarCandidates()
{
    TodoTaskList created;
    // The new tasks reach the store only after the loop, so hasImportedTask() cannot see them yet.
    // This set catches two candidates of the same batch with one key.
    QSet<QString> createdKeys;
    QStringList handled;
    const QList<CalendarImportCandidate> pending = service_.pendingCandidates();
    for (const CalendarImportCandidate& candidate : takenInTurn(pending, kMaxImportsPerRefresh)) {
        // The trimmed key identifies the task. The handled list below keeps the key unchanged,
        // because the service and the memory store look candidates up by their exact source key.
        const QString key = candidate.sourceKey.trimmed();
        if (!createdKeys.contains(key) && !taskStore_.hasImportedTask(TodoTaskSource::LocalCalendar, key)) {
            TodoTask task;
            task.id = QUuid::createUuid();
            task.title = candidate.taskTitle;
            task.priority = TodoTaskPriority::Medium;
            // An all-day item has no time of its own, so its task gets no due time rather than one
            // at the start of the day.
            task.dueAt = candidate.isAllDay ? std::nullopt : std::optional<QDateTime>(candidate.startsAt);
            task.source = TodoTaskSource::LocalCalendar;
            task.sourceKey = key;
            task.status = TodoTaskStatus::Todo;
            task.createdAt = clock_.now();
            task.updatedAt = clock_.now();
            created.append(task);
            createdKeys.insert(key);
        }
        // Also reached when the task already existed, so such a candidate stops being pending too.
        // Candidates beyond the limit are not marked and stay pending for a later import.
        handled.append(candidate.sourceKey);
    }
    // The tasks first, in one change: a process that ends before the memory below is saved
    // finds them at the next refresh and creates none again.
    taskStore_.addTasks(created);
    for (const TodoTask& task : std::as_const(created)) {
        telemetry_.track(
            TelemetryEvent::TaskCreated,
            {{QStringLiteral("source"), TelemetryProperty::publicText(QStringLiteral("local_calendar"))},
             {QStringLiteral("has_due_at"), TelemetryProperty::boolean(task.dueAt.has_value())}});
    }
    for (const QString& key : std::as_const(handled)) {
        memoryStore_.states.insert(key, CalendarImportCandidateState::Added);
    }
    const std::optional<QDateTime> dayStart = service_.fetchedDayStart();
    // Runs after the new keys are inserted and spares those the last fetch returned, so an item
    // still on the calendar is not forgotten and imported again. Without a fetched day there is no
    // limit to compare with, and nothing is forgotten.
    const int forgotten = dayStart ? memoryStore_.forgetPastItems(*dayStart, service_.fetchedKeys()) : 0;
    // The whole map is written at each save, so it is skipped when neither step changed anything.
    if (!handled.isEmpty() || forgotten > 0) {
        memoryStore_.save();
    }
    if (!handled.isEmpty()) {
        service_.setCandidateStates(handled, CalendarImportCandidateState::Added);
    }
    return created;
}

// Chooses up to `limit` candidates by taking one from each calendar per round, so that a full
// calendar cannot crowd out the others. Say places 0, 1, 2 and 4 belong to A, 3 to B and 5 to C,
// with a limit of 4. Round 0 takes 0, 3 and 5, round 1 takes 1, and the sorted result is 0, 1, 3,
// 5.
QList<CalendarImportCandidate> CalendarImportStep::takenInTurn(const QList<CalendarImportCandidate>& pending,
                                                               qsizetype limit)
{
    // Besides saving work, this guarantees that the loop below ends: past this point there are
    // more candidates than the limit, so the rounds can fill it.
    if (pending.size() <= limit) {
        return pending;
    }
    // Each calendar's candidates (their places in `pending`), the calendars in the order of
    // their first candidates. Items without a calendar title are one calendar of their own.
    std::vector<std::vector<qsizetype>> calendars;
    QHash<QString, std::size_t> calendarOf;
    for (qsizetype index = 0; index < pending.size(); ++index) {
        const QString title = pending[index].calendarTitle.value_or(QString());
        auto found = calendarOf.constFind(title);
        if (found == calendarOf.cend()) {
            // The size is read before the new group is appended, so it is the index that group is
            // about to get.
            found = calendarOf.insert(title, calendars.size());
            calendars.emplace_back();
        }
        calendars[*found].push_back(index);
    }
    std::vector<qsizetype> taken;
    taken.reserve(static_cast<std::size_t>(limit));
    for (std::size_t round = 0; std::cmp_less(taken.size(), limit); ++round) {
        for (const std::vector<qsizetype>& calendar : calendars) {
            if (round < calendar.size() && std::cmp_less(taken.size(), limit)) {
                taken.push_back(calendar[round]);
            }
        }
    }
    // The places were collected round by round; sorting them restores the order of `pending`.
    std::sort(taken.begin(), taken.end());
    QList<CalendarImportCandidate> chosen;
    chosen.reserve(limit);
    for (const qsizetype index : taken) {
        chosen.append(pending[index]);
    }
    return chosen;
}

void CalendarImportStep::ignoreCandidate(const QString& sourceKey)
{
    markHandled(sourceKey, CalendarImportCandidateState::Ignored);
}

void CalendarImportStep::markHandled(const QString& sourceKey, CalendarImportCandidateState state)
{
    // The key is recorded and saved before the service is told, because the service signals the
    // change at once and listeners should find both places in agreement.
    memoryStore_.states.insert(sourceKey, state);
    memoryStore_.save();
    service_.setCandidateState(sourceKey, state);
}

QString CalendarImportStep::calendarPermissionGuidance(const AppCopy& copy) const
{
    return permissionGuidance(service_.authorizationState(), service_.reminderAuthorizationState(), copy);
}

QString CalendarImportStep::permissionGuidance(CalendarImportAuthorizationState eventState,
                                               CalendarImportAuthorizationState reminderState,
                                               const AppCopy& copy)
{
    // Only `eventState` chooses the text: NotDetermined gives the first one, and the other states
    // share the second.
    static_cast<void>(reminderState);
    if (eventState == CalendarImportAuthorizationState::NotDetermined) {
        return copy.pick("Fetch Tasks asks for calendar access once a local calendar or task list exists.",
                         "本机有日历或任务列表时，点击“获取任务”即可授权读取。");
    }
    return copy.pick("Reading calendar events is off. To allow it, click the Calendar pill.",
                     "读取日历事件已关闭。如需允许，请点击“日历”标签。");
}

QString CalendarImportStep::fetchFailedText(const AppCopy& copy)
{
    return copy.pick("Calendar fetch failed. Please try again.", "日历获取失败，请稍后重试。");
}

QString CalendarImportStep::privacySettingsOpenedText(CalendarPrivacyPane pane, const AppCopy& copy)
{
    return pane == CalendarPrivacyPane::Calendar
               ? copy.pick("Choose Allow to read your calendar events.", "选择“允许”即可读取日历事件。")
               : copy.pick("Choose Allow to read your to-dos.", "选择“允许”即可读取待办事项。");
}

void CalendarImportStep::openMissingCalendarPrivacySettingsIfNeeded(
    std::optional<CalendarPrivacyPane> preferredPane)
{
    const bool eventsGranted = service_.authorizationState() == CalendarImportAuthorizationState::Granted;
    const bool remindersGranted =
        service_.reminderAuthorizationState() == CalendarImportAuthorizationState::Granted;
    // The preferred pane wins only while its access is missing; otherwise the first missing kind
    // is opened, events before reminders. With Reminders preferred but already granted and events
    // Denied, the Calendar pane opens. With both granted nothing opens.
    if (preferredPane == CalendarPrivacyPane::Reminders && !remindersGranted) {
        openRemindersPrivacySettings();
    } else if (preferredPane == CalendarPrivacyPane::Calendar && !eventsGranted) {
        openCalendarPrivacySettings();
    } else if (!eventsGranted) {
        openCalendarPrivacySettings();
    } else if (!remindersGranted) {
        openRemindersPrivacySettings();
    }
}

void CalendarImportStep::openCalendarPrivacySettings()
{
    openPrivacySettings(CalendarPrivacyPane::Calendar);
}

void CalendarImportStep::openRemindersPrivacySettings()
{
    openPrivacySettings(CalendarPrivacyPane::Reminders);
}

void CalendarImportStep::openPrivacySettings(CalendarPrivacyPane pane)
{
    // A missing hook counts as not opened. The pane is tried before the feedback hook is tested,
    // so it can open even when no message can be shown.
    const bool opened = hooks_.openPrivacySettings && hooks_.openPrivacySettings(pane);
    if (!hooks_.showFeedback) {
        return;
    }
    const AppCopy copy = hooks_.copy ? hooks_.copy() : AppCopy{};
    // Say that something opened only when it did; otherwise tell the user what to do.
    const CalendarImportAuthorizationState state = pane == CalendarPrivacyPane::Calendar
                                                       ? service_.authorizationState()
                                                       : service_.reminderAuthorizationState();
    hooks_.showFeedback(opened ? privacySettingsOpenedText(pane, copy)
                               : permissionGuidance(state, service_.reminderAuthorizationState(), copy));
}

} // namespace vellomark
