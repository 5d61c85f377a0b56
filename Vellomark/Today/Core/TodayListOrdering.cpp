/*
 * Turns tasks into small numeric keys, sorts the keys and answers with positions in the caller's
 * list. One pass filters the tasks and builds the keys; a comparator that asks about overdue tasks
 * before the sort mode then orders them. The Agent tab runs a second sort over the first one's
 * result and leans on its stability to keep that order inside ties. No state is held between
 * calls, and the time comes in as an argument, so one call judges its tasks against the same
 * instant.
 */
#include "Today/Core/TodayListOrdering.h"

#include "Today/Core/TodayTaskListProjection.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

namespace vellomark::TodayListOrdering {

namespace {

// Takes the place of a missing or invalid due time, so undated tasks sort after dated ones and tie
// with each other.
constexpr qint64 kDistantFuture = std::numeric_limits<qint64>::max();

qint64 dueKey(const TodoTask& task)
{
    return task.dueAt && task.dueAt->isValid() ? task.dueAt->toMSecsSinceEpoch() : kDistantFuture;
}

bool isOverdue(const TodoTask& task, const QDateTime& now)
{
    return task.displayDeadlineState(now, kDueSoonInterval) == TodoTaskDeadlineState::Overdue;
}

// What the comparators read of a task, computed once per task so each comparison is cheap.
// Kept small: a long list sorts thousands of them.
struct SortKey {
    qint64 due = kDistantFuture;
    qint64 created = 0;
    qsizetype index = 0;
    int rank = 0;
    bool overdue = false;
};

std::optional<bool> overdueOrder(const SortKey& lhs, const SortKey& rhs)
{
    if (lhs.overdue != rhs.overdue) {
        // Exactly one of the two is overdue here, so this flag alone says whether `lhs` goes
        // first.
        return lhs.overdue;
    }
    if (!lhs.overdue) {
        return std::nullopt;
    }
    // Two overdue tasks with the same due time give false both ways, not nullopt, so the sort mode
    // is not consulted: in Priority mode a task of rank 2 stays ahead of one of rank 0 if the list
    // had it first.
    return lhs.due < rhs.due;
}

// Must stay a strict weak ordering, as std::sort is undefined without one: keys that rank alike
// have to give false in both directions, so the comparisons use < and not <=.
bool before(const SortKey& lhs, const SortKey& rhs, DefaultTodaySortMode mode)
{
    if (const std::optional<bool> overdue = overdueOrder(lhs, rhs)) {
        return *overdue;
    }
    switch (mode) {
    case DefaultTodaySortMode::Priority:
        if (lhs.rank != rhs.rank) {
            return lhs.rank < rhs.rank;
        }
        return lhs.due < rhs.due;
    case DefaultTodaySortMode::Due:
        return lhs.due < rhs.due;
    case DefaultTodaySortMode::Created:
        break;
    }
    return lhs.created < rhs.created;
}

// The keys of the tasks that `keep` accepts, in input order.
template <typename Keep>
std::vector<SortKey> keysOf(const TodoTaskList& tasks, const QDateTime& now, Keep keep)
{
    std::vector<SortKey> keys;
    keys.reserve(static_cast<std::size_t>(tasks.size()));
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const TodoTask& task = tasks[i];
        if (keep(task)) {
            keys.push_back({.due = dueKey(task),
                            .created = task.createdAt.toMSecsSinceEpoch(),
                            .index = i,
                            .rank = priorityRank(task.priority),
                            .overdue = isOverdue(task, now)});
        }
    }
    return keys;
}

// The tasks that `keep` accepts, stably sorted in `mode`, read from `tasks`.
template <typename Keep>
TodoTaskSelection arrangedWhere(const TodoTaskList& tasks, DefaultTodaySortMode mode, const QDateTime& now,
                                Keep keep)
{
    // The index in each key is the position in `tasks`, not among the kept ones, so the rows below
    // can point straight into the full list.
    std::vector<SortKey> keys = keysOf(tasks, now, keep);
    // Tasks the mode ranks alike keep their list order: the same order a stable sort gives,
    // without its buffer as large as the keys.
    std::sort(keys.begin(), keys.end(), [mode](const SortKey& a, const SortKey& b) {
        if (before(a, b, mode)) {
            return true;
        }
        // The mode ranks the two alike, so the position decides. Indexes differ between any two
        // keys, which leaves no real ties: equal keys from positions 3 and 0 come out as 0, 3
        // however the sort moves them.
        return !before(b, a, mode) && a.index < b.index;
    });
    QList<qsizetype> rows;
    rows.reserve(static_cast<qsizetype>(keys.size()));
    for (const SortKey& key : keys) {
        rows.append(key.index);
    }
    return {tasks, std::move(rows)};
}

} // namespace

std::optional<bool> overdueOrder(const TodoTask& lhs, const TodoTask& rhs, const QDateTime& now)
{
    // The rule reads only `due` and `overdue`, so the other key fields can keep their defaults.
    return overdueOrder(SortKey{.due = dueKey(lhs), .overdue = isOverdue(lhs, now)},
                        SortKey{.due = dueKey(rhs), .overdue = isOverdue(rhs, now)});
}

TodoTaskList arranged(const TodoTaskList& tasks, DefaultTodaySortMode mode, const QDateTime& now)
{
    return arrangedWhere(tasks, mode, now, [](const TodoTask&) { return true; }).toList();
}

TodoTaskSelection activeTasks(TaskSourceTab tab, const TodoTaskList& storeTasks, DefaultTodaySortMode mode,
                              const QList<AgentRun>& activeRuns, const QDateTime& now)
{
    const std::optional<TodoTaskSource> source = sourceFilter(tab);
    TodoTaskSelection ordered = arrangedWhere(storeTasks, mode, now, [&source](const TodoTask& task) {
        return TodayTaskListProjection::isActiveTask(task, source);
    });
    if (tab != TaskSourceTab::Agent) {
        return ordered;
    }
    // A set, so several runs of one task count once and each task is looked up without walking the
    // runs.
    QSet<QUuid> running;
    for (const AgentRun& run : activeRuns) {
        running.insert(run.taskID);
    }
    struct AgentKey {
        bool running;
        qint64 created;
        qsizetype index;
    };
    std::vector<AgentKey> keys;
    keys.reserve(static_cast<std::size_t>(ordered.size()));
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        keys.push_back({running.contains(ordered[i].id), ordered[i].createdAt.toMSecsSinceEpoch(), i});
    }
    // Stability is what carries the mode's order through as the last tie-break. Tasks created at
    // 10 (idle), 20 (running) and 5 (idle) come out as 20, 5, 10.
    std::stable_sort(keys.begin(), keys.end(), [](const AgentKey& a, const AgentKey& b) {
        if (a.running != b.running) {
            return a.running;
        }
        return a.created < b.created;
    });
    QList<qsizetype> positions;
    positions.reserve(ordered.size());
    for (const AgentKey& key : keys) {
        positions.append(key.index);
    }
    // These positions count within `ordered`, not within the store's list, so they have to be
    // applied to that selection.
    return ordered.picked(positions);
}

} // namespace vellomark::TodayListOrdering
