/*
 * Tests how TaskStore loads, changes, lists and saves tasks, and how it follows code-agent runs.
 * Tests of changes feed a list in through a recording persistence, act on the store under a fake
 * clock, then compare three things: the store's list, the recorded saves and the reports made to
 * the observer. Tests of pure queries build a store directly from a seed with no persistence.
 * Times are written as second offsets from one reference time, so at(600) is ten minutes after it.
 * Save counts are part of what is checked, because they show which calls write once, twice or not
 * at all.
 */
#include "Core/JsonCoding.h"
#include "Core/TaskStore.h"
#include "TaskFixtures.h"
#include "support/FakeClock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vellomark;
using test::at;
using test::makeTask;
using test::referenceTime;
using test::titlesOf;

namespace {

// One call to the store's observer. The save count is taken at the moment of the call, so a test
// can tell afterwards whether the report came before or after the save belonging to the same
// action.
struct Report {
    QUuid taskID;
    AgentRunUserOverride userOverride;
    qsizetype savesBefore;
};

// Googletest builds a new fixture for each test, so saves and reports start empty every time. A
// test that calls storeWith repeatedly has to clear the reports itself.
class TaskStoreTest : public ::testing::Test {
protected:
    TaskStoreTest() : clock(referenceTime()) {}

    // A store over `tasks` (loaded through the recording persistence) that records
    // observer reports together with the number of saves made before each.
    TaskStore& storeWith(TodoTaskList tasks)
    {
        // Has to be set before the store is used, because the observer below reads the member
        // persistence when it is called, not a copy taken here. A second call swaps in a new
        // recorder, so save counts start again from zero.
        persistence = std::make_shared<test::RecordingPersistence>(std::move(tasks));
        // The seed is empty, so whatever tasks the store shows at first must have come from
        // loading the persistence.
        store = std::make_unique<TaskStore>(
            TodoTaskList{}, persistence,
            [this](const QUuid& id, AgentRunUserOverride userOverride) {
                reports.push_back({id, userOverride, qsizetype(persistence->saves.size())});
            },
            clock);
        // The reference is good until the next storeWith call, which destroys this store and makes
        // another.
        return *store;
    }

    // Returns the first match, so titles must be unique within a test that uses it. Callers look
    // the task up again after each change instead of holding on to the reference.
    const TodoTask& taskNamed(const QString& title) const
    {
        for (const TodoTask& task : store->tasks()) {
            if (task.title == title) {
                return task;
            }
        }
        // There is no task to refer to here, and googletest turns the escaping exception into a
        // failure of the running test.
        throw std::runtime_error("no such task");
    }

    // Members are destroyed in reverse order, so the clock outlives the store. The store keeps
    // consulting this same clock: a setNow made after construction shows up in the times it
    // writes.
    test::FakeClock clock;
    std::shared_ptr<test::RecordingPersistence> persistence;
    std::unique_ptr<TaskStore> store;
    std::vector<Report> reports;
};

// Builds a run that started ten minutes before the reference time and has not ended. The tweak is
// applied last, so it can override any of these values, for example to give two runs the same task
// id.
AgentRun makeRun(const std::function<void(AgentRun&)>& tweak = {})
{
    AgentRun run;
    run.id = QUuid::createUuid();
    run.taskID = QUuid::createUuid();
    run.provider = AgentProvider::Codex;
    run.sessionIdentityHash = QString(64, QLatin1Char('a'));
    run.startedAt = at(-600);
    run.lastEventAt = at(-600);
    // An empty std::function tests as false, and calling it would throw.
    if (tweak) {
        tweak(run);
    }
    return run;
}

// Sets state, outcome and both times together, since a run counts as properly ended only with an
// outcome. Tests that need a half-filled run call this first and then reset one field.
void endRun(AgentRun& run, const QDateTime& end)
{
    run.state = AgentRunState::Terminal;
    run.outcome = AgentRunOutcome::Completed;
    run.endedAt = end;
    run.lastEventAt = end;
}

// The task that `ensureCodeAgentTask` would create for `run`.
TodoTask agentTaskFor(const AgentRun& run, TodoTaskStatus status = TodoTaskStatus::Doing)
{
    return makeTask("Agent turn", [&](TodoTask& t) {
        t.id = run.taskID;
        t.source = TodoTaskSource::CodeAgent;
        // The key is the text of the run's id, while the task's own id comes from run.taskID. A
        // task is tied to its run by both, and the tests break one link at a time.
        t.sourceKey = uuidText(run.id);
        t.status = status;
        // Matches what the store writes for a new agent task: the start of the run, ten minutes
        // before the reference time, not the clock's present.
        t.createdAt = run.startedAt;
        t.updatedAt = run.startedAt;
    });
}

TaskCandidate candidate(const QString& title, std::optional<QDateTime> dueAt = std::nullopt)
{
    TaskCandidate c;
    c.title = title;
    c.description = QStringLiteral("details");
    // Differs from the medium priority that makeTask tasks have in these tests, so a value that
    // was not carried over from the candidate would show.
    c.priority = TodoTaskPriority::High;
    c.dueAt = dueAt;
    c.estimatedMinutes = 25;
    c.sourceQuote = QStringLiteral("quote");
    c.confidence = 0.9;
    c.tags = {QStringLiteral("ocr")};
    return c;
}

} // namespace

