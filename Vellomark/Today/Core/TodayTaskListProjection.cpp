/*
 * Picks tasks out of a list by status, source and age, working only from the arguments. The test
 * for an open task is shared with the Today ordering, so both agree on which tasks count as open.
 * Finished tasks are reduced to pairs of time and position, sorted, and returned as positions in
 * the input list.
 */
#include "Today/Core/TodayTaskListProjection.h"

#include <algorithm>
#include <vector>

namespace vellomark::TodayTaskListProjection {

namespace {

bool matches(const TodoTask& task, std::optional<TodoTaskSource> source)
{
    // No source means no filter, so every task matches.
    return !source || task.source == *source;
}

} // namespace

bool isActiveTask(const TodoTask& task, std::optional<TodoTaskSource> source)
{
    return task.isActive() && matches(task, source);
}

TodoTaskList activeTasks(const TodoTaskList& tasks, std::optional<TodoTaskSource> source)
{
    TodoTaskList result;
    for (const TodoTask& task : tasks) {
        if (isActiveTask(task, source)) {
            result.append(task);
        }
    }
    return result;
}

ActiveTaskCounts activeTaskCounts(const TodoTaskList& tasks, const QDateTime& now)
{
    ActiveTaskCounts counts;
    for (const TodoTask& task : tasks) {
        if (task.isActive()) {
            ++counts.active;
            // Strictly before: a task due exactly at `now` is not counted yet.
            counts.overdue += task.dueAt && *task.dueAt < now ? 1 : 0;
        }
    }
    return counts;
}

TodoTaskSelection recentCompletedTasks(const TodoTaskList& tasks, std::optional<TodoTaskSource> source,
                                       const QDateTime& now)
{
    // With `now` at noon on a Friday the cutoff is noon on Tuesday, and a task changed at that
    // very moment is still kept.
    const QDateTime cutoff = now.addSecs(-kRecentCompletedWindowSeconds);
    struct Keyed {
        qint64 updated;
        qsizetype index;
    };
    std::vector<Keyed> kept;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const TodoTask& task = tasks[i];
        // A task whose change time is invalid is left out, as it could be neither aged nor sorted.
        if (!task.isDeleted() && task.status == TodoTaskStatus::Done && task.updatedAt.isValid() &&
            task.updatedAt >= cutoff && matches(task, source)) {
            kept.push_back({task.updatedAt.toMSecsSinceEpoch(), i});
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Keyed& a, const Keyed& b) { return a.updated > b.updated; });
    QList<qsizetype> rows;
    rows.reserve(static_cast<qsizetype>(kept.size()));
    for (const Keyed& keyed : kept) {
        rows.append(keyed.index);
    }
    return {tasks, std::move(rows)};
}

} // namespace vellomark::TodayTaskListProjection
