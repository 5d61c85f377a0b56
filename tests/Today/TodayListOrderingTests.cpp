/*
 * Checks which tasks each tab shows and in what order, which finished tasks count as recent, how
 * open and overdue tasks are counted, and how tabs map to titles, raw values and sources. Tasks
 * are described by small composable functions that set one field each, then built into a store
 * list and compared by title. The reference time is passed into each time-dependent call, so the
 * offsets in the tables decide the results, not the wall clock.
 */
#include "Today/Core/TaskSourceTab.h"
#include "Today/Core/TodayListOrdering.h"
#include "Today/Core/TodayTaskListProjection.h"
#include "TodayTestSupport.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::secondsFromNow;
using test::titles;
using test::todayNow;
using test::todayTask;

using Tweak = std::function<void(TodoTask&)>;

// Offsets are in seconds from the reference time: negative is overdue, and zero is due now, which
// does not count as overdue.
Tweak due(qint64 seconds)
{
    return [seconds](TodoTask& t) { t.dueAt = secondsFromNow(seconds); };
}
// Sets its own field, then runs the nested tweak, so priority(kHigh, due(3600)) gives a high task
// due in an hour. If both set the same field, the nested one wins. An empty std::function throws
// when called, hence the check; the builders below work the same way.
Tweak priority(TodoTaskPriority p, Tweak more = {})
{
    return [p, more](TodoTask& t) {
        t.priority = p;
        if (more) {
            more(t);
        }
    };
}
// A more negative offset means an older task: created(-9000) comes before created(-10) in creation
// order.
Tweak created(qint64 seconds, Tweak more = {})
{
    return [seconds, more](TodoTask& t) {
        t.createdAt = secondsFromNow(seconds);
        if (more) {
            more(t);
        }
    };
}
Tweak source(TodoTaskSource s, Tweak more = {})
{
    return [s, more](TodoTask& t) {
        t.source = s;
        if (more) {
            more(t);
        }
    };
}
Tweak status(TodoTaskStatus s, Tweak more = {})
{
    return [s, more](TodoTask& t) {
        t.status = s;
        if (more) {
            more(t);
        }
    };
}
// Marks the task by its deletion time only and leaves its status alone, so a list must look at
// deletedAt to leave it out.
Tweak deleted()
{
    return [](TodoTask& t) { t.deletedAt = secondsFromNow(-10); };
}

// An empty tweak leaves the task as todayTask builds it.
struct TaskSpec {
    const char* title;
    Tweak tweak;
};

// One row of the ordering table. Runs and expectations refer to tasks by title, so titles must be
// unique within a row.
struct OrderingCase {
    const char* name;
    TaskSourceTab tab;
    DefaultTodaySortMode mode;
    std::vector<TaskSpec> tasks; // in store order
    QStringList running;         // titles whose task has a running agent run
    QStringList expected;
};

constexpr auto kAll = TaskSourceTab::All;
constexpr auto kAgent = TaskSourceTab::Agent;
constexpr auto kPriority = DefaultTodaySortMode::Priority;
constexpr auto kDue = DefaultTodaySortMode::Due;
constexpr auto kCreated = DefaultTodaySortMode::Created;
constexpr auto kHigh = TodoTaskPriority::High;
constexpr auto kLow = TodoTaskPriority::Low;
constexpr auto kAgentSource = TodoTaskSource::CodeAgent;