TEST_F(TaskStoreTest, StartsFromTheStoredListOrElseTheSeedWithoutSaving)
{
    const TodoTaskList seed{makeTask("seed")};
    const struct {
        const char* name;
        bool hasPersistence;
        // An absent value and an empty list mean different things. With nothing stored the seed is
        // used, but a stored empty list wins over the seed and the store starts empty.
        std::optional<TodoTaskList> stored;
        QStringList expected;
    } cases[] = {
        {"no persistence", false, std::nullopt, {"seed"}},
        {"nothing stored", true, std::nullopt, {"seed"}},
        {"stored empty list", true, TodoTaskList{}, {}},
        {"stored list", true, TodoTaskList{makeTask("stored")}, {"stored"}},
    };
    for (const auto& c : cases) {
        auto stored = std::make_shared<test::RecordingPersistence>(c.stored);
        // The recorder is created even for the row without persistence, so that the load count of
        // zero can be checked there too.
        TaskStore created(seed, c.hasPersistence ? stored : nullptr, {}, clock);
        EXPECT_EQ(titlesOf(created.tasks()), c.expected) << c.name;
        EXPECT_EQ(stored->loads, c.hasPersistence ? 1 : 0) << c.name;
        EXPECT_TRUE(stored->saves.empty()) << c.name;
    }
}

TEST_F(TaskStoreTest, EveryAssignmentIsPublishedFirstAndThenSavedWhole)
{
    TaskStore& s = storeWith({makeTask("a")});
    QSignalSpy published(&s, &TaskStore::tasksChanged);
    std::vector<std::size_t> savesSeenBySubscriber;
    // Runs inside the emission and notes how many saves exist at that point. Seeing 0 here and 1
    // after setTasks returns proves that publishing comes before saving.
    QObject::connect(&s, &TaskStore::tasksChanged, [&](const TodoTaskList&) {
        savesSeenBySubscriber.push_back(persistence->saves.size());
    });
    s.setTasks({makeTask("b"), makeTask("c")});
    ASSERT_EQ(published.count(), 1);
    // The braces make a list with one element of value 0, not a vector of length zero, so this
    // also checks that the subscriber ran exactly once.
    EXPECT_EQ(savesSeenBySubscriber, std::vector<std::size_t>{0});
    ASSERT_EQ(persistence->saves.size(), 1u);
    EXPECT_EQ(titlesOf(persistence->saves[0]), (QStringList{"b", "c"}));
}

// Covers re-entry. Publishing "first" makes the subscriber assign "newest" before the outer call
// has saved. When the outer call resumes it must not write "first" over the newer list, or the
// next start would load stale tasks. How many saves happen is left open; what counts is the last
// one.
TEST_F(TaskStoreTest, ASubscriberThatAssignsAgainLeavesTheNewestListStored)
{
    TaskStore& s = storeWith({});
    bool reassigned = false;
    QObject::connect(&s, &TaskStore::tasksChanged, [&](const TodoTaskList&) {
        // Without this flag the inner assignment would trigger the subscriber again and recurse
        // without end.
        if (!reassigned) {
            reassigned = true;
            s.setTasks({makeTask("newest")});
        }
    });
    s.setTasks({makeTask("first")});
    EXPECT_EQ(titlesOf(s.tasks()), QStringList{"newest"});
    ASSERT_FALSE(persistence->saves.empty());
    EXPECT_EQ(titlesOf(persistence->saves.back()), QStringList{"newest"});
}

