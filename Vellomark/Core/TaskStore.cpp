/*
 * Holds the task list in memory and changes it by copying it, editing the copy and assigning it
 * back through one method, which publishes the list and then saves it. User actions go through a
 * shared helper that also reports changes to code-agent tasks. Agent runs are matched to tasks by
 * id and source key, and completed one at a time, in batches, or at start-up. Queries filter and
 * sort without touching the list, mostly by sorting small keys with positions rather than whole
 * tasks.
 */
#include "Core/TaskStore.h"

#include "Core/JsonCoding.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace vellomark {

namespace {

// An open task due at `cutOff` or before.
bool isExpired(const TodoTask& task, const QDateTime& cutOff)
{
    return !task.isDeleted() && isOpenStatus(task.status) && task.dueAt && *task.dueAt <= cutOff;
}

// Stable-sorts `tasks` by `key`, later first (a task comes before another only when its
// key is strictly later), and keeps at most `limit` of them.
TodoTaskList newestFirst(TodoTaskList tasks, const std::function<QDateTime(const TodoTask&)>& key,
                         qsizetype limit = std::numeric_limits<qsizetype>::max())
{
    struct Keyed {
        qint64 key;
        qsizetype index;
    };
    // Each key is computed once per task, not once per comparison, and the position leads back to
    // the task.
    std::vector<Keyed> order;
    order.reserve(static_cast<std::size_t>(tasks.size()));
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        order.push_back({key(tasks[i]).toMSecsSinceEpoch(), i});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    TodoTaskList result;
    // The limit is applied after sorting, so the tasks dropped are the ones with the earliest
    // keys.
    const auto count = std::min<qsizetype>(limit, static_cast<qsizetype>(order.size()));
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        result.append(tasks[order[static_cast<std::size_t>(i)].index]);
    }
    return result;
}

TodoTaskList filtered(const TodoTaskList& tasks, const std::function<bool(const TodoTask&)>& keep)
{
    TodoTaskList result;
    for (const TodoTask& task : tasks) {
        if (keep(task)) {
            result.append(task);
        }
    }
    return result;
}

// The Today order of active tasks at `now`, computed from per-task keys so each
// comparison is cheap.
struct TodayKey {
    bool overdue;
    bool dated;
    qint64 due; // the distant future when undated
    int rank;
    qint64 created;

    static TodayKey of(const TodoTask& task, const QDateTime& now)
    {
        return {
            task.deadlineState(now, kDueSoonInterval) == TodoTaskDeadlineState::Overdue,
            task.dueAt.has_value(),
            task.dueAt ? task.dueAt->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(),
            priorityRank(task.priority),
            task.createdAt.toMSecsSinceEpoch(),
        };
    }

    // Whether `a` orders before `b`; every tie gives false.
    static bool before(const TodayKey& a, const TodayKey& b)
    {
        if (a.overdue != b.overdue) {
            return a.overdue;
        }
        // Both are overdue here, so priority is ignored: a low-priority task due at 10 comes
        // before a high-priority one due at 20.
        if (a.overdue) {
            return a.due < b.due;
        }
        if (a.rank != b.rank) {
            return a.rank < b.rank;
        }
        if (a.dated != b.dated) {
            return a.dated;
        }
        // Two dated tasks are settled by due time alone; with equal due times neither is before
        // the other, and the caller keeps them in store order. Creation time decides only between
        // undated tasks of one rank.
        if (a.dated) {
            return a.due < b.due;
        }
        return a.created < b.created;
    }
};

} // namespace

TaskStore::TaskStore(TodoTaskList seed, std::shared_ptr<TaskStorePersistence> persistence,
                     AgentUserOverrideObserver agentUserOverrideObserver, Clock& clock, QObject* parent)
    : QObject(parent), persistence_(std::move(persistence)),
      agentUserOverrideObserver_(std::move(agentUserOverrideObserver)), clock_(clock)
{
    // Only a missing result falls back to the seed: if loading gives an empty list, the store
    // starts empty.
    std::optional<TodoTaskList> stored = persistence_ ? persistence_->load() : std::nullopt;
    tasks_ = stored ? std::move(*stored) : std::move(seed);
}

void TaskStore::setTasks(TodoTaskList tasks)
{
    // The member is replaced before the signal goes out, so a subscriber that queries the store
    // already sees the new list.
    tasks_ = std::move(tasks);
    emit tasksChanged(tasks_);
    if (persistence_) {
        // The current list, not the one assigned above: a subscriber that assigned again
        // while being told has already saved the newer list, and that must stay stored.
        persistence_->save(tasks_);
    }
}

