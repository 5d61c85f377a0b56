#pragma once

#include "Core/TodoTask.h"
#include "support/TaskPrinters.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>

#include <functional>

namespace vellomark::test {

// The reference time of the Today tests: 2026-03-01 08:30 UTC.
inline QDateTime todayNow()
{
    return QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
}

inline QDateTime secondsFromNow(qint64 seconds)
{
    return todayNow().addSecs(seconds);
}

// A MEDIUM, undated, MANUAL TODO task created an hour before the reference time.
inline TodoTask todayTask(const QString& title, const std::function<void(TodoTask&)>& tweak = {})
{
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.createdAt = secondsFromNow(-3600);
    task.updatedAt = task.createdAt;
    if (tweak) {
        tweak(task);
    }
    return task;
}

// The titles of a task list or selection, in order.
template <typename Tasks> QStringList titles(const Tasks& tasks)
{
    QStringList result;
    for (const TodoTask& task : tasks) {
        result.append(task.title);
    }
    return result;
}

} // namespace vellomark::test