TEST_F(TaskStoreTest, StatusChangesSetTheirFieldsAndSaveOnce)
{
    const TodoTask archived = makeTask("archived", [](TodoTask& t) {
        t.status = TodoTaskStatus::Archived;
        t.deletedAt = at(-100);
    });
    const TodoTask doneDeleted = makeTask("done deleted", [](TodoTask& t) {
        t.status = TodoTaskStatus::Done;
        t.deletedAt = at(-100);
    });
    const TodoTask open = makeTask("open", [](TodoTask& t) { t.status = TodoTaskStatus::Doing; });
    TaskStore& s = storeWith({archived, doneDeleted, open});
    // Moved after loading, so a time of at(60) can only come from the action itself and not from
    // the fixture's values.
    clock.setNow(at(60));

    s.complete(open.id);
    EXPECT_EQ(taskNamed("open").status, TodoTaskStatus::Done);
    EXPECT_EQ(taskNamed("open").updatedAt, at(60));

    s.undoDone(open.id);
    EXPECT_EQ(taskNamed("open").status, TodoTaskStatus::Todo);

    s.softDelete(open.id);
    EXPECT_EQ(taskNamed("open").deletedAt, at(60));
    EXPECT_EQ(taskNamed("open").updatedAt, at(60));

    // A second move separates the restore time from the earlier delete time of at(60).
    clock.setNow(at(120));
    s.restoreDeleted(archived.id);
    s.restoreDeleted(doneDeleted.id);
    EXPECT_EQ(taskNamed("archived").status, TodoTaskStatus::Todo);
    EXPECT_EQ(taskNamed("archived").deletedAt, std::nullopt);
    EXPECT_EQ(taskNamed("archived").updatedAt, at(120));
    EXPECT_EQ(taskNamed("done deleted").status, TodoTaskStatus::Done);
    EXPECT_EQ(taskNamed("done deleted").deletedAt, std::nullopt);

    // One save for each call: complete, undoDone, softDelete and two restores.
    EXPECT_EQ(persistence->saves.size(), 5u);
    // Changing a status or deleting leaves a task at its place in the list; a deleted task is
    // marked, not removed.
    EXPECT_EQ(titlesOf(s.tasks()), (QStringList{"archived", "done deleted", "open"}));
    EXPECT_TRUE(reports.empty()); // none of them is a code-agent task
}

TEST_F(TaskStoreTest, SnoozeMovesTheDueTimeAndKeepsTheTaskActive)
{
    // Already an hour overdue, which shows what the ten minutes are counted from. Added to the old
    // due time they would give at(-3000), still overdue; counted from the clock they give at(600).
    const TodoTask task = makeTask("call back", [](TodoTask& t) { t.dueAt = at(-3600); });
    TaskStore& s = storeWith({task});
    s.snooze(task.id, 10);
    const TodoTask& snoozed = taskNamed("call back");
    EXPECT_EQ(snoozed.status, TodoTaskStatus::Snoozed);
    EXPECT_EQ(snoozed.dueAt, at(600));
    EXPECT_EQ(snoozed.updatedAt, referenceTime());
    // A snoozed task stays among the active ones. With its new due time ahead of now it leaves the
    // overdue list and counts as due soon.
    EXPECT_EQ(titlesOf(s.activeTasks(referenceTime())), QStringList{"call back"});
    EXPECT_TRUE(s.overdueTasks(referenceTime()).isEmpty());
    EXPECT_EQ(snoozed.deadlineState(referenceTime()), TodoTaskDeadlineState::DueSoon);
    EXPECT_EQ(persistence->saves.size(), 1u);
}

TEST_F(TaskStoreTest, AnUnknownIdChangesNothingSavesNothingAndReportsNothing)
{
    const AgentRun run = makeRun();
    // The list holds a code-agent task on purpose: its user actions can produce reports, so an
    // empty report list means the unknown id was really ignored.
    TaskStore& s = storeWith({agentTaskFor(run)});
    const TodoTaskList before = s.tasks();
    const QUuid unknown = QUuid::createUuid();
    s.complete(unknown);
    s.undoDone(unknown);
    s.snooze(unknown, 10);
    s.softDelete(unknown);
    s.restoreDeleted(unknown);
    EXPECT_EQ(s.tasks(), before);
    EXPECT_TRUE(persistence->saves.empty());
    EXPECT_TRUE(reports.empty());
}

// Six actions give four reports. Snoozing an agent task is saved but not reported, and completing
// the manual task is not reported either. Undoing completion and restoring from deletion both
// arrive as Reopened.
TEST_F(TaskStoreTest, UserActionsOnCodeAgentTasksAreReportedAfterTheSave)
{
    const AgentRun run = makeRun();
    const TodoTask manual = makeTask("manual");
    TaskStore& s = storeWith({agentTaskFor(run), manual});
    s.complete(run.taskID);
    s.undoDone(run.taskID);
    s.snooze(run.taskID, 10);
    s.softDelete(run.taskID);
    s.restoreDeleted(run.taskID);
    s.complete(manual.id);
    ASSERT_EQ(reports.size(), 4u);
    const AgentRunUserOverride expected[] = {AgentRunUserOverride::Completed, AgentRunUserOverride::Reopened,
                                             AgentRunUserOverride::Deleted, AgentRunUserOverride::Reopened};
    // Each report already sees its own action's save: complete makes save 1, undoDone 2,
    // softDelete 4 and restoreDeleted 5. Save 3 is the unreported snooze.
    const qsizetype savesBefore[] = {1, 2, 4, 5};
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].taskID, run.taskID);
        EXPECT_EQ(reports[i].userOverride, expected[i]) << i;
        EXPECT_EQ(reports[i].savesBefore, savesBefore[i]) << i;
    }
}

