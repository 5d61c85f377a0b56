/*
 * Drives TodayListActions against a task store, telemetry recorder, flight gate and clock that the
 * fixture owns. A test calls an action, lets posted results arrive with settle() where a flight or
 * calendar refresh is involved, then reads the outcome back from the store, the current message
 * and the recorded telemetry. Message lifetime, the short per-task guard against repeated changes
 * and the periodic deadline tick all follow services->clock, so the order and size of its advances
 * decide what each assertion sees.
 */
#include "Core/OutsideText.h"
#include "Today/Core/TodayListActions.h"
#include "TodayActionFakes.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using namespace std::chrono_literals;
using test::secondsFromNow;
using test::todayNow;
using test::todayTask;

// Tests address tasks by store position: index 0 is the high-priority "Pay rent", index 1 is "Buy
// milk". Changing the seed order changes the meaning of the tests below.
class TodayListActionsTest : public test::IsolatedHomeTest {
protected:
    // Calls the virtual seed() here rather than in a constructor, so a derived fixture's tasks are
    // used. The services must exist first, because makeActions dereferences them.
    void SetUp() override
    {
        services = std::make_unique<test::TodayActionServices>(home().path(), seed());
        actions = makeActions(nullptr);
    }

    virtual TodoTaskList seed()
    {
        return {
            todayTask(QStringLiteral("Pay rent"), [](TodoTask& t) { t.priority = TodoTaskPriority::High; }),
            todayTask(QStringLiteral("Buy milk"))};
    }

    // Builds the object under test over the fixture's services; a null calendar means no calendar
    // import. The language is handed over as a lambda that reads the member, so a test can switch
    // it after SetUp and the next message follows. That lambda captures the fixture, which must
    // outlive the result.
    std::unique_ptr<TodayListActions> makeActions(std::shared_ptr<TodayCalendarImport> calendar)
    {
        return std::make_unique<TodayListActions>(TodayListActions::Services{
            services->store, services->telemetry, services->flights, services->clock,
            [this] { return AppCopy{language}; }, std::move(calendar)});
    }

    // Gives a reference, not a copy, so a test that needs the task as it was before a change
    // copies it first. Deleted tasks keep their place in the store, so indices stay valid after a
    // delete.
    const TodoTask& task(int index) const { return services->store.tasks()[index]; }
    // Lets finished coroutines hand on their results.
    static void settle() { QCoreApplication::processEvents(); }

    AppLanguage language = AppLanguage::English;
    // Declared before actions so that it is destroyed after them; members go in reverse order, and
    // the actions work on these services.
    std::unique_ptr<test::TodayActionServices> services;
    std::unique_ptr<TodayListActions> actions;
};

// A title from outside (a friend's reminder, a calendar item) that ends in a right-to-left
// override: the messages around it still read in their own order.
class TodayListActionsOutsideTitleTest : public TodayListActionsTest {
protected:
    TodoTaskList seed() override { return {todayTask(QStringLiteral("Tea\u202E"))}; }
};

TEST_F(TodayListActionsOutsideTitleTest, ATitleCannotReorderTheMessageAroundIt)
{
    actions->toggleTask(task(0));
    ASSERT_TRUE(actions->feedback());
    // The trailing U+202E is gone from the expected text, and U+2068 and U+2069 isolate what is
    // left of the title, so its direction cannot spread to the words around it.
    EXPECT_EQ(actions->feedback()->message, QStringLiteral("Completed \u2068Tea\u2069"));
    actions->undo();
    services->clock.advance(160ms); // past the guard, so the snooze happens
    actions->snoozeTask(task(0));
    ASSERT_TRUE(actions->feedback());
    EXPECT_EQ(actions->feedback()->message, QStringLiteral("Snoozed \u2068Tea\u2069 for 10 minutes."));
}