std::optional<qsizetype> TaskStore::indexOfTask(const QUuid& id) const
{
    for (qsizetype i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i].id == id) {
            return i;
        }
    }
    return std::nullopt;
}

bool TaskStore::taskIsCodeAgent(const QUuid& id) const
{
    return std::any_of(tasks_.begin(), tasks_.end(), [&id](const TodoTask& task) {
        return task.id == id && task.source == TodoTaskSource::CodeAgent;
    });
}

void TaskStore::changeTask(const QUuid& id, std::optional<AgentRunUserOverride> userOverride,
                           const std::function<void(TodoTask&)>& change)
{
    // Decided before the change, because subscribers run during the assignment and could remove or
    // replace the task.
    const bool reports = userOverride.has_value() && taskIsCodeAgent(id);
    const std::optional<qsizetype> index = indexOfTask(id);
    if (!index) {
        return;
    }
    // The copy has the same order as `tasks_`, so the index found above fits it. The edit stays
    // unseen until the assignment.
    TodoTaskList updated = tasks_;
    change(updated[*index]);
    setTasks(std::move(updated));
    // Any task found is reported, even if it already had the requested status, since old and new
    // values are not compared.
    if (reports && agentUserOverrideObserver_) {
        agentUserOverrideObserver_(id, *userOverride);
    }
}

void TaskStore::complete(const QUuid& id)
{
    changeTask(id, AgentRunUserOverride::Completed, [this](TodoTask& task) {
        task.status = TodoTaskStatus::Done;
        task.updatedAt = clock_.now();
    });
}

void TaskStore::undoDone(const QUuid& id)
{
    changeTask(id, AgentRunUserOverride::Reopened, [this](TodoTask& task) {
        task.status = TodoTaskStatus::Todo;
        task.updatedAt = clock_.now();
    });
}

void TaskStore::snooze(const QUuid& id, int minutes)
{
    // With no override given, the observer is not told about a snooze.
    changeTask(id, std::nullopt, [this, minutes](TodoTask& task) {
        task.status = TodoTaskStatus::Snoozed;
        // The due time counts from now, not from the old due time: 30 minutes gives now plus 1800
        // seconds. The cast comes before the multiplication so that large values do not overflow
        // an int.
        task.dueAt = clock_.now().addSecs(static_cast<qint64>(minutes) * 60);
        task.updatedAt = clock_.now();
    });
}

void TaskStore::softDelete(const QUuid& id)
{
    changeTask(id, AgentRunUserOverride::Deleted, [this](TodoTask& task) {
        // One clock reading is used for both fields, so the deletion and change times are equal.
        // The status is left alone, which lets a restore bring the task back with it.
        const QDateTime now = clock_.now();
        task.deletedAt = now;
        task.updatedAt = now;
    });
}

void TaskStore::restoreDeleted(const QUuid& id)
{
    changeTask(id, AgentRunUserOverride::Reopened, [this](TodoTask& task) {
        task.deletedAt.reset();
        task.updatedAt = clock_.now();
        // Archived is the one status replaced on restore; a task deleted while Done comes back as
        // Done.
        if (task.status == TodoTaskStatus::Archived) {
            task.status = TodoTaskStatus::Todo;
        }
    });
}

void TaskStore::addConfirmedTasks(const QList<TaskCandidate>& candidates)
{
    TodoTaskList updated = tasks_;
    updated.reserve(updated.size() + candidates.size());
    for (const TaskCandidate& candidate : candidates) {
        TodoTask task;
        task.id = QUuid::createUuid();
        task.title = candidate.title;
        task.detail = candidate.description;
        task.priority = candidate.priority;
        task.dueAt = candidate.dueAt;
        task.sourceQuote = candidate.sourceQuote;
        task.source = TodoTaskSource::Manual;
        task.status = TodoTaskStatus::Todo;
        task.createdAt = clock_.now();
        task.updatedAt = clock_.now();
        updated.append(std::move(task));
    }
    // The new tasks are published and saved first. If an open task has expired, the next call
    // assigns again, so subscribers can be told twice.
    setTasks(std::move(updated));
    autoCompleteExpiredTasks(clock_.now());
}

bool TaskStore::hasImportedTask(TodoTaskSource source, const QString& sourceKey) const
{
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const TodoTask& task) {
        return task.source == source && task.sourceKey && *task.sourceKey == sourceKey;
    });
}

void TaskStore::addTasks(const TodoTaskList& tasks)
{
    if (tasks.isEmpty()) {
        return;
    }
    TodoTaskList updated = tasks_ + tasks;
    // Runs on the joined list, so tasks already in the store may be completed along with the new
    // ones. The result is not needed, as the list is assigned either way.
    completeExpired(updated, clock_.now());
    setTasks(std::move(updated));
}