// Pins the sort keys by rank. Overdue tasks come first, ordered by due time with priority ignored.
// The rest go by priority, then dated before undated, then by creation time, and equal tasks keep
// their list order. Snoozed and doing tasks count as active; done, archived and deleted ones do
// not.
TEST_F(TaskStoreTest, ActiveTasksFollowTheTodayOrder)
{
    // Each group lists the tasks in list order and the order expected at the reference time.
    const struct {
        const char* name;
        TodoTaskList tasks;
        QStringList expected;
    } cases[] = {
        {"two overdue: due time alone",
         {makeTask("later high",
                   [](TodoTask& t) {
                       // High priority gives no advantage here: both tasks are overdue, and the
                       // other one was due at at(-7200), earlier than at(-60).
                       t.priority = TodoTaskPriority::High;
                       t.dueAt = at(-60);
                   }),
          makeTask("earlier low",
                   [](TodoTask& t) {
                       t.priority = TodoTaskPriority::Low;
                       t.dueAt = at(-7200);
                   })},
         {"earlier low", "later high"}},
        {"overdue low before high due soon",
         {makeTask("high soon",
                   [](TodoTask& t) {
                       t.priority = TodoTaskPriority::High;
                       t.dueAt = at(600);
                   }),
          makeTask("low overdue",
                   [](TodoTask& t) {
                       t.priority = TodoTaskPriority::Low;
                       // One second late is enough to put a low-priority task ahead of a
                       // high-priority one due in ten minutes.
                       t.dueAt = at(-1);
                   })},
         {"low overdue", "high soon"}},
        {"dated before undated",
         {makeTask("undated"), makeTask("in three hours", [](TodoTask& t) { t.dueAt = at(3 * 3600); })},
         {"in three hours", "undated"}},
        {"undated by creation, ties keep list order",
         {makeTask("created later", [](TodoTask& t) { t.createdAt = at(10); }), makeTask("tie one"),
          makeTask("tie two"), makeTask("created earlier", [](TodoTask& t) { t.createdAt = at(-10); })},
         {"created earlier", "tie one", "tie two", "created later"}},
        {"priority before due date",
         {makeTask("medium in ten minutes", [](TodoTask& t) { t.dueAt = at(600); }),
          makeTask("high undated", [](TodoTask& t) { t.priority = TodoTaskPriority::High; })},
         {"high undated", "medium in ten minutes"}},
        {"closed and deleted left out",
         {makeTask("done", [](TodoTask& t) { t.status = TodoTaskStatus::Done; }),
          makeTask("archived", [](TodoTask& t) { t.status = TodoTaskStatus::Archived; }),
          makeTask("deleted", [](TodoTask& t) { t.deletedAt = at(-5); }),
          makeTask("snoozed", [](TodoTask& t) { t.status = TodoTaskStatus::Snoozed; }),
          makeTask("doing", [](TodoTask& t) { t.status = TodoTaskStatus::Doing; })},
         {"snoozed", "doing"}},
    };
    for (const auto& c : cases) {
        TaskStore s(c.tasks, nullptr, {}, clock);
        EXPECT_EQ(titlesOf(s.activeTasks(referenceTime())), c.expected) << c.name;
        const std::optional<TodoTask> first = s.firstActiveTask(referenceTime());
        // The single-task query must agree with the head of the full list. A missing task is
        // turned into an empty title so that it fails the comparison instead of dereferencing an
        // empty optional.
        EXPECT_EQ(first ? first->title : QString(), c.expected.value(0)) << c.name;
    }
    // With no active task the result must be an empty optional, which the title comparison in the
    // loop does not cover.
    TaskStore onlyClosed({makeTask("done", [](TodoTask& t) { t.status = TodoTaskStatus::Done; })}, nullptr,
                         {}, clock);
    EXPECT_FALSE(onlyClosed.firstActiveTask(referenceTime()));
}

TEST_F(TaskStoreTest, OverdueTasksAreTheActiveOnesDueStrictlyBeforeNow)
{
    TaskStore s(
        {
            makeTask("due now", [](TodoTask& t) { t.dueAt = referenceTime(); }),
            makeTask("late medium", [](TodoTask& t) { t.dueAt = at(-60); }),
            makeTask("later high",
                     [](TodoTask& t) {
                         t.dueAt = at(-30);
                         t.priority = TodoTaskPriority::High;
                     }),
            makeTask("late but done",
                     [](TodoTask& t) {
                         t.dueAt = at(-60);
                         t.status = TodoTaskStatus::Done;
                     }),
            makeTask("late but deleted",
                     [](TodoTask& t) {
                         t.dueAt = at(-60);
                         t.deletedAt = at(-1);
                     }),
            makeTask("undated"),
        },
        nullptr, {}, clock);
    // Ordered by due time, at(-60) before at(-30), although the second has the higher priority. A
    // task due exactly now is not yet overdue.
    EXPECT_EQ(titlesOf(s.overdueTasks(referenceTime())), (QStringList{"late medium", "later high"}));
    EXPECT_TRUE(s.hasOverdueTask(referenceTime()));

    // Without the two late open tasks nothing is overdue: due exactly now, closed, deleted
    // and undated tasks do not count.
    TodoTaskList others = s.tasks();
    // Works on a copy, so the first store keeps its list and the second gets the four tasks that
    // must not count.
    others.removeIf([](const TodoTask& t) { return t.title == "late medium" || t.title == "later high"; });
    TaskStore rest(others, nullptr, {}, clock);
    EXPECT_TRUE(rest.overdueTasks(referenceTime()).isEmpty());
    EXPECT_FALSE(rest.hasOverdueTask(referenceTime()));
}

