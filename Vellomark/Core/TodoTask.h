#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace vellomark {

// Life-cycle state of a task, stored as "TODO", "DOING", "DONE", "SNOOZED", "ARCHIVED".
// TODO, DOING and SNOOZED are open; DONE and ARCHIVED are closed.
enum class TodoTaskStatus { Todo, Doing, Done, Snoozed, Archived };
inline constexpr std::array<TodoTaskStatus, 5> kAllTodoTaskStatuses{
    TodoTaskStatus::Todo, TodoTaskStatus::Doing, TodoTaskStatus::Done, TodoTaskStatus::Snoozed,
    TodoTaskStatus::Archived};

// Stored as "HIGH", "MEDIUM", "LOW"; the rank is the declaration index (HIGH first).
enum class TodoTaskPriority { High, Medium, Low };
inline constexpr std::array<TodoTaskPriority, 3> kAllTodoTaskPriorities{
    TodoTaskPriority::High, TodoTaskPriority::Medium, TodoTaskPriority::Low};

// Where a task came from, stored as "MANUAL", "LOCAL_CALENDAR", "FRIEND_REMINDER",
// "CODE_AGENT".
enum class TodoTaskSource { Manual, LocalCalendar, FriendReminder, CodeAgent };
inline constexpr std::array<TodoTaskSource, 4> kAllTodoTaskSources{
    TodoTaskSource::Manual, TodoTaskSource::LocalCalendar, TodoTaskSource::FriendReminder,
    TodoTaskSource::CodeAgent};

// The deadline class of a task at a reference time; computed, never stored.
enum class TodoTaskDeadlineState { None, Scheduled, DueSoon, Overdue };

QString toRaw(TodoTaskStatus status);
QString toRaw(TodoTaskPriority priority);
QString toRaw(TodoTaskSource source);
// Exact, case-sensitive match of a raw value; any other text gives nothing.
std::optional<TodoTaskStatus> todoTaskStatusFromRaw(const QString& raw);
std::optional<TodoTaskPriority> todoTaskPriorityFromRaw(const QString& raw);
std::optional<TodoTaskSource> todoTaskSourceFromRaw(const QString& raw);
// The tolerant reading of a source string kept by the local database: "CALENDAR" and
// "REMINDER" are read as LOCAL_CALENDAR, and a missing or unknown value as MANUAL.
TodoTaskSource todoTaskSourceFromStoredValue(const std::optional<QString>& stored);

constexpr bool isOpenStatus(TodoTaskStatus status)
{
    return status == TodoTaskStatus::Todo || status == TodoTaskStatus::Doing ||
           status == TodoTaskStatus::Snoozed;
}
constexpr int priorityRank(TodoTaskPriority priority)
{
    return static_cast<int>(priority);
}

// The longest title and notes a task is meant to have, in characters as the user sees them:
// the task editor counts against them, and text that becomes a task from outside is cut
// there.
inline constexpr qsizetype kTodoTaskTitleMaximum = 80;
inline constexpr qsizetype kTodoTaskDetailMaximum = 200;

// The interval, in seconds, within which a dated task counts as due soon. Every caller
// uses two hours.
inline constexpr double kDueSoonInterval = 7200.0;

// One task. A plain value; equality compares all thirteen fields, dates as exact
// instants.
struct TodoTask {
    QUuid id;
    std::optional<QString> cloudID;
    QString title;
    std::optional<QString> detail;
    TodoTaskPriority priority = TodoTaskPriority::Medium;
    std::optional<QDateTime> dueAt;
    std::optional<QString> sourceQuote;
    TodoTaskSource source = TodoTaskSource::Manual;
    std::optional<QString> sourceKey;
    TodoTaskStatus status = TodoTaskStatus::Todo;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Set means soft-deleted: kept in the list, shown only in the deleted and history lists.
    std::optional<QDateTime> deletedAt;

    bool operator==(const TodoTask&) const = default;

    bool isDeleted() const { return deletedAt.has_value(); }
    // Not soft-deleted and open.
    bool isActive() const { return !isDeleted() && isOpenStatus(status); }

    // The deadline class used for ordering and by the status island; closed and deleted
    // tasks have none.
    TodoTaskDeadlineState deadlineState(const QDateTime& at, double dueSoonInterval = kDueSoonInterval) const;
    // The deadline class shown beside a task; it also marks closed tasks (overdue when
    // their due time has passed, scheduled otherwise).
    TodoTaskDeadlineState displayDeadlineState(const QDateTime& at,
                                               double dueSoonInterval = kDueSoonInterval) const;

    // The JSON form: keys are the field names, enumerations their raw values, dates ISO
    // 8601 text in UTC with whole seconds; absent optionals are left out.
    QJsonObject toJson() const;
    // Strict reading of the JSON form; throws JsonDecodingError. A missing or null
    // "source" reads as MANUAL; every other enumeration text must match exactly.
    static TodoTask fromJson(const QJsonObject& object);

    // The three sample tasks a new installation starts with, built for `now`.
    static QList<TodoTask> makePreviewTasks(const QDateTime& now);
    // The sample tasks, built once on first use at the current time.
    static const QList<TodoTask>& previewTasks();
};

using TodoTaskList = QList<TodoTask>;

} // namespace vellomark
