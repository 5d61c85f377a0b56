#pragma once

#include "Core/AgentRun.h"
#include "Core/AppSettings.h"
#include "Core/TodoTask.h"
#include "Core/TodoTaskSelection.h"
#include "Today/Core/TaskSourceTab.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace vellomark {

// The order of the Today list: how a tab's open tasks are sorted in each sort mode, with
// overdue tasks first, and the Agent tab's own order. Pure functions of their arguments;
// the Today list calls them on every redraw with its current date.
namespace TodayListOrdering {

// The rule all sort modes ask first: a task is overdue when its displayed deadline state at
// `now` is overdue (due strictly before `now`). True when only `lhs` is overdue, false when
// only `rhs` is, nothing when neither is; when both are, whether `lhs` is due earlier.
std::optional<bool> overdueOrder(const TodoTask& lhs, const TodoTask& rhs, const QDateTime& now);

// `tasks` stably sorted in `mode`: overdue tasks first by earlier due time, then
//   priority: higher priority first, then earlier due time (undated last);
//   due: earlier due time (undated last);
//   created: earlier creation first.
// Ties keep the input order.
TodoTaskList arranged(const TodoTaskList& tasks, DefaultTodaySortMode mode, const QDateTime& now);

// The ordered open tasks of `tab` from the store's list `storeTasks`. On the Agent tab the
// tasks of the runs in `activeRuns` stand first, and each group by creation time, oldest
// first; the mode only breaks the remaining ties there.
// The result reads the tasks from `storeTasks` without copying them.
TodoTaskSelection activeTasks(TaskSourceTab tab, const TodoTaskList& storeTasks, DefaultTodaySortMode mode,
                              const QList<AgentRun>& activeRuns, const QDateTime& now);

} // namespace TodayListOrdering

} // namespace vellomark