// Each list has its own time key. Completed tasks sort by updatedAt and leave out deleted ones;
// deleted tasks sort by deletedAt. History merges both, using deletedAt for a deleted task and
// updatedAt otherwise: 30, 30, 20, 10, 5. The two tasks at 30 keep their list order, and the open
// task is left out although its time of 50 is the newest.
TEST_F(TaskStoreTest, CompletedDeletedAndHistoryListsAreNewestFirst)
{
    TaskStore s(
        {
            makeTask("done old",
                     [](TodoTask& t) {
                         t.status = TodoTaskStatus::Done;
                         t.updatedAt = at(10);
                     }),
            makeTask("done new",
                     [](TodoTask& t) {
                         t.status = TodoTaskStatus::Done;
                         t.updatedAt = at(30);
                     }),
            makeTask("deleted todo",
                     [](TodoTask& t) {
                         t.deletedAt = at(20);
                         t.updatedAt = at(20);
                     }),
            makeTask("deleted done",
                     [](TodoTask& t) {
                         t.status = TodoTaskStatus::Done;
                         t.updatedAt = at(40);
                         // The two times disagree on purpose. By updatedAt (40) this task would
                         // lead the history; by deletedAt (5) it comes last.
                         t.deletedAt = at(5);
                     }),
            makeTask("open todo", [](TodoTask& t) { t.updatedAt = at(50); }),
            makeTask("done tie",
                     [](TodoTask& t) {
                         t.status = TodoTaskStatus::Done;
                         t.updatedAt = at(30);
                     }),
        },
        nullptr, {}, clock);
    EXPECT_EQ(titlesOf(s.completedTasks()), (QStringList{"done new", "done tie", "done old"}));
    EXPECT_EQ(titlesOf(s.deletedTasks()), (QStringList{"deleted todo", "deleted done"}));
    EXPECT_EQ(titlesOf(s.recentHistoryTasks()),
              (QStringList{"done new", "done tie", "deleted todo", "done old", "deleted done"}));
}

// The list runs from oldest to newest, so the limit has to be applied after sorting. The 100
// latest of 0 to 149 are 149 down to 50; cutting first would keep 0 to 99 instead.
TEST_F(TaskStoreTest, HistoryKeepsTheHundredLatest)
{
    TodoTaskList tasks;
    for (int i = 0; i < 150; ++i) {
        tasks.append(makeTask(QString::number(i), [i](TodoTask& t) {
            t.status = TodoTaskStatus::Done;
            t.updatedAt = at(i);
        }));
    }
    TaskStore s(tasks, nullptr, {}, clock);
    const TodoTaskList history = s.recentHistoryTasks();
    ASSERT_EQ(history.size(), 100);
    EXPECT_EQ(history.first().title, QStringLiteral("149"));
    EXPECT_EQ(history.last().title, QStringLiteral("50"));
}

// The limit is 86400 seconds and is inclusive: a task due exactly that long ago is completed,
// while one at 86399 seconds stays open. Snoozed tasks are completed as well; deleted, archived
// and undated ones are left alone.
TEST_F(TaskStoreTest, AutoCompletionTakesOpenTasksDueADayBefore)
{
    const QDateTime now = referenceTime();
    TaskStore& s = storeWith({
        makeTask("exactly a day", [&](TodoTask& t) { t.dueAt = now.addSecs(-86400); }),
        makeTask("a second less", [&](TodoTask& t) { t.dueAt = now.addSecs(-86399); }),
        makeTask("snoozed two days",
                 [&](TodoTask& t) {
                     t.status = TodoTaskStatus::Snoozed;
                     t.dueAt = now.addSecs(-2 * 86400);
                 }),
        makeTask("deleted",
                 [&](TodoTask& t) {
                     t.dueAt = now.addSecs(-2 * 86400);
                     t.deletedAt = at(-5);
                 }),
        makeTask("archived",
                 [&](TodoTask& t) {
                     t.dueAt = now.addSecs(-2 * 86400);
                     t.status = TodoTaskStatus::Archived;
                 }),
        makeTask("undated"),
    });
    clock.setNow(at(999)); // the reference time given wins over the clock
    s.autoCompleteExpiredTasks(now);
    ASSERT_EQ(persistence->saves.size(), 1u);
    const struct {
        const char* title;
        TodoTaskStatus status;
        // The same value in every row, because untouched tasks already carry the reference time. A
        // task stamped from the clock would show at(999) and fail.
        QDateTime updatedAt;
    } expected[] = {
        {"exactly a day", TodoTaskStatus::Done, now},    {"a second less", TodoTaskStatus::Todo, now},
        {"snoozed two days", TodoTaskStatus::Done, now}, {"deleted", TodoTaskStatus::Todo, now},
        {"archived", TodoTaskStatus::Archived, now},     {"undated", TodoTaskStatus::Todo, now},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(taskNamed(e.title).status, e.status) << e.title;
        EXPECT_EQ(taskNamed(e.title).updatedAt, e.updatedAt) << e.title;
    }

    s.autoCompleteExpiredTasks(now);
    EXPECT_EQ(persistence->saves.size(), 1u); // nothing left to complete: no save
}