TEST_F(TodayListActionsTest, CompletingShowsTheMessageWithUndoForTwoSecondsAndRecordsIt)
{
    // A copy: it keeps the id and the open status while the stored task changes.
    const TodoTask rent = task(0);
    actions->toggleTask(rent);
    EXPECT_EQ(task(0).status, TodoTaskStatus::Done);
    ASSERT_TRUE(actions->feedback());
    EXPECT_EQ(actions->feedback()->message,
              QStringLiteral("Completed ") + isolatedText(QStringLiteral("Pay rent")));
    EXPECT_EQ(actions->feedback()->action, TaskFeedback::Action::undoDone(rent.id));
    ASSERT_EQ(services->telemetry.of(TelemetryEvent::TaskCompleted).size(), 1u);
    EXPECT_EQ(
        services->telemetry.of(TelemetryEvent::TaskCompleted)[0].properties.at(QStringLiteral("surface")),
        TelemetryProperty::publicText(QStringLiteral("today_list")));

    // One millisecond short of the 2 s lifetime, so the message must still be there and Undo must
    // still work.
    services->clock.advance(1999ms);
    EXPECT_TRUE(actions->feedback());
    actions->undo();
    EXPECT_EQ(task(0).status, TodoTaskStatus::Todo);
    EXPECT_FALSE(actions->feedback());

    // Unattended, the message goes after 2 s; reopening a finished task says and records nothing.
    services->clock.advance(1s);
    // The second that has just passed outlasts the 0.16 s guard left by the undo; without it this
    // toggle would be dropped.
    actions->toggleTask(task(0));
    services->clock.advance(2s);
    EXPECT_FALSE(actions->feedback());
    actions->toggleTask(task(0));
    EXPECT_EQ(task(0).status, TodoTaskStatus::Todo);
    EXPECT_FALSE(actions->feedback());
    // Two completions in total: the first toggle and the one after the undo. Neither the undo nor
    // the reopening adds an event.
    EXPECT_EQ(services->telemetry.of(TelemetryEvent::TaskCompleted).size(), 2u);
}

TEST_F(TodayListActionsTest, ASecondToggleWithinTheGuardNeitherReachesTheStoreNorClaimsACompletion)
{
    const TodoTask rent = task(0);
    actions->toggleTask(rent);
    // Undo gets through although the toggle just before it has started the guard, and the task is
    // still pending afterwards. Only then does the next toggle test the guard.
    actions->undo();
    EXPECT_TRUE(actions->pendingTaskIDs().contains(rent.id));
    actions->toggleTask(rent);
    EXPECT_EQ(task(0).status, TodoTaskStatus::Todo);
    EXPECT_FALSE(actions->feedback());
    EXPECT_EQ(services->telemetry.of(TelemetryEvent::TaskCompleted).size(), 1u);

    // Another task is not blocked; after 0.16 s the first one is free again.
    actions->toggleTask(task(1));
    // The guard is kept per task id, so a change to one task leaves the others free.
    EXPECT_EQ(task(1).status, TodoTaskStatus::Done);
    services->clock.advance(160ms);
    // The guard ends at exactly 160 ms, not after it.
    EXPECT_TRUE(actions->pendingTaskIDs().isEmpty());
    actions->toggleTask(rent);
    EXPECT_EQ(task(0).status, TodoTaskStatus::Done);
}

// A delete or snooze that the guard drops did not happen: no message, nothing to undo. The
// message of the change that did happen stays.
TEST_F(TodayListActionsTest, DeleteAndSnoozeWithinTheGuardSayNothing)
{
    const TodoTask rent = task(0);
    actions->toggleTask(rent);
    actions->undo();
    // A marker without an action. If a dropped delete or snooze touched the feedback, this text
    // would be replaced or an action would appear.
    actions->showFeedback(QStringLiteral("earlier"));
    // The whole list is compared, so a change to any field of any task would show.
    const TodoTaskList before = services->store.tasks();
    actions->deleteTask(rent);
    actions->snoozeTask(rent);
    EXPECT_EQ(services->store.tasks(), before);
    ASSERT_TRUE(actions->feedback());
    EXPECT_EQ(actions->feedback()->message, QStringLiteral("earlier"));
    EXPECT_FALSE(actions->feedback()->action);

    services->clock.advance(160ms);
    actions->deleteTask(rent);
    // Deleting only stamps deletedAt; the task stays at index 0, which is what makes restoring
    // possible.
    EXPECT_TRUE(task(0).deletedAt);
    EXPECT_EQ(actions->feedback()->action, TaskFeedback::Action::restoreDeleted(rent.id));
}