void TaskStore::autoCompleteExpiredTasks(const QDateTime& now)
{
    // Most calls find nothing to complete: the list is copied only when something changes.
    const QDateTime cutOff = now.addSecs(-kAutoCompleteAfterSeconds);
    // This test and completeExpired() must use the same cut-off; if they differed, a list without
    // changes could be published and saved.
    if (std::none_of(tasks_.cbegin(), tasks_.cend(),
                     [&](const TodoTask& task) { return isExpired(task, cutOff); })) {
        return;
    }
    TodoTaskList updated = tasks_;
    completeExpired(updated, now);
    setTasks(std::move(updated));
}

bool TaskStore::completeExpired(TodoTaskList& tasks, const QDateTime& now)
{
    // With now at 100000 seconds the cut-off is 13600: a task due at 13600 is completed, one due
    // at 13601 is not yet.
    const QDateTime cutOff = now.addSecs(-kAutoCompleteAfterSeconds);
    bool any = false;
    for (TodoTask& task : tasks) {
        if (isExpired(task, cutOff)) {
            task.status = TodoTaskStatus::Done;
            // The change time is the moment of completion, not the due time, so the task sorts as
            // recently completed.
            task.updatedAt = now;
            any = true;
        }
    }
    return any;
}

TodoTaskList TaskStore::activeTasks(const QDateTime& now) const
{
    return activeTaskSelection(now).toList();
}

// Keys are built once for each active task and sorted with their positions. The sort is stable, so
// ties stay in store order.
TodoTaskSelection TaskStore::activeTaskSelection(const QDateTime& now) const
{
    struct Keyed {
        TodayKey key;
        qsizetype index;
    };
    std::vector<Keyed> order;
    for (qsizetype i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i].isActive()) {
            order.push_back({TodayKey::of(tasks_[i], now), i});
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Keyed& a, const Keyed& b) { return TodayKey::before(a.key, b.key); });
    QList<qsizetype> rows;
    rows.reserve(static_cast<qsizetype>(order.size()));
    for (const Keyed& keyed : order) {
        rows.append(keyed.index);
    }
    // The rows are positions in `tasks_` as it is now, so they have meaning only together with
    // this list.
    return {tasks_, std::move(rows)};
}

std::optional<TodoTask> TaskStore::firstActiveTask(const QDateTime& now) const
{
    // The earliest key wins; among equal keys the first in store order, as the stable sort
    // of activeTasks keeps them.
    std::optional<qsizetype> first;
    std::optional<TodayKey> firstKey;
    for (qsizetype i = 0; i < tasks_.size(); ++i) {
        if (!tasks_[i].isActive()) {
            continue;
        }
        const TodayKey key = TodayKey::of(tasks_[i], now);
        // Strictly before: a later task with an equal key does not replace the one found first.
        if (!firstKey || TodayKey::before(key, *firstKey)) {
            first = i;
            firstKey = key;
        }
    }
    return first ? std::optional<TodoTask>(tasks_[*first]) : std::nullopt;
}

TodoTaskList TaskStore::overdueTasks(const QDateTime& now) const
{
    // Filtering keeps the Today order, so no second sort is needed. hasOverdueTask() repeats this
    // due-date test, and the two must change together.
    return filtered(activeTasks(now),
                    [&now](const TodoTask& task) { return task.dueAt && *task.dueAt < now; });
}

bool TaskStore::hasOverdueTask(const QDateTime& now) const
{
    return std::any_of(tasks_.cbegin(), tasks_.cend(), [&now](const TodoTask& task) {
        return task.isActive() && task.dueAt && *task.dueAt < now;
    });
}

TodoTaskList TaskStore::completedTasks() const
{
    return newestFirst(filtered(tasks_,
                                [](const TodoTask& task) {
                                    return !task.isDeleted() && task.status == TodoTaskStatus::Done;
                                }),
                       [](const TodoTask& task) { return task.updatedAt; });
}

TodoTaskList TaskStore::deletedTasks() const
{
    // The key reads `deletedAt` without a check, relying on the filter to let through only tasks
    // that have it set.
    return newestFirst(filtered(tasks_, [](const TodoTask& task) { return task.isDeleted(); }),
                       [](const TodoTask& task) { return *task.deletedAt; });
}

TodoTaskList TaskStore::recentHistoryTasks() const
{
    // The deletion time wins where there is one: a task last changed at 10 and deleted at 20 sorts
    // at 20, ahead of one completed at 15.
    return newestFirst(
        filtered(
            tasks_,
            [](const TodoTask& task) { return task.isDeleted() || task.status == TodoTaskStatus::Done; }),
        [](const TodoTask& task) { return task.deletedAt.value_or(task.updatedAt); }, kRecentHistoryLimit);
}