TEST_F(TaskStoreTest, ConfirmedCandidatesBecomeManualTodoTasks)
{
    TaskStore& s = storeWith({makeTask("existing")});
    s.addConfirmedTasks({candidate("Pay rent", at(3600)), candidate("Old bill", at(-2 * 86400))});
    ASSERT_EQ(s.tasks().size(), 3);
    // Index 0 is the task that was there before; the candidates follow it in the order given.
    const TodoTask& added = s.tasks()[1];
    EXPECT_EQ(added.title, QStringLiteral("Pay rent"));
    EXPECT_EQ(added.detail, QStringLiteral("details"));
    EXPECT_EQ(added.priority, TodoTaskPriority::High);
    EXPECT_EQ(added.dueAt, at(3600));
    EXPECT_EQ(added.sourceQuote, QStringLiteral("quote"));
    EXPECT_EQ(added.source, TodoTaskSource::Manual);
    EXPECT_EQ(added.status, TodoTaskStatus::Todo);
    EXPECT_EQ(added.createdAt, referenceTime());
    EXPECT_FALSE(added.cloudID || added.sourceKey || added.deletedAt);
    EXPECT_NE(added.id, s.tasks()[2].id);
    // The one due two days ago is completed at once, in a second save.
    EXPECT_EQ(s.tasks()[2].status, TodoTaskStatus::Done);
    ASSERT_EQ(persistence->saves.size(), 2u);
    EXPECT_EQ(persistence->saves[0][2].status, TodoTaskStatus::Todo);

    // An empty confirmation still assigns the list and so saves it, bringing the count to 3.
    // Nothing is left to expire, so there is no second save.
    s.addConfirmedTasks({});
    EXPECT_EQ(persistence->saves.size(), 3u);
    EXPECT_EQ(persistence->saves.back(), s.tasks());
}

TEST_F(TaskStoreTest, AddedTasksArriveInOneSaveWithTheLongExpiredOnesCompleted)
{
    TaskStore& s = storeWith({makeTask("existing")});
    s.addTasks({makeTask("today", [](TodoTask& t) { t.dueAt = at(3600); }),
                makeTask("two days ago", [](TodoTask& t) { t.dueAt = at(-2 * 86400); })});
    ASSERT_EQ(persistence->saves.size(), 1u);
    // The one recorded save equals the final list, so the expired task was already Done when it
    // was written and subscribers of the storage see no intermediate state.
    EXPECT_EQ(persistence->saves[0], s.tasks());
    ASSERT_EQ(s.tasks().size(), 3);
    EXPECT_EQ(s.tasks()[1].title, QStringLiteral("today"));
    EXPECT_EQ(s.tasks()[1].status, TodoTaskStatus::Todo);
    EXPECT_EQ(s.tasks()[2].status, TodoTaskStatus::Done);
    EXPECT_EQ(s.tasks()[2].updatedAt, referenceTime());

    s.addTasks({});
    EXPECT_EQ(persistence->saves.size(), 1u); // nothing to add: no save
}

// Source and key must both match. A deleted task still counts as imported, so an item the user
// removed is recognised when it turns up again.
TEST_F(TaskStoreTest, ImportedItemsAreRecognisedBySourceAndExactKey)
{
    TaskStore s(
        {
            makeTask("deleted event",
                     [](TodoTask& t) {
                         t.source = TodoTaskSource::LocalCalendar;
                         t.sourceKey = "event-1";
                         t.deletedAt = at(-1);
                     }),
            makeTask("friend",
                     [](TodoTask& t) {
                         t.source = TodoTaskSource::FriendReminder;
                         t.sourceKey = "event-2";
                     }),
            makeTask("no key", [](TodoTask& t) { t.source = TodoTaskSource::LocalCalendar; }),
        },
        nullptr, {}, clock);
    EXPECT_TRUE(s.hasImportedTask(TodoTaskSource::LocalCalendar, "event-1"));
    // This key exists, but under the friend reminder source.
    EXPECT_FALSE(s.hasImportedTask(TodoTaskSource::LocalCalendar, "event-2"));
    EXPECT_TRUE(s.hasImportedTask(TodoTaskSource::FriendReminder, "event-2"));
    // Keys are compared as they stand, with no case folding and no trimming of spaces.
    EXPECT_FALSE(s.hasImportedTask(TodoTaskSource::LocalCalendar, "EVENT-1"));
    EXPECT_FALSE(s.hasImportedTask(TodoTaskSource::LocalCalendar, " event-1"));
    EXPECT_FALSE(s.hasImportedTask(TodoTaskSource::LocalCalendar, ""));
}

