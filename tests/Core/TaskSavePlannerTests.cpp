#include "Core/TaskSavePlanner.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

using namespace vellomark;

namespace {

const QDateTime kBase = QDateTime(QDate(2026, 3, 1), QTime(8, 30), QTimeZone::utc());

TodoTask makeTask(int minute, const QString& title)
{
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.createdAt = kBase.addSecs(minute * 60);
    task.updatedAt = task.createdAt;
    return task;
}

// Rows as a fresh load of `tasks` gives them: row ids 100, 101, ... and each task's rank
// among the tasks of its instant.
StoredTaskRows storedRows(const TodoTaskList& tasks)
{
    StoredTaskRows rows;
    rows.tasks = tasks;
    QHash<qint64, qint64> ranks;
    for (int i = 0; i < tasks.size(); ++i) {
        rows.rowIds.append(100 + i);
        rows.listOrders.append(ranks[TaskSavePlanner::creationInstant(tasks[i])]++);
    }
    rows.index();
    return rows;
}

using Insertions = QVector<TaskSavePlan::Insertion>;

TEST(TaskSavePlannerTest, PlansTheRowsEachKindOfChangeTouches)
{
    const TodoTask a = makeTask(1, QStringLiteral("a"));
    const TodoTask b = makeTask(2, QStringLiteral("b"));
    const TodoTask c = makeTask(3, QStringLiteral("c"));
    TodoTask editedB = b;
    editedB.title = QStringLiteral("b, edited");
    TodoTask twinOfB = makeTask(2, QStringLiteral("made with b"));
    TodoTask movedInTime = a;
    movedInTime.createdAt = kBase.addDays(1);

    TodoTaskList many;
    for (int i = 0; i < 40; ++i) {
        many.append(makeTask(10 + i, QStringLiteral("many %1").arg(i)));
    }
    TodoTaskList manyReversed = many;
    std::reverse(manyReversed.begin(), manyReversed.end());

    struct Case {
        const char* name;
        TodoTaskList before;
        TodoTaskList after;
        QVector<int> deletions;
        Insertions insertions;
        bool regrouped;
    };
    const Case cases[] = {
        {"nothing changed", {a, b, c}, {a, b, c}, {}, {}, false},
        {"one task edited", {a, b, c}, {a, editedB, c}, {1}, {{1, 0}}, false},
        {"one task added at the end", {a, b}, {a, b, c}, {}, {{2, 0}}, false},
        {"one task added at the start", {b, c}, {a, b, c}, {}, {{0, 0}}, false},
        {"one task removed", {a, b, c}, {a, c}, {1}, {}, false},
        {"everything removed", {a, b, c}, {}, {0, 1, 2}, {}, false},
        {"a task moved", {a, b, c}, {c, a, b}, {0, 1, 2}, {{0, 0}, {1, 0}, {2, 0}}, false},
        // A task that changes its creation instant changes the ranks of its instant.
        {"creation instant edited", {a, b, c}, {movedInTime, b, c}, {0}, {{0, 0}}, true},
        // A task made at the instant of another changes that task's rank.
        {"twin added before", {a, b, c}, {a, twinOfB, b, c}, {1}, {{1, 0}, {2, 1}}, true},
        {"identifier repeated", {a, b}, {a, b, a}, {0}, {{0, 0}, {2, 1}}, true},
        // More than 64 tasks in the middle: every task kept its row all the same.
        {"large reorder", many, manyReversed, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredTaskRows stored = storedRows(c.before);
        const TaskSavePlan plan = TaskSavePlanner::plan(stored, c.after);
        EXPECT_EQ(plan.regrouped, c.regrouped);
        EXPECT_EQ(plan.deletions, c.deletions);
        EXPECT_EQ(plan.insertions, c.insertions);
        ASSERT_EQ(plan.keptFrom.size(), c.after.size());
        for (int i = 0; i < c.after.size(); ++i) {
            const bool inserted = std::any_of(plan.insertions.begin(), plan.insertions.end(),
                                              [&](const auto& insertion) { return insertion.position == i; });
            EXPECT_EQ(plan.keptFrom[i] < 0, inserted) << "position " << i;
            if (plan.keptFrom[i] >= 0) {
                EXPECT_EQ(c.before[plan.keptFrom[i]], c.after[i]) << "position " << i;
                EXPECT_FALSE(plan.deletions.contains(plan.keptFrom[i])) << "position " << i;
            }
        }
    }
}

// The rows of a file kept in memory: the plan carried out on them must always give what
// a whole rewrite would have stored.
class RowModel {
public:
    StoredTaskRows save(const StoredTaskRows& stored, const TodoTaskList& tasks)
    {
        const TaskSavePlan plan = TaskSavePlanner::plan(stored, tasks);
        for (const int position : plan.deletions) {
            EXPECT_EQ(rows_.erase(stored.rowIds[position]), 1u) << "a deleted row existed";
        }
        QVector<qint64> inserted;
        for (const TaskSavePlan::Insertion& insertion : plan.insertions) {
            rows_[++lastRowId_] = {tasks[insertion.position], insertion.listOrder};
            inserted.append(lastRowId_);
        }
        return TaskSavePlanner::apply(stored, tasks, plan, inserted);
    }

    // What a load reads: creation order, then stored rank, then row id.
    TodoTaskList load() const
    {
        std::vector<std::tuple<qint64, qint64, qint64, TodoTask>> sorted;
        for (const auto& [rowId, row] : rows_) {
            sorted.emplace_back(TaskSavePlanner::creationInstant(row.first), row.second, rowId, row.first);
        }
        std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) {
            return std::tie(std::get<0>(x), std::get<1>(x), std::get<2>(x)) <
                   std::tie(std::get<0>(y), std::get<1>(y), std::get<2>(y));
        });
        TodoTaskList tasks;
        for (const auto& row : sorted) {
            tasks.append(std::get<3>(row));
        }
        return tasks;
    }

private:
    std::map<qint64, std::pair<TodoTask, qint64>> rows_;
    qint64 lastRowId_ = 0;
};

