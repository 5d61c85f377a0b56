#pragma once

#include "Core/AgentRun.h"
#include "Core/Clock.h"
#include "Core/TaskCandidate.h"
#include "Core/TaskStorePersistence.h"
#include "Core/TodoTask.h"
#include "Core/TodoTaskSelection.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

// The task that stands for an agent run, and whether this call created it.
struct CodeAgentTaskStartResult {
    TodoTask task;
    bool wasInserted = false;

    bool operator==(const CodeAgentTaskStartResult&) const = default;
};

enum class CodeAgentTerminalApplication {
    Applied,    // the run's task was completed
    NotApplied, // nothing changed
};

// The single owner of every task. It keeps the whole list in memory, publishes it, and
// saves the whole list through its persistence after every assignment (one save per
// assignment; subscribers see the new list first). Each operation assigns at most once,
// and an operation that changes nothing neither assigns nor saves.
//
// Queries return fresh, sorted copies. Everything runs on the GUI thread.
class TaskStore : public QObject {
    Q_OBJECT

public:
    // Told, after the list was saved, when the user completes, reopens, restores or
    // deletes a code-agent task; the start-up forwards it to the agent run store.
    using AgentUserOverrideObserver =
        std::function<void(const QUuid& taskID, AgentRunUserOverride userOverride)>;

    // The list is what `persistence` loads, or `seed` when there is no persistence or it
    // has no stored list. Nothing is saved here.
    explicit TaskStore(TodoTaskList seed, std::shared_ptr<TaskStorePersistence> persistence = nullptr,
                       AgentUserOverrideObserver agentUserOverrideObserver = {},
                       Clock& clock = SystemClock::shared(), QObject* parent = nullptr);

    // Every task, soft-deleted ones included, in insertion order.
    const TodoTaskList& tasks() const { return tasks_; }
    // Replaces the list, publishes it and saves it whole.
    void setTasks(TodoTaskList tasks);

    // Status changes by id; an unknown id changes nothing.
    void complete(const QUuid& id);
    void undoDone(const QUuid& id);
    void snooze(const QUuid& id, int minutes);
    void softDelete(const QUuid& id);
    void restoreDeleted(const QUuid& id);

    // Appends one new MANUAL TODO task per candidate (saving once, also for an empty
    // list), then completes whatever has long expired.
    void addConfirmedTasks(const QList<TaskCandidate>& candidates);
    // Appends `tasks` as they are and completes whatever has long expired, in one
    // assignment (one save); an empty list changes nothing.
    void addTasks(const TodoTaskList& tasks);
    // Whether any task, soft-deleted ones included, has that source and exactly that key.
    bool hasImportedTask(TodoTaskSource source, const QString& sourceKey) const;
    // Completes the open tasks due at least 24 hours before `now`.
    void autoCompleteExpiredTasks(const QDateTime& now);

    // The active tasks in Today order: overdue first (by due time alone), then by
    // priority, then dated before undated (earlier due first), then by creation time.
    TodoTaskList activeTasks(const QDateTime& now) const;
    // The same, read from the store's list without copying a task.
    TodoTaskSelection activeTaskSelection(const QDateTime& now) const;
    // The first of `activeTasks(now)`, found without copying the list.
    std::optional<TodoTask> firstActiveTask(const QDateTime& now) const;
    // The active tasks due strictly before `now`, in Today order.
    TodoTaskList overdueTasks(const QDateTime& now) const;
    // Whether `overdueTasks(now)` has any task, found without copying the list.
    bool hasOverdueTask(const QDateTime& now) const;
    // Not deleted and DONE, latest change first.
    TodoTaskList completedTasks() const;
    // Soft-deleted tasks, latest deletion first.
    TodoTaskList deletedTasks() const;
    // Deleted or DONE tasks, latest deletion or change first, at most 100.
    TodoTaskList recentHistoryTasks() const;

    // Finds the task that stands for `run` (by source key or by id, deleted ones too) or
    // appends a new DOING task for it.
    CodeAgentTaskStartResult ensureCodeAgentTask(const AgentRun& run, const QString& title,
                                                 const std::optional<QString>& detail);
    // Completes the DOING task of a run that has just ended without a user override.
    CodeAgentTerminalApplication applyCodeAgentTerminal(const AgentRun& run);
    // The same for many runs that ended together, in one change of the list (none when no
    // task changes); returns the ids of the runs whose task was completed.
    QSet<QUuid> applyCodeAgentTerminals(const QList<AgentRun>& runs);
    // At start-up: completes the open tasks of runs that ended earlier; returns how many.
    int reconcilePersistedCodeAgentTerminalRuns(const QList<AgentRun>& runs);

    static constexpr qsizetype kRecentHistoryLimit = 100;
    static constexpr qint64 kAutoCompleteAfterSeconds = 86400;

signals:
    void tasksChanged(const vellomark::TodoTaskList& tasks);

private:
    // Completes the open tasks of `tasks` due at least 24 hours before `now`; false when
    // there was none.
    static bool completeExpired(TodoTaskList& tasks, const QDateTime& now);
    std::optional<qsizetype> indexOfTask(const QUuid& id) const;
    bool taskIsCodeAgent(const QUuid& id) const;
    // Changes the first task with `id` (one assignment) and then, for a code-agent task,
    // reports `userOverride` to the observer.
    void changeTask(const QUuid& id, std::optional<AgentRunUserOverride> userOverride,
                    const std::function<void(TodoTask&)>& change);
    // The index of the task matched to a run by id, source and source key.
    std::optional<qsizetype> indexOfRunTask(const TodoTaskList& tasks, const AgentRun& run) const;

    TodoTaskList tasks_;
    std::shared_ptr<TaskStorePersistence> persistence_;
    AgentUserOverrideObserver agentUserOverrideObserver_;
    Clock& clock_;
};

} // namespace vellomark

Q_DECLARE_METATYPE(vellomark::TodoTaskList)