CodeAgentTaskStartResult TaskStore::ensureCodeAgentTask(const AgentRun& run, const QString& title,
                                                        const std::optional<QString>& detail)
{
    const QString runKey = uuidText(run.id);
    for (const TodoTask& task : tasks_) {
        // Either match is enough here, and the first in list order is returned unchanged.
        // indexOfRunTask() is stricter and wants id, source and key together, so a task found here
        // by id alone is not completed when the run ends.
        const bool keyMatches = task.source == TodoTaskSource::CodeAgent && task.sourceKey == runKey;
        if (keyMatches || task.id == run.taskID) {
            return {task, false};
        }
    }
    TodoTask task;
    task.id = run.taskID;
    task.title = title;
    task.detail = detail;
    task.priority = TodoTaskPriority::Medium;
    task.source = TodoTaskSource::CodeAgent;
    task.sourceKey = runKey;
    task.status = TodoTaskStatus::Doing;
    // Both times come from the run's start, not from the clock, so a task added late still sorts
    // by when the run began.
    task.createdAt = run.startedAt;
    task.updatedAt = run.startedAt;
    TodoTaskList updated = tasks_;
    // Appends a copy, because the same task is also returned to the caller.
    updated.append(task);
    setTasks(std::move(updated));
    return {task, true};
}

std::optional<qsizetype> TaskStore::indexOfRunTask(const TodoTaskList& tasks, const AgentRun& run) const
{
    const QString runKey = uuidText(run.id);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const TodoTask& task = tasks[i];
        if (task.id == run.taskID && task.source == TodoTaskSource::CodeAgent && task.sourceKey == runKey) {
            return i;
        }
    }
    return std::nullopt;
}

namespace {

bool endedWithoutUserOverride(const AgentRun& run)
{
    return run.state == AgentRunState::Terminal && run.outcome.has_value() &&
           run.userOverride == AgentRunUserOverride::None;
}

} // namespace

CodeAgentTerminalApplication TaskStore::applyCodeAgentTerminal(const AgentRun& run)
{
    // A batch of one: an empty result means the run did not qualify or no matching Doing task was
    // found.
    return applyCodeAgentTerminals({run}).isEmpty() ? CodeAgentTerminalApplication::NotApplied
                                                    : CodeAgentTerminalApplication::Applied;
}

QSet<QUuid> TaskStore::applyCodeAgentTerminals(const QList<AgentRun>& runs)
{
    QSet<QUuid> applied;
    std::optional<TodoTaskList> updated;
    for (const AgentRun& run : runs) {
        if (!endedWithoutUserOverride(run)) {
            continue;
        }
        // Reads the working copy once there is one, so a second run for the same task sees it as
        // Done and is skipped.
        const TodoTaskList& current = updated ? *updated : tasks_;
        const std::optional<qsizetype> index = indexOfRunTask(current, run);
        if (!index || current[*index].isDeleted() || current[*index].status != TodoTaskStatus::Doing) {
            continue;
        }
        // The list is copied at the first task that changes; the index stays right because the
        // copy keeps the order.
        if (!updated) {
            updated = tasks_;
        }
        (*updated)[*index].status = TodoTaskStatus::Done;
        (*updated)[*index].updatedAt = run.endOrLastEvent();
        applied.insert(run.id);
    }
    if (updated) {
        setTasks(std::move(*updated));
    }
    return applied;
}

int TaskStore::reconcilePersistedCodeAgentTerminalRuns(const QList<AgentRun>& runs)
{
    TodoTaskList updated = tasks_;
    int count = 0;
    for (const AgentRun& run : runs) {
        if (!endedWithoutUserOverride(run)) {
            continue;
        }
        const std::optional<qsizetype> index = indexOfRunTask(updated, run);
        if (!index) {
            continue;
        }
        TodoTask& task = updated[*index];
        // Accepts any open status, where applyCodeAgentTerminals() insists on Doing, so a task
        // that was snoozed since can also be completed if that status counts as open.
        if (task.isDeleted() || !isOpenStatus(task.status)) {
            continue;
        }
        task.status = TodoTaskStatus::Done;
        // Never moves the change time back: a task changed at 50 whose run ended at 40 keeps 50.
        task.updatedAt = std::max(task.updatedAt, run.endOrLastEvent());
        ++count;
    }
    if (count > 0) {
        setTasks(std::move(updated));
    }
    return count;
}

} // namespace vellomark
