#pragma once

#include "Core/TodoTask.h"

#include <QHash>
#include <QVector>

namespace vellomark {

// The task rows of the local database as they are in the file: one TaskRecord row per
// task of the list last stored, in that list's order, with the row's id and the task's
// rank among the tasks created at the same instant.
struct StoredTaskRows {
    TodoTaskList tasks;
    QVector<qint64> rowIds;
    QVector<qint64> listOrders;

    // Worked out from `tasks` by index(). Only a save needs them: a read of the file leaves
    // them to the first save, with `indexed` false until then.
    QHash<QUuid, int> idCounts;
    QHash<qint64, int> creationCounts; // tasks per creation instant (milliseconds)
    bool hasDuplicates = false;
    bool indexed = true;

    void index();
};

// The rows a save changes. Deleting a row also deletes every source row of its task;
// every deletion comes before every insertion.
struct TaskSavePlan {
    struct Insertion {
        int position = 0;     // in the new list
        qint64 listOrder = 0; // the rank stored with the new row
        bool operator==(const Insertion&) const = default;
    };

    QVector<int> deletions;        // positions in the stored list, ascending
    QVector<Insertion> insertions; // ascending by position
    QVector<int> keptFrom;         // per new position: the stored position whose row it keeps, or -1
    bool regrouped = false;        // the general plan (see TaskSavePlanner::plan)

    bool operator==(const TaskSavePlan&) const = default;
};

// Works out which rows a save of a task list must change, so that a save writes only
// the tasks that changed while a load gives what a whole rewrite would have stored: the
// tasks in creation order, tasks of one instant in list order.
namespace TaskSavePlanner {

// The usual change - tasks edited in place, a few tasks added or removed in one place - is
// found by walking both lists from each end, without indexing the whole list. Any other
// change (more than 64 tasks in the middle, tasks created at the instant of another task,
// identifiers that occur twice) gives the regrouped plan: every identifier whose tasks
// differ from the stored ones, in content or in rank among the tasks of their instant,
// has all its rows replaced, and identifiers no longer in the list lose theirs.
TaskSavePlan plan(const StoredTaskRows& stored, const TodoTaskList& tasks);

// The rows once `plan` was carried out; `insertedRowIds` are the ids of the new rows in
// the order of `plan.insertions`.
StoredTaskRows apply(const StoredTaskRows& stored, const TodoTaskList& tasks, const TaskSavePlan& plan,
                     const QVector<qint64>& insertedRowIds);

// A task's creation instant as stored: milliseconds since 1970 UTC, 0 for an invalid date.
qint64 creationInstant(const TodoTask& task);

} // namespace TaskSavePlanner

} // namespace vellomark
