/*
 * Compares the stored rows with a new task list and works out which rows to delete, insert or
 * keep, then derives the row state that follows. Planning first tries a cheap comparison from both
 * ends of the lists and falls back to one grouped by identifier when that gives up. The counts
 * built by indexing must be ready before planning. Applying a plan needs the same stored rows and
 * list it was made from, plus the new row ids, and its result is already indexed for the next
 * save.
 */
#include "Core/TaskSavePlanner.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace vellomark {

void StoredTaskRows::index()
{
    idCounts.clear();
    creationCounts.clear();
    idCounts.reserve(tasks.size());
    creationCounts.reserve(tasks.size());
    hasDuplicates = false;
    for (const TodoTask& task : std::as_const(tasks)) {
        // The increment stands first so that it runs for every task; with the operands swapped,
        // counting would stop at the first duplicate.
        hasDuplicates = ++idCounts[task.id] > 1 || hasDuplicates;
        ++creationCounts[TaskSavePlanner::creationInstant(task)];
    }
    indexed = true;
}

namespace TaskSavePlanner {

qint64 creationInstant(const TodoTask& task)
{
    // All tasks with an invalid date share instant 0, so they are ranked among themselves like
    // tasks created together.
    return task.createdAt.isValid() ? task.createdAt.toMSecsSinceEpoch() : 0;
}

namespace {

using Instant = qint64;

// The small plan, or nothing when the change is not a small one.
std::optional<TaskSavePlan> planInPlace(const StoredTaskRows& stored, const TodoTaskList& tasks)
{
    constexpr int kMaxMovedTasks = 64;
    if (stored.hasDuplicates) {
        return std::nullopt;
    }
    const TodoTaskList& old = stored.tasks;
    const qsizetype oldSize = old.size();
    const qsizetype newSize = tasks.size();
    qsizetype prefix = 0;
    // With stored A B C D and new A X C D, the prefix is 1 and the suffix 2, which leaves B to go
    // and X to enter.
    while (prefix < oldSize && prefix < newSize && old[prefix].id == tasks[prefix].id) {
        ++prefix;
    }
    qsizetype suffix = 0;
    // The bounds keep the suffix out of the prefix. Going from A to A A, the prefix takes the only
    // stored row, so the suffix stays 0 and that row is not matched twice.
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           old[oldSize - 1 - suffix].id == tasks[newSize - 1 - suffix].id) {
        ++suffix;
    }
    if ((oldSize - prefix - suffix) + (newSize - prefix - suffix) > kMaxMovedTasks) {
        return std::nullopt;
    }

    TaskSavePlan plan;
    plan.keptFrom.fill(-1, newSize);
    // A task that kept its place keeps its row, or has it rewritten with the same rank
    // when it changed (which must leave its creation instant, so its rank stays right).
    auto keepOrRewrite = [&](qsizetype oldPosition, qsizetype newPosition) {
        const TodoTask& before = old[oldPosition];
        const TodoTask& after = tasks[newPosition];
        if (before == after) {
            plan.keptFrom[newPosition] = int(oldPosition);
            return true;
        }
        // The stored position still goes into the deletions and `keptFrom` stays -1, so a changed
        // task is one deletion plus one insertion. When the creation date differs the caller drops
        // the whole plan, entries added here included.
        plan.deletions.append(int(oldPosition));
        plan.insertions.append({int(newPosition), stored.listOrders[oldPosition]});
        return before.createdAt == after.createdAt;
    };
    for (qsizetype i = 0; i < prefix; ++i) {
        if (!keepOrRewrite(i, i)) {
            return std::nullopt;
        }
    }
    for (qsizetype i = suffix; i >= 1; --i) {
        if (!keepOrRewrite(oldSize - i, newSize - i)) {
            return std::nullopt;
        }
    }

