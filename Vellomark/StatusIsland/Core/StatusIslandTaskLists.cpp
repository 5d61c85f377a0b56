/*
 * Splits the active tasks by whether an agent run works on them. read() takes both stores' state
 * and passes it to make(), which collects positions in the active selection and turns them into
 * tasks at the end through picked().
 */
#include "StatusIsland/Core/StatusIslandTaskLists.h"

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/TaskStore.h"

#include <QHash>
#include <QSet>

namespace vellomark {

StatusIslandTaskLists StatusIslandTaskLists::read(const TaskStore& taskStore,
                                                  const AgentRunStore* agentRunStore, const QDateTime& now)
{
    // Without an agent store there are no runs, so the ordered list is the plain store order.
    return make(taskStore.activeTaskSelection(now),
                agentRunStore ? agentRunStore->activeRuns() : QList<AgentRun>());
}

StatusIslandTaskLists StatusIslandTaskLists::make(const TodoTaskSelection& activeTasks,
                                                  const QList<AgentRun>& activeRuns)
{
    StatusIslandTaskLists lists;
    if (activeRuns.isEmpty()) {
        // Shares the list; no index of every active task is needed to find no run's task.
        lists.orderedActiveTasks = activeTasks;
        return lists;
    }
    QHash<QUuid, qsizetype> indexByID;
    for (qsizetype i = 0; i < activeTasks.size(); ++i) {
        indexByID.insert(activeTasks[i].id, i);
    }
    QSet<QUuid> listed;
    QList<qsizetype> running;
    for (const AgentRun& run : activeRuns) {
        const auto found = indexByID.constFind(run.taskID);
        // Skips runs whose task is not active and further runs on a task already listed. With A,
        // B, C active, runs on B, X, B leave just position 1.
        if (found == indexByID.constEnd() || listed.contains(run.taskID)) {
            continue;
        }
        listed.insert(run.taskID);
        running.append(*found);
    }
    if (listed.isEmpty()) {
        // Shares the list rather than copying every active task.
        lists.orderedActiveTasks = activeTasks;
        return lists;
    }
    // Running positions go first and the loop adds the rest: with A, B, C active and B running, 1,
    // 0, 2 gives B, A, C.
    QList<qsizetype> ordered = running;
    for (qsizetype i = 0; i < activeTasks.size(); ++i) {
        if (!listed.contains(activeTasks[i].id)) {
            ordered.append(i);
        }
    }
    lists.runningAgentTasks = activeTasks.picked(running);
    lists.orderedActiveTasks = activeTasks.picked(ordered);
    return lists;
}

} // namespace vellomark
