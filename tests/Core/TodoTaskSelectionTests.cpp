#include "Core/TodoTaskSelection.h"
#include "TaskFixtures.h"

#include <gtest/gtest.h>

using namespace vellomark;
using vellomark::test::makeTask;
using vellomark::test::titlesOf;

namespace {

TodoTaskList fourTasks()
{
    return {makeTask(QStringLiteral("a")), makeTask(QStringLiteral("b")), makeTask(QStringLiteral("c")),
            makeTask(QStringLiteral("d"))};
}

} // namespace

// A selection reads the tasks where the list keeps them: ordering, filtering, slicing and
// joining selections of one list never copy it (a copy would cost every task again).
TEST(TodoTaskSelection, WorksOnTheSharedListWithoutCopyingIt)
{
    const TodoTaskList list = fourTasks();
    TodoTaskSelection selection(list, {3, 1, 0});
    EXPECT_EQ(titlesOf(selection), (QStringList{"d", "b", "a"}));

    selection.removeIf([](const TodoTask& task) { return task.title == QLatin1String("b"); });
    EXPECT_EQ(titlesOf(selection), (QStringList{"d", "a"}));
    selection.append(TodoTaskSelection(list, {2}));
    EXPECT_EQ(titlesOf(selection), (QStringList{"d", "a", "c"}));
    EXPECT_EQ(titlesOf(selection.mid(1)), (QStringList{"a", "c"}));
    EXPECT_EQ(titlesOf(selection.mid(0, 1)), QStringList{"d"});
    EXPECT_EQ(titlesOf(selection.picked({2, 0})), (QStringList{"c", "d"}));
    EXPECT_EQ(selection.constFirst().title, QStringLiteral("d"));

    // Still one list: none of the above detached the selection's copy from it.
    EXPECT_FALSE(list.isDetached());
    EXPECT_EQ(selection.toList(), (TodoTaskList{list[3], list[0], list[2]}));
}

TEST(TodoTaskSelection, AWholeListAndJoinsAcrossLists)
{
    const TodoTaskList first = fourTasks();
    const TodoTaskSelection whole = first;
    EXPECT_EQ(titlesOf(whole), (QStringList{"a", "b", "c", "d"}));
    EXPECT_TRUE(TodoTaskSelection().isEmpty());

    // Another list's tasks are joined by value.
    const TodoTaskList second{makeTask(QStringLiteral("x"))};
    TodoTaskSelection joined(first, {1});
    joined.append(second);
    EXPECT_EQ(titlesOf(joined), (QStringList{"b", "x"}));
    TodoTaskSelection fromEmpty;
    fromEmpty.append(TodoTaskSelection(first, {0}));
    EXPECT_EQ(titlesOf(fromEmpty), QStringList{"a"});
}

TEST(TodoTaskSelection, EqualWhenTheSameTasksStandInTheSameOrder)
{
    const TodoTaskList list = fourTasks();
    EXPECT_EQ(TodoTaskSelection(list, {0, 2}), TodoTaskSelection(list, {0, 2}));
    EXPECT_EQ(TodoTaskSelection(list, {0, 2}), TodoTaskSelection(TodoTaskList{list[0], list[2]}));
    EXPECT_NE(TodoTaskSelection(list, {0, 2}), TodoTaskSelection(list, {2, 0}));
    EXPECT_NE(TodoTaskSelection(list, {0}), TodoTaskSelection(list, {0, 1}));
}