TEST_F(TodayListActionsTest, DeleteOffersRestoreAndSnoozeOnlySays)
{
    language = AppLanguage::Chinese;
    actions->deleteTask(task(1));
    ASSERT_TRUE(task(1).deletedAt);
    EXPECT_EQ(actions->feedback()->message,
              QStringLiteral(u"已删除 ") + isolatedText(QStringLiteral("Buy milk")));
    actions->undo();
    EXPECT_FALSE(task(1).deletedAt);

    // Works at once because the guard of the delete and its undo holds the other task.
    actions->snoozeTask(task(0));
    EXPECT_EQ(task(0).status, TodoTaskStatus::Snoozed);
    // 600 s are the ten minutes of the message, counted from the clock, which has not moved in
    // this test.
    EXPECT_EQ(task(0).dueAt, todayNow().addSecs(600));
    EXPECT_EQ(actions->feedback()->message,
              AppCopy{AppLanguage::Chinese}.snoozedTask(isolatedText(QStringLiteral("Pay rent"))));
    EXPECT_FALSE(actions->feedback()->action);
    EXPECT_TRUE(services->telemetry.of(TelemetryEvent::TaskCompleted).empty());
}

// A snooze offers no undo: taking back while its message shows changes nothing and keeps the
// message, while a delete shown after it is still taken back.
TEST_F(TodayListActionsTest, UndoAfterASnoozeChangesNothingWhileADeleteStillComesBack)
{
    actions->snoozeTask(task(1));
    const TodoTaskList snoozed = services->store.tasks();
    ASSERT_EQ(snoozed[1].status, TodoTaskStatus::Snoozed);
    EXPECT_FALSE(actions->canUndo());
    // One second is past the 0.16 s guard but within the message's 2 s, so the undo below does
    // nothing because the snooze offers no action, not because of a guard or an expired message.
    services->clock.advance(1s);
    actions->undo();
    EXPECT_EQ(services->store.tasks(), snoozed);
    ASSERT_TRUE(actions->feedback());
    EXPECT_EQ(actions->feedback()->message,
              AppCopy{language}.snoozedTask(isolatedText(QStringLiteral("Buy milk"))));

    actions->deleteTask(task(0));
    ASSERT_TRUE(task(0).isDeleted());
    EXPECT_TRUE(actions->canUndo());
    actions->undo();
    EXPECT_FALSE(task(0).isDeleted());
    // The undo reverses the delete alone; the earlier snooze of the other task stays.
    EXPECT_EQ(task(1), snoozed[1]);
    EXPECT_FALSE(actions->feedback());
}

// The first message would end at 2000 ms. At 1500 + 1000 = 2500 ms the second still shows, so the
// older timer must not clear it; the second ends at 1500 + 2000 = 3500 ms, which the last advance
// reaches exactly.
TEST_F(TodayListActionsTest, ANewerMessageReplacesTheOlderAndLivesItsOwnTwoSeconds)
{
    actions->showFeedback(QStringLiteral("first"));
    services->clock.advance(1500ms);
    actions->showFeedback(QStringLiteral("second"));
    services->clock.advance(1000ms);
    ASSERT_TRUE(actions->feedback());
    EXPECT_EQ(actions->feedback()->message, QStringLiteral("second"));
    services->clock.advance(1000ms);
    EXPECT_FALSE(actions->feedback());
    EXPECT_EQ(task(0).status, TodoTaskStatus::Todo);
}

TEST_F(TodayListActionsTest, CreatingAppendsAManualTaskRecordsItAndAsksForItsFlight)
{
    const TodoTask created =
        actions->createTask({QStringLiteral("Call the bank"), QStringLiteral("About the card"),
                             TodoTaskPriority::Low, secondsFromNow(3600)});
    // The flight request finishes through the event loop, so its telemetry is read only after
    // this.
    settle();
    ASSERT_EQ(services->store.tasks().size(), 3);
    const TodoTask& stored = task(2);
    EXPECT_EQ(stored, created);
    EXPECT_EQ(stored.source, TodoTaskSource::Manual);
    EXPECT_EQ(stored.status, TodoTaskStatus::Todo);
    EXPECT_EQ(stored.detail, QStringLiteral("About the card"));
    EXPECT_EQ(stored.createdAt, todayNow());
    EXPECT_EQ(services->telemetry.of(TelemetryEvent::TaskCreated).size(), 1u);
    // The exact list matters: the new low-priority task does not displace the high-priority one at
    // the front, so no "next_action_changed" request may join it.
    EXPECT_EQ(services->telemetry.flightReasons(), QStringList{QStringLiteral("manual_task_created")});
    EXPECT_FALSE(actions->feedback());

    // A task due more than a day ago is completed at once.
    actions->createTask(
        {QStringLiteral("Old"), std::nullopt, TodoTaskPriority::Medium, secondsFromNow(-90000)});
    // 90000 s is 25 hours, past the 24-hour limit of 86400 s, so the task is stored at index 3
    // already done.
    EXPECT_EQ(task(3).status, TodoTaskStatus::Done);
}

