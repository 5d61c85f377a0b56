#pragma once

#include "Core/TaskStorePersistence.h"
#include "Core/TodoTask.h"
#include "support/QtPrinters.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace vellomark::test {

// The reference time of the task tests.
inline QDateTime referenceTime()
{
    return QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
}

inline QDateTime at(qint64 secondsFromReference)
{
    return referenceTime().addSecs(secondsFromReference);
}

// A MEDIUM, undated, MANUAL TODO task created at the reference time, changed by `tweak`.
inline TodoTask makeTask(const QString& title, const std::function<void(TodoTask&)>& tweak = {})
{
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.createdAt = referenceTime();
    task.updatedAt = referenceTime();
    if (tweak) {
        tweak(task);
    }
    return task;
}

// The titles of a task list or selection, in order.
template <typename Tasks> QStringList titlesOf(const Tasks& tasks)
{
    QStringList titles;
    for (const TodoTask& task : tasks) {
        titles.append(task.title);
    }
    return titles;
}

// Keeps every saved list and answers load() with a list chosen by the test.
class RecordingPersistence final : public TaskStorePersistence {
public:
    explicit RecordingPersistence(std::optional<TodoTaskList> stored = std::nullopt)
        : stored_(std::move(stored))
    {
    }

    std::optional<TodoTaskList> load() override
    {
        ++loads;
        return stored_;
    }
    void save(const TodoTaskList& tasks) override
    {
        saves.push_back(tasks);
        if (onSave) {
            onSave(tasks);
        }
    }

    int loads = 0;
    std::vector<TodoTaskList> saves;
    std::function<void(const TodoTaskList&)> onSave;

private:
    std::optional<TodoTaskList> stored_;
};

} // namespace vellomark::test
