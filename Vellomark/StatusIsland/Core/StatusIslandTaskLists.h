#pragma once

#include "Core/AgentRun.h"
#include "Core/TodoTaskSelection.h"

#include <QDateTime>

namespace vellomark {

class AgentRunStore;
class TaskStore;

// The island's two task lists at one moment.
struct StatusIslandTaskLists {
    // Builds both lists from the stores' state at `now`.
    static StatusIslandTaskLists read(const TaskStore& taskStore, const AgentRunStore* agentRunStore,
                                      const QDateTime& now);
    // The same from the active tasks (in store order) and the running agent runs.
    static StatusIslandTaskLists make(const TodoTaskSelection& activeTasks,
                                      const QList<AgentRun>& activeRuns);

    // The active task of each running agent run, in run order; runs without one are skipped.
    TodoTaskSelection runningAgentTasks;
    // The running agent tasks first, then every other active task in store order.
    TodoTaskSelection orderedActiveTasks;

    // What the compact pill rotates through: the running agent tasks when there are any.
    const TodoTaskSelection& carouselTasks() const
    {
        return runningAgentTasks.isEmpty() ? orderedActiveTasks : runningAgentTasks;
    }
};

} // namespace vellomark