TEST_F(TodayListActionsTest, AnEditChangesOnlyTheEditedFieldsEvenWhileTheGuardHoldsTheTask)
{
    TodoTask rent = task(0);
    actions->toggleTask(rent); // starts the guard, then reopen through Undo
    actions->undo();
    services->clock.advance(3s);
    // Read again after the undo, so the comparisons below use the task as it stands just before
    // the edit.
    rent = task(0);
    // The 3 s above have freed the task; this empty change takes the guard again, so the edit
    // below runs while it is held. Unlike a toggle, delete or snooze, an edit is not dropped then.
    ASSERT_TRUE(actions->mutate(rent.id, [] {}));
    actions->editTask(rent, {QStringLiteral("Pay rent today"), QStringLiteral("By noon"),
                             TodoTaskPriority::High, secondsFromNow(7200)});
    settle();
    EXPECT_EQ(task(0).title, QStringLiteral("Pay rent today"));
    EXPECT_EQ(task(0).detail, QStringLiteral("By noon"));
    // secondsFromNow counts from the fixed reference time, not from the advanced clock, so the
    // same call gives the same value before and after an advance.
    EXPECT_EQ(task(0).dueAt, secondsFromNow(7200));
    EXPECT_EQ(task(0).status, rent.status);
    EXPECT_EQ(task(0).createdAt, rent.createdAt);
    EXPECT_EQ(task(0).updatedAt, services->clock.now());
    const auto edited = services->telemetry.of(TelemetryEvent::TaskEdited);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].properties.at(QStringLiteral("priority")),
              TelemetryProperty::publicText(QStringLiteral("HIGH")));
    EXPECT_TRUE(services->telemetry.flightReasons().contains(QStringLiteral("task_edited")));

    // An active task whose new due time lies more than a day back is completed.
    services->clock.advance(3s);
    actions->editTask(task(1), {QStringLiteral("Buy milk"), std::nullopt, TodoTaskPriority::Medium,
                                secondsFromNow(-90000)});
    EXPECT_EQ(task(1).status, TodoTaskStatus::Done);
}

TEST_F(TodayListActionsTest, AnEditOfAVanishedTaskChangesNothingAndSaysSo)
{
    // Built but never put in the store, so its id matches nothing there.
    const TodoTask gone = todayTask(QStringLiteral("Gone"));
    const TodoTaskList before = services->store.tasks();
    actions->editTask(gone, {QStringLiteral("Renamed"), std::nullopt, TodoTaskPriority::High, std::nullopt});
    settle();
    EXPECT_EQ(services->store.tasks(), before);
    ASSERT_TRUE(actions->feedback());
    EXPECT_FALSE(actions->feedback()->action);
    EXPECT_TRUE(services->telemetry.of(TelemetryEvent::TaskEdited).empty());
    // No flight is presented either, so a failed edit stops before the step that asks for one.
    EXPECT_TRUE(services->presenter.tasks.empty());
}

TEST_F(TodayListActionsTest, TheDeadlineClockCompletesExpiredTasksAndRenewsTheDate)
{
    TodoTaskList tasks = services->store.tasks();
    // Due 86390 s ago, so it passes the one-day limit 10 s from now, between two ticks.
    tasks[1].dueAt = todayNow().addSecs(-86400 + 10);
    services->store.setTasks(tasks);
    actions->appear();
    EXPECT_EQ(task(1).status, TodoTaskStatus::Todo);
    // At 14 s the task has been past the limit for 4 s but stays open, and the date is unchanged:
    // both are renewed only by the tick at 15 s.
    services->clock.advance(14s);
    EXPECT_EQ(actions->currentDate(), todayNow());
    EXPECT_EQ(task(1).status, TodoTaskStatus::Todo);
    services->clock.advance(1s);
    EXPECT_EQ(actions->currentDate(), secondsFromNow(15));
    EXPECT_EQ(task(1).status, TodoTaskStatus::Done);
}

