#include "Core/TodoTask.h"

#include "Core/Clock.h"
#include "Core/JsonCoding.h"
#include "Core/RawEnum.h"

#include <cmath>

namespace vellomark {

namespace {

constexpr std::array<RawName<TodoTaskStatus>, 5> kStatusNames{{
    {TodoTaskStatus::Todo, "TODO"},
    {TodoTaskStatus::Doing, "DOING"},
    {TodoTaskStatus::Done, "DONE"},
    {TodoTaskStatus::Snoozed, "SNOOZED"},
    {TodoTaskStatus::Archived, "ARCHIVED"},
}};

constexpr std::array<RawName<TodoTaskPriority>, 3> kPriorityNames{{
    {TodoTaskPriority::High, "HIGH"},
    {TodoTaskPriority::Medium, "MEDIUM"},
    {TodoTaskPriority::Low, "LOW"},
}};

constexpr std::array<RawName<TodoTaskSource>, 4> kSourceNames{{
    {TodoTaskSource::Manual, "MANUAL"},
    {TodoTaskSource::LocalCalendar, "LOCAL_CALENDAR"},
    {TodoTaskSource::FriendReminder, "FRIEND_REMINDER"},
    {TodoTaskSource::CodeAgent, "CODE_AGENT"},
}};

// `at` plus a number of seconds, kept to the millisecond.
QDateTime addSeconds(const QDateTime& at, double seconds)
{
    return at.addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

} // namespace

QString toRaw(TodoTaskStatus status)
{
    return rawNameOf(kStatusNames, status);
}

QString toRaw(TodoTaskPriority priority)
{
    return rawNameOf(kPriorityNames, priority);
}

QString toRaw(TodoTaskSource source)
{
    return rawNameOf(kSourceNames, source);
}

std::optional<TodoTaskStatus> todoTaskStatusFromRaw(const QString& raw)
{
    return valueOfRawName(kStatusNames, raw);
}

std::optional<TodoTaskPriority> todoTaskPriorityFromRaw(const QString& raw)
{
    return valueOfRawName(kPriorityNames, raw);
}

std::optional<TodoTaskSource> todoTaskSourceFromRaw(const QString& raw)
{
    return valueOfRawName(kSourceNames, raw);
}

TodoTaskSource todoTaskSourceFromStoredValue(const std::optional<QString>& stored)
{
    if (!stored) {
        return TodoTaskSource::Manual;
    }
    if (*stored == QLatin1String("CALENDAR") || *stored == QLatin1String("REMINDER")) {
        return TodoTaskSource::LocalCalendar;
    }
    return todoTaskSourceFromRaw(*stored).value_or(TodoTaskSource::Manual);
}

TodoTaskDeadlineState TodoTask::deadlineState(const QDateTime& at, double dueSoonInterval) const
{
    if (isDeleted() || !isOpenStatus(status) || !dueAt) {
        return TodoTaskDeadlineState::None;
    }
    if (*dueAt < at) {
        return TodoTaskDeadlineState::Overdue;
    }
    if (*dueAt <= addSeconds(at, dueSoonInterval)) {
        return TodoTaskDeadlineState::DueSoon;
    }
    return TodoTaskDeadlineState::Scheduled;
}

TodoTaskDeadlineState TodoTask::displayDeadlineState(const QDateTime& at, double dueSoonInterval) const
{
    if (isDeleted() || !dueAt) {
        return TodoTaskDeadlineState::None;
    }
    if (*dueAt < at) {
        return TodoTaskDeadlineState::Overdue;
    }
    if (!isOpenStatus(status)) {
        return TodoTaskDeadlineState::Scheduled;
    }
    if (*dueAt <= addSeconds(at, dueSoonInterval)) {
        return TodoTaskDeadlineState::DueSoon;
    }
    return TodoTaskDeadlineState::Scheduled;
}

QJsonObject TodoTask::toJson() const
{
    const auto date = [](const std::optional<QDateTime>& value) -> std::optional<QString> {
        return value ? std::optional<QString>(iso8601Text(*value)) : std::nullopt;
    };
    QJsonObject object;
    object.insert(QLatin1String("id"), uuidText(id));
    json::insertOptional(object, "cloudID", cloudID);
    object.insert(QLatin1String("title"), title);
    json::insertOptional(object, "detail", detail);
    object.insert(QLatin1String("priority"), toRaw(priority));
    json::insertOptional(object, "dueAt", date(dueAt));
    json::insertOptional(object, "sourceQuote", sourceQuote);
    object.insert(QLatin1String("source"), toRaw(source));
    json::insertOptional(object, "sourceKey", sourceKey);
    object.insert(QLatin1String("status"), toRaw(status));
    object.insert(QLatin1String("createdAt"), iso8601Text(createdAt));
    object.insert(QLatin1String("updatedAt"), iso8601Text(updatedAt));
    json::insertOptional(object, "deletedAt", date(deletedAt));
    return object;
}

TodoTask TodoTask::fromJson(const QJsonObject& object)
{
    TodoTask task;
    task.id = json::requiredUuid(object, "id");
    task.cloudID = json::optionalString(object, "cloudID");
    task.title = json::requiredString(object, "title");
    task.detail = json::optionalString(object, "detail");
    task.priority = json::requiredEnum(object, "priority", todoTaskPriorityFromRaw);
    task.dueAt = json::optionalDate(object, "dueAt");
    task.sourceQuote = json::optionalString(object, "sourceQuote");
    task.source =
        json::optionalEnum(object, "source", todoTaskSourceFromRaw).value_or(TodoTaskSource::Manual);
    task.sourceKey = json::optionalString(object, "sourceKey");
    task.status = json::requiredEnum(object, "status", todoTaskStatusFromRaw);
    task.createdAt = json::requiredDate(object, "createdAt");
    task.updatedAt = json::requiredDate(object, "updatedAt");
    task.deletedAt = json::optionalDate(object, "deletedAt");
    return task;
}

QList<TodoTask> TodoTask::makePreviewTasks(const QDateTime& now)
{
    const auto sample = [&now](const char* title, std::optional<QString> detail, TodoTaskPriority priority,
                               qint64 dueInSeconds) {
        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = QString::fromUtf8(title);
        task.detail = std::move(detail);
        task.priority = priority;
        task.dueAt = now.addSecs(dueInSeconds);
        task.source = TodoTaskSource::Manual;
        task.status = TodoTaskStatus::Todo;
        task.createdAt = now;
        task.updatedAt = now;
        return task;
    };
    return {
        sample("Freeze MVP scope", QStringLiteral("Align the first Alpha scope before P0 implementation."),
               TodoTaskPriority::High, 3600),
        sample("Review privacy logging", QStringLiteral("Confirm OCR and task text stay out of logs."),
               TodoTaskPriority::High, 7200),
        sample("Prepare capture milestone", std::nullopt, TodoTaskPriority::Medium, 14400),
    };
}

const QList<TodoTask>& TodoTask::previewTasks()
{
    static const QList<TodoTask> tasks = makePreviewTasks(SystemClock::shared().now());
    return tasks;
}

} // namespace vellomark
