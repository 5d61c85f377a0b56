#pragma once

#include "Core/TodoTask.h"

#include <QDateTime>

#include <optional>

namespace vellomark {

// Which tasks of the task store's list a Today tab shows. Both functions return fresh
// copies and never look at anything but their arguments.
namespace TodayTaskListProjection {

// How far back a finished task is still listed after the open ones: 72 hours.
inline constexpr qint64 kRecentCompletedWindowSeconds = 259200;

// The open tasks (TODO, DOING, SNOOZED; not soft-deleted) of `source`, or of every source
// when none is given, in their input order.
TodoTaskList activeTasks(const TodoTaskList& tasks, std::optional<TodoTaskSource> source);

// The DONE, not soft-deleted tasks of `source` (or of every source) changed at or after
// `now` minus 72 hours, latest change first; equal times keep their input order.
TodoTaskList recentCompletedTasks(const TodoTaskList& tasks, std::optional<TodoTaskSource> source,
                                  const QDateTime& now);

} // namespace TodayTaskListProjection

} // namespace vellomark