// The call can be repeated for the same run: the first one inserts, and later ones return the
// stored task without saving or changing its title.
TEST_F(TaskStoreTest, EnsureCodeAgentTaskCreatesOnceAndFindsDeletedTasks)
{
    TaskStore& s = storeWith({});
    const AgentRun run = makeRun();
    const CodeAgentTaskStartResult first =
        s.ensureCodeAgentTask(run, "Refactor parser", QStringLiteral("repo"));
    EXPECT_TRUE(first.wasInserted);
    EXPECT_EQ(s.tasks(), TodoTaskList{first.task});
    EXPECT_EQ(first.task.id, run.taskID);
    EXPECT_EQ(first.task.title, QStringLiteral("Refactor parser"));
    EXPECT_EQ(first.task.detail, QStringLiteral("repo"));
    EXPECT_EQ(first.task.priority, TodoTaskPriority::Medium);
    EXPECT_EQ(first.task.source, TodoTaskSource::CodeAgent);
    EXPECT_EQ(first.task.sourceKey, uuidText(run.id));
    EXPECT_EQ(first.task.status, TodoTaskStatus::Doing);
    // The times come from the run, ten minutes before the clock's present, so a late notice does
    // not make the task look newer than the work.
    EXPECT_EQ(first.task.createdAt, run.startedAt);
    EXPECT_EQ(first.task.updatedAt, run.startedAt);
    EXPECT_FALSE(first.task.dueAt || first.task.sourceQuote || first.task.cloudID || first.task.deletedAt);
    EXPECT_EQ(persistence->saves.size(), 1u);

    const CodeAgentTaskStartResult second = s.ensureCodeAgentTask(run, "Other title", std::nullopt);
    EXPECT_EQ(second, (CodeAgentTaskStartResult{first.task, false}));
    EXPECT_EQ(persistence->saves.size(), 1u);

    s.softDelete(run.taskID);
    // A deleted task is found and returned still deleted, not revived and not replaced by a new
    // one. The user's deletion therefore holds while the run goes on.
    const CodeAgentTaskStartResult deleted = s.ensureCodeAgentTask(run, "Again", std::nullopt);
    EXPECT_FALSE(deleted.wasInserted);
    EXPECT_TRUE(deleted.task.isDeleted());

    // A task found by id alone, whatever its source.
    const AgentRun sameTask = makeRun([&](AgentRun& r) { r.taskID = run.taskID; });
    // This run has a fresh id, so the source key cannot match; the shared task id alone prevents a
    // second insertion.
    EXPECT_FALSE(s.ensureCodeAgentTask(sameTask, "x", std::nullopt).wasInserted);
    EXPECT_EQ(s.tasks().size(), 1);
}

// The first row is the one that applies, and each other row spoils a single condition. The task
// must be Doing, not deleted, from the code-agent source and with the run's exact key; the run
// must be terminal, have an outcome and carry no user override. The last row merely lower-cases
// the key, so that comparison is case-sensitive.
TEST_F(TaskStoreTest, ALiveTerminalCompletesOnlyAnUntouchedDoingTask)
{
    // The extra tweak runs after endRun, which lets a row take back part of the ending, such as
    // the outcome.
    const auto terminalRun = [](const std::function<void(AgentRun&)>& tweak = {}) {
        return makeRun([&](AgentRun& r) {
            endRun(r, at(-60));
            if (tweak) {
                tweak(r);
            }
        });
    };
    const struct {
        const char* name;
        AgentRun run;
        // Changes the matching task built from the run. Left empty, the task stays Doing with the
        // right id, source and key.
        std::function<void(TodoTask&)> task;
        CodeAgentTerminalApplication expected;
    } cases[] = {
        {"doing task", terminalRun(), {}, CodeAgentTerminalApplication::Applied},
        {"already done by the user", terminalRun(), [](TodoTask& t) { t.status = TodoTaskStatus::Done; },
         CodeAgentTerminalApplication::NotApplied},
        {"deleted by the user", terminalRun(), [](TodoTask& t) { t.deletedAt = at(-100); },
         CodeAgentTerminalApplication::NotApplied},
        {"snoozed", terminalRun(), [](TodoTask& t) { t.status = TodoTaskStatus::Snoozed; },
         CodeAgentTerminalApplication::NotApplied},
        {"user override",
         terminalRun([](AgentRun& r) { r.userOverride = AgentRunUserOverride::Reopened; }),
         {},
         CodeAgentTerminalApplication::NotApplied},
        {"still running", makeRun(), {}, CodeAgentTerminalApplication::NotApplied},
        {"terminal without outcome",
         terminalRun([](AgentRun& r) { r.outcome.reset(); }),
         {},
         CodeAgentTerminalApplication::NotApplied},
        {"task of another source", terminalRun(), [](TodoTask& t) { t.source = TodoTaskSource::Manual; },
         CodeAgentTerminalApplication::NotApplied},
        {"task with another key", terminalRun(), [](TodoTask& t) { t.sourceKey = t.sourceKey->toLower(); },
         CodeAgentTerminalApplication::NotApplied},
    };
    for (const auto& c : cases) {
        TodoTask task = agentTaskFor(c.run);
        if (c.task) {
            c.task(task);
        }
        // storeWith renews the store and the recorder but not this list, so a report from one row
        // would otherwise fail the rows after it.
        reports.clear();
        TaskStore& s = storeWith({task});
        EXPECT_EQ(s.applyCodeAgentTerminal(c.run), c.expected) << c.name;
        if (c.expected == CodeAgentTerminalApplication::Applied) {
            EXPECT_EQ(s.tasks()[0].status, TodoTaskStatus::Done) << c.name;
            // The completion is dated to the end of the run, not to the clock.
            EXPECT_EQ(s.tasks()[0].updatedAt, at(-60)) << c.name;
            EXPECT_EQ(persistence->saves.size(), 1u) << c.name;
        } else {
            EXPECT_EQ(s.tasks()[0], task) << c.name;
            EXPECT_TRUE(persistence->saves.empty()) << c.name;
        }
        // Holds for the applied row too: the observer hears of user actions, and a completion
        // caused by the run itself is not one.
        EXPECT_TRUE(reports.empty()) << c.name;
    }
}