// The rows pin down the order of the rules. Outside the Agent tab, overdue tasks go first by
// earlier due time, then the sort mode decides, then the store order. The Agent tab puts tasks
// with a running run first, orders each group by creation, and uses the mode only for equal
// creation times; being overdue does not lift a task there.
std::vector<OrderingCase> orderingCases()
{
    // Some rows set a field that must not matter. In "two HIGH undated keep the store order" the
    // task stored second is far older, created at -9000 against -10, so falling back on creation
    // time would swap the two and fail the row.
    return {
        {"overdue LOW before HIGH",
         kAll,
         kPriority,
         {{"high", priority(kHigh, due(3600))}, {"low overdue", priority(kLow, due(-60))}},
         {},
         {"low overdue", "high"}},
        {"overdue by earlier due whatever the priority",
         kAll,
         kPriority,
         {{"high late", priority(kHigh, due(-60))}, {"low early", priority(kLow, due(-7200))}},
         {},
         {"low early", "high late"}},
        {"priority then due, dated before undated",
         kAll,
         kPriority,
         {{"medium undated", {}},
          {"high undated", priority(kHigh)},
          {"medium later", due(7200)},
          {"medium sooner", due(600)}},
         {},
         {"high undated", "medium sooner", "medium later", "medium undated"}},
        {"two HIGH undated keep the store order",
         kAll,
         kPriority,
         {{"second", priority(kHigh, created(-10))}, {"first", priority(kHigh, created(-9000))}},
         {},
         {"second", "first"}},
        {"due: undated after dated, in store order",
         kAll,
         kDue,
         {{"undated b", {}}, {"later", priority(kHigh, due(9000))}, {"undated a", {}}, {"sooner", due(60)}},
         {},
         {"sooner", "later", "undated b", "undated a"}},
        {"created: oldest first",
         kAll,
         kCreated,
         {{"newer", created(-10)}, {"older", created(-9000)}},
         {},
         {"older", "newer"}},
        {"created: a later overdue task goes first",
         kAll,
         kCreated,
         {{"older", created(-9000)}, {"newer overdue", created(-10, due(-1))}},
         {},
         {"newer overdue", "older"}},
        {"due exactly now is not overdue, a second before is",
         kAll,
         kCreated,
         {{"due now", created(-9000, due(0))}, {"due second ago", created(-10, due(-1))}},
         {},
         {"due second ago", "due now"}},
        {"deleted, archived and done are left out; snoozed is in",
         kAll,
         kCreated,
         {{"deleted", deleted()},
          {"archived", status(TodoTaskStatus::Archived)},
          {"done", status(TodoTaskStatus::Done)},
          {"snoozed", status(TodoTaskStatus::Snoozed, created(-10))},
          {"doing", status(TodoTaskStatus::Doing, created(-20))}},
         {},
         {"doing", "snoozed"}},
        {"All holds every source",
         kAll,
         kCreated,
         {{"agent", source(kAgentSource, created(-40))},
          {"friend", source(TodoTaskSource::FriendReminder, created(-30))},
          {"calendar", source(TodoTaskSource::LocalCalendar, created(-20))},
          {"manual", created(-10)}},
         {},
         {"agent", "friend", "calendar", "manual"}},
        {"Self-created holds only manual tasks",
         TaskSourceTab::Manual,
         kCreated,
         {{"agent", source(kAgentSource)},
          {"manual", {}},
          {"calendar", source(TodoTaskSource::LocalCalendar)}},
         {},
         {"manual"}},
        {"Local Calendar",
         TaskSourceTab::LocalCalendar,
         kCreated,
         {{"agent", source(kAgentSource)}, {"calendar", source(TodoTaskSource::LocalCalendar)}},
         {},
         {"calendar"}},
        {"Friend Reminder",
         TaskSourceTab::FriendReminder,
         kCreated,
         {{"friend", source(TodoTaskSource::FriendReminder)}, {"manual", {}}},
         {},
         {"friend"}},
        {"Agent without runs: by creation even when overdue and in priority mode",
         kAgent,
         kPriority,
         {{"newer high overdue", source(kAgentSource, created(-10, priority(kHigh, due(-60))))},
          {"older low", source(kAgentSource, created(-9000, priority(kLow)))},
          {"manual", created(-99999)}},
         {},
         {"older low", "newer high overdue"}},
        {"Agent: running first, each group by creation",
         kAgent,
         kPriority,
         {{"idle old", source(kAgentSource, created(-9000))},
          {"running new", source(kAgentSource, created(-10))},
          {"running old", source(kAgentSource, created(-5000))},
          {"idle new", source(kAgentSource, created(-20))}},
         {"running new", "running old"},
         {"running old", "running new", "idle old", "idle new"}},
        {"Agent: equal creation falls back on the mode",
         kAgent,
         kDue,
         {{"later", source(kAgentSource, due(9000))}, {"sooner", source(kAgentSource, due(60))}},
         {},
         {"sooner", "later"}},
        {"Agent: a running run of a finished task changes nothing",
         kAgent,
         kCreated,
         {{"done", source(kAgentSource, status(TodoTaskStatus::Done))},
          {"open old", source(kAgentSource, created(-9000))},
          {"open new", source(kAgentSource, created(-10))}},
         {"done"},
         {"open old", "open new"}},
    };
}