    // Tasks leaving or entering the middle must have no twin created at the same instant,
    // so no other task's rank changes, and entering tasks must bring no second copy of an
    // identifier.
    QSet<QUuid> leavingIDs;
    QSet<Instant> leavingInstants;
    for (qsizetype i = prefix; i < oldSize - suffix; ++i) {
        const Instant instant = creationInstant(old[i]);
        // A count of 1 means the task is alone at its instant. If one of two left, the other could
        // need rank 0 in place of 1, which this plan would not write.
        if (stored.creationCounts.value(instant) != 1) {
            return std::nullopt;
        }
        leavingIDs.insert(old[i].id);
        leavingInstants.insert(instant);
        plan.deletions.append(int(i));
    }
    QSet<QUuid> enteringIDs;
    QSet<Instant> enteringInstants;
    for (qsizetype i = prefix; i < newSize - suffix; ++i) {
        const TodoTask& task = tasks[i];
        const Instant instant = creationInstant(task);
        // An identifier that also leaves the middle may enter again: that is a task that moved,
        // and its old row is deleted before the new one is inserted.
        const bool idElsewhere = stored.idCounts.contains(task.id) && !leavingIDs.contains(task.id);
        const bool instantElsewhere =
            stored.creationCounts.contains(instant) && !leavingInstants.contains(instant);
        if (idElsewhere || instantElsewhere || enteringIDs.contains(task.id) ||
            enteringInstants.contains(instant)) {
            return std::nullopt;
        }
        enteringIDs.insert(task.id);
        enteringInstants.insert(instant);
        // The checks above leave this task alone at its instant, so its rank is 0.
        plan.insertions.append({int(i), 0});
    }
    // Entries were added for the prefix, the suffix and then the middle. Going from A B C to A C
    // with C edited gives deletions 2, 1, which must become 1, 2.
    std::sort(plan.deletions.begin(), plan.deletions.end());
    std::sort(plan.insertions.begin(), plan.insertions.end(),
              [](const auto& a, const auto& b) { return a.position < b.position; });
    return plan;
}

// Handles any pair of lists, duplicates included, by grouping positions per identifier. Each group
// is kept whole or replaced whole, so copies of one identifier never mix old and new rows.
TaskSavePlan planRegrouped(const StoredTaskRows& stored, const TodoTaskList& tasks)
{
    QHash<QUuid, QVector<int>> oldPositions;
    oldPositions.reserve(stored.tasks.size());
    for (int i = 0; i < stored.tasks.size(); ++i) {
        oldPositions[stored.tasks[i].id].append(i);
    }
    QVector<qint64> listOrders(tasks.size());
    QHash<Instant, qint64> ranks;
    QHash<QUuid, QVector<int>> newPositions;
    ranks.reserve(tasks.size());
    newPositions.reserve(tasks.size());
    for (int i = 0; i < tasks.size(); ++i) {
        // The value before the increment is the rank: tasks created at instants 5, 5, 9 get 0, 1,
        // 0.
        listOrders[i] = ranks[creationInstant(tasks[i])]++;
        newPositions[tasks[i].id].append(i);
    }

    TaskSavePlan plan;
    plan.regrouped = true;
    plan.keptFrom.fill(-1, tasks.size());
    for (auto it = oldPositions.cbegin(); it != oldPositions.cend(); ++it) {
        if (!newPositions.contains(it.key())) {
            plan.deletions.append(it.value());
        }
    }
    for (auto it = newPositions.cbegin(); it != newPositions.cend(); ++it) {
        const QVector<int>& now = it.value();
        const QVector<int> before = oldPositions.value(it.key());
        bool unchanged = before.size() == now.size();
        for (int j = 0; unchanged && j < now.size(); ++j) {
            // Ranks are compared as well, because an untouched task can change rank when another
            // task of its instant is added, removed or reordered.
            unchanged = stored.tasks[before[j]] == tasks[now[j]] &&
                        stored.listOrders[before[j]] == listOrders[now[j]];
        }
        if (unchanged) {
            for (int j = 0; j < now.size(); ++j) {
                plan.keptFrom[now[j]] = before[j];
            }
            continue;
        }
        // For a new identifier `before` is empty, so this adds nothing and only insertions follow.
        plan.deletions.append(before);
        for (const int position : now) {
            plan.insertions.append({position, listOrders[position]});
        }
    }
    // The groups come out of a hash in no fixed order, so sorting is what gives the plan its
    // ascending positions.
    std::sort(plan.deletions.begin(), plan.deletions.end());
    std::sort(plan.insertions.begin(), plan.insertions.end(),
              [](const auto& a, const auto& b) { return a.position < b.position; });
    return plan;
}

} // namespace

TaskSavePlan plan(const StoredTaskRows& stored, const TodoTaskList& tasks)
{
    Q_ASSERT(stored.indexed);
    if (auto inPlace = planInPlace(stored, tasks)) {
        return std::move(*inPlace);
    }
    return planRegrouped(stored, tasks);
}

StoredTaskRows apply(const StoredTaskRows& stored, const TodoTaskList& tasks, const TaskSavePlan& plan,
                     const QVector<qint64>& insertedRowIds)
{
    StoredTaskRows next;
    next.tasks = tasks;
    next.rowIds.resize(tasks.size());
    next.listOrders.resize(tasks.size());
    for (int i = 0; i < tasks.size(); ++i) {
        // Positions with -1 are filled by the insertions below; together the two loops cover every
        // position of the new list once.
        if (const int from = plan.keptFrom.value(i, -1); from >= 0) {
            next.rowIds[i] = stored.rowIds[from];
            next.listOrders[i] = stored.listOrders[from];
        }
    }
    for (int i = 0; i < plan.insertions.size(); ++i) {
        const TaskSavePlan::Insertion& insertion = plan.insertions[i];
        // Ids are matched by index: the first inserted row id belongs to the first insertion, and
        // so on.
        next.rowIds[insertion.position] = insertedRowIds.value(i);
        next.listOrders[insertion.position] = insertion.listOrder;
    }
    if (plan.regrouped) {
        next.index();
        return next;
    }
    // A small change keeps every identifier and instant unique: count the difference only.
    next.idCounts = stored.idCounts;
    next.creationCounts = stored.creationCounts;
    next.indexed = true;
    // Drops a key once its count reaches 0, because planning tests for keys with contains() and a
    // leftover zero would read as a task still there.
    auto adjust = [](auto& counts, const auto& key, int change) {
        if ((counts[key] += change) <= 0) {
            counts.remove(key);
        }
    };
    for (const int position : plan.deletions) {
        adjust(next.idCounts, stored.tasks[position].id, -1);
        adjust(next.creationCounts, creationInstant(stored.tasks[position]), -1);
    }
    for (const TaskSavePlan::Insertion& insertion : plan.insertions) {
        adjust(next.idCounts, tasks[insertion.position].id, 1);
        adjust(next.creationCounts, creationInstant(tasks[insertion.position]), 1);
    }
    return next;
}

} // namespace TaskSavePlanner

} // namespace vellomark