TEST(TaskSavePlannerTest, AnySequenceOfSavesLeavesTheRowsOfTheLastList)
{
    std::mt19937 random(20260301);
    auto pick = [&](qsizetype size) { return qsizetype(random() % quint32(std::max<qsizetype>(size, 1))); };
    RowModel file;
    StoredTaskRows stored;
    TodoTaskList list;
    int made = 0;
    for (int step = 0; step < 500; ++step) {
        const int operation = int(random() % 8);
        if (list.isEmpty() || operation == 0) {
            list.append(makeTask(++made, QStringLiteral("new")));
        } else if (operation == 1) {
            list.insert(pick(list.size() + 1), makeTask(++made, QStringLiteral("inserted")));
        } else if (operation == 2) {
            list.removeAt(pick(list.size()));
        } else if (operation == 3) {
            list[pick(list.size())].title = QStringLiteral("edited at %1").arg(step);
        } else if (operation == 4) {
            list.move(pick(list.size()), pick(list.size()));
        } else if (operation == 5) {
            TodoTask twin = makeTask(++made, QStringLiteral("twin"));
            twin.createdAt = list[pick(list.size())].createdAt;
            list.insert(pick(list.size() + 1), twin);
        } else if (operation == 6 && step % 7 == 0) {
            list.insert(pick(list.size() + 1), list[pick(list.size())]);
        } else {
            list[pick(list.size())].createdAt = kBase.addSecs(-step);
        }
        stored = file.save(stored, list);
        TodoTaskList expected = list;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const TodoTask& x, const TodoTask& y) { return x.createdAt < y.createdAt; });
        ASSERT_EQ(file.load(), expected) << "after step " << step << ", operation " << operation;
        StoredTaskRows reindexed = stored;
        reindexed.index();
        ASSERT_EQ(stored.idCounts, reindexed.idCounts) << "after step " << step;
        ASSERT_EQ(stored.creationCounts, reindexed.creationCounts) << "after step " << step;
        ASSERT_EQ(stored.hasDuplicates, reindexed.hasDuplicates) << "after step " << step;
    }
}

} // namespace