TEST(TodayListOrderingTest, OrdersEachTabInEachSortMode)
{
    for (const OrderingCase& c : orderingCases()) {
        // All rows share one assertion, so the name in the trace is what tells which row failed.
        SCOPED_TRACE(c.name);
        TodoTaskList store;
        QList<AgentRun> runs;
        for (const TaskSpec& spec : c.tasks) {
            store.append(todayTask(QString::fromUtf8(spec.title), spec.tweak));
            // A run belongs to a task by id, and that id exists only once the task is built, so
            // the run is made right after the append, while store.last() is that task.
            if (c.running.contains(QString::fromUtf8(spec.title))) {
                AgentRun run;
                run.id = QUuid::createUuid();
                // Only the two ids are filled in; a run left otherwise at its defaults counts as
                // running in these cases.
                run.taskID = store.last().id;
                runs.append(run);
            }
        }
        EXPECT_EQ(titles(TodayListOrdering::activeTasks(c.tab, store, c.mode, runs, todayNow())), c.expected);
    }
}

// A list long enough that the sort does more than insert: tasks ranked alike come out in
// their list order, whatever their place among the others.
TEST(TodayListOrderingTest, TasksRankedAlikeKeepTheirListOrderInALongList)
{
    TodoTaskList store;
    QStringList overdue;
    QStringList high;
    QStringList medium;
    // Gives three interleaved groups: 86 overdue, 171 high and 343 others. The overdue test comes
    // first, so 21, divisible by both 7 and 3, lands among the overdue.
    for (int i = 0; i < 600; ++i) {
        const QString title = QString::number(i);
        // Created times run against the list order, so no mode can order by them by accident.
        if (i % 7 == 0) {
            // Each overdue task has the same due time, so the overdue rule cannot tell them apart
            // and only a stable sort keeps 0, 7, 14 in that order.
            store.append(todayTask(title, created(-i, due(-3600))));
            overdue << title;
        } else if (i % 3 == 0) {
            store.append(todayTask(title, created(-i, priority(TodoTaskPriority::High))));
            high << title;
        } else {
            store.append(todayTask(title, created(-i)));
            medium << title;
        }
    }
    // Each group was filled in list order, so joining them gives the one correct result: 0, 7, 14
    // and so on, then 3, 6, 9, then 1, 2, 4.
    const QStringList expected = overdue + high + medium;
    EXPECT_EQ(titles(TodayListOrdering::activeTasks(TaskSourceTab::All, store, DefaultTodaySortMode::Priority,
                                                    {}, todayNow())),
              expected);
}

// The rule has three answers: true when the first task goes before the second, false when it goes
// after, and no value when neither is overdue.
TEST(TodayListOrderingTest, OverdueRuleDecidesOnlyWhenOneOrBothAreOverdue)
{
    const TodoTask early = todayTask("early", due(-7200));
    const TodoTask late = todayTask("late", due(-60));
    const TodoTask future = todayTask("future", due(60));
    const TodoTask undated = todayTask("undated");
    EXPECT_EQ(TodayListOrdering::overdueOrder(late, future, todayNow()), true);
    EXPECT_EQ(TodayListOrdering::overdueOrder(future, late, todayNow()), false);
    EXPECT_EQ(TodayListOrdering::overdueOrder(early, late, todayNow()), true);
    EXPECT_EQ(TodayListOrdering::overdueOrder(late, early, todayNow()), false);
    // No value rather than false: false would claim that the undated task goes first, while here
    // the decision is left to the rules that follow.
    EXPECT_EQ(TodayListOrdering::overdueOrder(future, undated, todayNow()), std::nullopt);
}

