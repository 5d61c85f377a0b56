#pragma once

#include "Core/TodoTask.h"
#include "Core/TodoTaskSelection.h"

#include <QDateTime>

#include <optional>

namespace vellomark {

// Which tasks of the task store's list a Today tab shows. Both functions return fresh
// copies and never look at anything but their arguments.
namespace TodayTaskListProjection {

// How far back a finished task is still listed after the open ones: 72 hours.
inline constexpr qint64 kRecentCompletedWindowSeconds = 259200;

// Whether `task` is open (TODO, DOING, SNOOZED; not soft-deleted) and of `source`, or of
// any source when none is given.
bool isActiveTask(const TodoTask& task, std::optional<TodoTaskSource> source);

// The open tasks of `source`, or of every source when none is given, in their input order.
TodoTaskList activeTasks(const TodoTaskList& tasks, std::optional<TodoTaskSource> source);

// How many tasks are open, and how many of those were due strictly before `now`: the
// counts of the task store's active and overdue lists, without building either.
struct ActiveTaskCounts {
    qsizetype active = 0;
    qsizetype overdue = 0;
};
ActiveTaskCounts activeTaskCounts(const TodoTaskList& tasks, const QDateTime& now);

// The DONE, not soft-deleted tasks of `source` (or of every source) changed at or after
// `now` minus 72 hours, latest change first; equal times keep their input order. The
// result reads the tasks from `tasks` without copying them.
TodoTaskSelection recentCompletedTasks(const TodoTaskList& tasks, std::optional<TodoTaskSource> source,
                                       const QDateTime& now);

} // namespace TodayTaskListProjection

} // namespace vellomark