TEST_F(TodayListActionsTest, ChangingTheFirstActiveTaskAsksForTheNextFlight)
{
    // Completing "Pay rent" puts "Buy milk" first, which is the change that asks for a flight.
    actions->toggleTask(task(0));
    settle();
    EXPECT_EQ(services->telemetry.flightReasons(), QStringList{QStringLiteral("next_action_changed")});
    services->clock.advance(3s);
    actions->snoozeTask(task(1)); // stays first: no new flight
    settle();
    EXPECT_EQ(services->telemetry.flightReasons().size(), 1);
}

// A task that moves first only because time passed (it fell overdue) is noticed at the next
// tick of the deadline clock.
TEST_F(TodayListActionsTest, ATaskFallingOverdueAsksForTheNextFlightAtTheNextTick)
{
    TodoTaskList tasks = services->store.tasks();
    tasks[1].dueAt = secondsFromNow(20);
    services->store.setTasks(tasks);
    // Lets any request caused by setTasks arrive before the baseline is taken, so it is not
    // counted as the tick's.
    settle();
    const QStringList before = services->telemetry.flightReasons();
    actions->appear();
    services->clock.advance(15s);
    settle();
    EXPECT_EQ(services->telemetry.flightReasons(), before) << "still first: the high-priority task";
    // The second tick comes at 30 s, when the task due at 20 s is overdue and passes the
    // high-priority one. At the first tick, 15 s, it was not yet due.
    services->clock.advance(15s);
    settle();
    EXPECT_EQ(services->telemetry.flightReasons().size(), before.size() + 1);
    EXPECT_EQ(services->telemetry.flightReasons().value(before.size()),
              QStringLiteral("next_action_changed"));
}

TEST_F(TodayListActionsTest, ADemoFlightThatWasSkippedIsReported)
{
    services->presenter.outcome = ReminderScheduleOutcome::skipped(ReminderSkipReason::RateLimited);
    actions->showDemoFlight();
    settle();
    ASSERT_TRUE(actions->feedback());
    EXPECT_EQ(actions->feedback()->message, AppCopy{}.demoFlightSkipped(ReminderSkipReason::RateLimited));

    // Lets the first message run out, so the missing feedback below speaks for the second flight
    // alone.
    services->clock.advance(3s);
    services->presenter.outcome = ReminderScheduleOutcome::shown();
    actions->showDemoFlight();
    settle();
    EXPECT_FALSE(actions->feedback());
}

TEST_F(TodayListActionsTest, CalendarRefreshesRunOnAppearingAndEveryTenMinutesAndSurviveThePage)
{
    auto calendar = std::make_shared<test::FakeCalendarImport>();
    actions = makeActions(calendar);
    actions->appear();
    settle();
    ASSERT_EQ(calendar->calls.size(), 1u);
    EXPECT_EQ(calendar->calls[0].reason, CalendarImportRefreshReason::Automatic);
    EXPECT_FALSE(calendar->calls[0].showUserFeedback);
    // The second call comes from the ten-minute timer that appear() started, with no further
    // action by the test.
    services->clock.advance(600s);
    EXPECT_EQ(calendar->calls.size(), 2u);

    // A manual refresh passes its reason, report wish and pane on.
    actions->refreshCalendarImports(CalendarImportRefreshReason::Manual, true,
                                    CalendarPrivacyPane::Reminders);
    settle();
    EXPECT_EQ(calendar->calls.back().reason, CalendarImportRefreshReason::Manual);
    EXPECT_TRUE(calendar->calls.back().showUserFeedback);
    EXPECT_EQ(calendar->calls.back().pane, CalendarPrivacyPane::Reminders);

    // The page goes while a refresh is still running: the refresh ends without it.
    calendar->holds = true;
    actions->refreshCalendarImports(CalendarImportRefreshReason::Manual, true, std::nullopt);
    // Destroys the actions while the refresh is suspended inside the fake. The test holds its own
    // share of the calendar, so releasing it afterwards is still possible.
    actions.reset();
    calendar->release();
    settle();
    services->clock.advance(700s);
    // Four calls: on appearing, after ten minutes, and two manual ones. The 700 s would include
    // another ten-minute refresh if the timer outlived the page.
    EXPECT_EQ(calendar->calls.size(), 4u);
}

} // namespace
} // namespace vellomark