TEST(TodayTaskListProjectionTest, RecentCompletedTasksKeepTheDoneWindow)
{
    // Taken from the projection itself, so the boundary tasks below move with the constant.
    constexpr qint64 window = TodayTaskListProjection::kRecentCompletedWindowSeconds;
    // Builds a finished task whose update time is the given offset. The extra tweak runs last, so
    // it can add a source or a deletion.
    const auto done = [](qint64 updated, Tweak more = {}) {
        return [updated, more](TodoTask& t) {
            t.status = TodoTaskStatus::Done;
            t.updatedAt = secondsFromNow(updated);
            if (more) {
                more(t);
            }
        };
    };
    // The window includes its edge: a task updated exactly that long ago is kept, one a second
    // older is dropped. The two ties share an update time and are stored apart, with "newest"
    // between them, to show that equal times keep the store order.
    const TodoTaskList store{
        todayTask("just outside", done(-window - 1)),
        todayTask("at the boundary", done(-window)),
        todayTask("tie a", done(-100)),
        todayTask("newest", done(-5)),
        todayTask("tie b", done(-100)),
        todayTask("deleted", done(-5, deleted())),
        todayTask("open", {}),
        todayTask("archived", status(TodoTaskStatus::Archived)),
        todayTask("agent", done(-50, source(kAgentSource))),
    };
    // Newest first: offsets -5, -50, -100, -100, then the edge of the window. Without a source
    // filter the agent's task is among them.
    EXPECT_EQ(titles(TodayTaskListProjection::recentCompletedTasks(store, std::nullopt, todayNow())),
              (QStringList{"newest", "agent", "tie a", "tie b", "at the boundary"}));
    EXPECT_EQ(titles(TodayTaskListProjection::recentCompletedTasks(store, kAgentSource, todayNow())),
              QStringList{"agent"});
    // The active list is the counterpart: neither finished nor archived tasks appear, however
    // recent.
    EXPECT_EQ(titles(TodayTaskListProjection::activeTasks(store, std::nullopt)), QStringList{"open"});
}

TEST(TodayTaskListProjectionTest, ActiveTaskCountsCountOpenAndPastDueTasks)
{
    // Of the seven tasks, the done and the deleted one drop out, which leaves five active. Overdue
    // are the plain one at -60 and the snoozed one at -5; "due now" is not, so the count is two.
    const TodoTaskList store{
        todayTask("undated"),
        todayTask("overdue", due(-60)),
        todayTask("due now", due(0)),
        todayTask("due later", due(600)),
        todayTask("snoozed overdue", status(TodoTaskStatus::Snoozed, due(-5))),
        todayTask("done overdue", status(TodoTaskStatus::Done, due(-5))),
        todayTask("deleted overdue",
                  [](TodoTask& t) {
                      // due() and deleted() take no nested tweak, so the two are applied by hand
                      // to the same task.
                      due(-5)(t);
                      deleted()(t);
                  }),
    };
    const TodayTaskListProjection::ActiveTaskCounts counts =
        TodayTaskListProjection::activeTaskCounts(store, todayNow());
    EXPECT_EQ(counts.active, 5);
    EXPECT_EQ(counts.overdue, 2);
}

// The lists run parallel to kAllTaskSourceTabs and are read by the same index. A new or moved tab
// needs its entry at the same place in each of them, or the loop compares the wrong values or
// reads past their end.
TEST(TaskSourceTabTest, TitlesSourcesAndRawValues)
{
    const AppCopy en{AppLanguage::English};
    const AppCopy zh{AppLanguage::Chinese};
    const QStringList english{"All", "Self-created", "Local Calendar", "Friend Reminder", "Agent"};
    const QStringList chinese{"全部", "自建", "本机日历", "好友提醒", "Agent"};
    const QStringList raws{"all", "manual", "localCalendar", "friendReminder", "agent"};
    // All has no source of its own; an empty filter stands for every source.
    const std::array<std::optional<TodoTaskSource>, 5> sources{
        std::nullopt, TodoTaskSource::Manual, TodoTaskSource::LocalCalendar, TodoTaskSource::FriendReminder,
        TodoTaskSource::CodeAgent};
    for (std::size_t i = 0; i < kAllTaskSourceTabs.size(); ++i) {
        const TaskSourceTab tab = kAllTaskSourceTabs[i];
        const auto index = static_cast<qsizetype>(i);
        EXPECT_EQ(title(tab, en), english[index]);
        EXPECT_EQ(title(tab, zh), chinese[index]);
        EXPECT_EQ(toRaw(tab), raws[index]);
        // Reading back the raw value must give the same tab, so the two conversions have to change
        // together.
        EXPECT_EQ(taskSourceTabFromRaw(raws[index]), tab);
        EXPECT_EQ(sourceFilter(tab), sources[i]);
    }
    // The match is case-sensitive: "agent" is the raw value, while "Agent" is only the title shown
    // and gives no tab.
    EXPECT_EQ(taskSourceTabFromRaw(QStringLiteral("Agent")), std::nullopt);
}

} // namespace
} // namespace vellomark