TEST_F(TaskStoreTest, ALiveTerminalWithoutEndTimeUsesTheLastEvent)
{
    const AgentRun run = makeRun([](AgentRun& r) {
        endRun(r, at(-30));
        // Leaves lastEventAt at at(-30), which endRun had set, as the time to fall back on.
        r.endedAt.reset();
    });
    TaskStore& s = storeWith({agentTaskFor(run)});
    EXPECT_EQ(s.applyCodeAgentTerminal(run), CodeAgentTerminalApplication::Applied);
    EXPECT_EQ(s.tasks()[0].updatedAt, at(-30));
}

TEST_F(TaskStoreTest, StartUpReconciliationCompletesOpenTasksOfEndedRuns)
{
    const AgentRun snoozedRun = makeRun([](AgentRun& r) { endRun(r, at(-500)); });
    const AgentRun todoRun = makeRun([](AgentRun& r) { endRun(r, at(-50)); });
    const AgentRun doneRun = makeRun([](AgentRun& r) { endRun(r, at(-50)); });
    const AgentRun overriddenRun = makeRun([](AgentRun& r) {
        endRun(r, at(-50));
        r.userOverride = AgentRunUserOverride::Deleted;
    });
    const AgentRun runningRun = makeRun();
    // No task is made for this run; it must be skipped without creating one or adding to the
    // count.
    const AgentRun orphanRun = makeRun([](AgentRun& r) { endRun(r, at(-50)); });

    TodoTask snoozed = agentTaskFor(snoozedRun, TodoTaskStatus::Snoozed);
    snoozed.title = "snoozed";
    snoozed.updatedAt = at(-100); // changed after the run ended
    TodoTask todo = agentTaskFor(todoRun, TodoTaskStatus::Todo);
    todo.title = "todo";
    TodoTask done = agentTaskFor(doneRun, TodoTaskStatus::Done);
    done.title = "done";
    TodoTask overridden = agentTaskFor(overriddenRun);
    overridden.title = "overridden";
    TodoTask running = agentTaskFor(runningRun);
    running.title = "running";

    TaskStore& s = storeWith({snoozed, todo, done, overridden, running});
    // Two of six runs lead to a change. The others are already done, overridden by the user, still
    // running or without a task. Both changes go into a single save.
    EXPECT_EQ(s.reconcilePersistedCodeAgentTerminalRuns(
                  {snoozedRun, todoRun, doneRun, overriddenRun, runningRun, orphanRun}),
              2);
    EXPECT_EQ(persistence->saves.size(), 1u);
    EXPECT_EQ(taskNamed("snoozed").status, TodoTaskStatus::Done);
    EXPECT_EQ(taskNamed("snoozed").updatedAt, at(-100));
    EXPECT_EQ(taskNamed("todo").status, TodoTaskStatus::Done);
    EXPECT_EQ(taskNamed("todo").updatedAt, at(-50));
    // Whole tasks are compared with the copies made before loading, so even a touched updatedAt
    // would fail.
    EXPECT_EQ(taskNamed("done"), done);
    EXPECT_EQ(taskNamed("overridden"), overridden);
    EXPECT_EQ(taskNamed("running"), running);
    EXPECT_TRUE(reports.empty());

    // A second pass finds both tasks Done, returns 0 and saves nothing, so reconciling again at a
    // later start does no harm.
    EXPECT_EQ(s.reconcilePersistedCodeAgentTerminalRuns({snoozedRun, todoRun}), 0);
    EXPECT_EQ(persistence->saves.size(), 1u);
}
