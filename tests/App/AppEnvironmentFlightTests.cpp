/*
 * Runs the flight reminders through a fully booted environment with a fake clock, a fake panel and
 * a real task store. Tasks put into the store make the due-task scheduler plan a lead and a
 * deadline reminder; what flies is recorded in the panel record, whose callbacks the tests then
 * call. The fakes outlive each environment, so booting twice acts as a restart on the same
 * settings, database and clock. Demo flights and the open action go through the request facade
 * instead of the scheduler.
 */
#include "App/AppEnvironment.h"
#include "App/FakeAppDependencies.h"
#include "Core/NotificationHub.h"
#include "FlightReminders/Core/DueTaskReminderPolicy.h"
#include "FlightReminders/FlightReminderTestSupport.h"
#include "support/AwaitTask.h"
#include "support/FakeDisplayMirroringSource.h"
#include "support/FakeFrontmostApplicationSource.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

class AppEnvironmentFlightTest : public test::IsolatedHomeTest {
protected:
    AppEnvironment& boot()
    {
        // The old environment must be gone before the next one starts, as at a real quit.
        // Assigning over it would build the new one while the old one still held the same database
        // and fakes.
        environment.reset();
        AppEnvironment::Dependencies dependencies = fakes.make();
        dependencies.makeFlightReminderPanel = [record = panel] {
            return std::make_unique<test::FakeFlightReminderPanel>(record);
        };
        dependencies.frontmostApplication = frontmost;
        dependencies.displayMirroring = std::make_shared<FakeDisplayMirroringSource>();
        environment = AppEnvironment::bootstrap(std::move(dependencies));
        return *environment;
    }

    // Reaches the concrete presenter behind the scheduler interface to read its mute. The cast is
    // unchecked, so it holds only while bootstrap installs a LocalReminderScheduler.
    LocalReminderScheduler& presenter()
    {
        return static_cast<LocalReminderScheduler&>(environment->reminderScheduler());
    }

    // Due an hour after the fake clock's start, created the day before.
    TodoTask dueTask() const
    {
        return test::dueTask(QStringLiteral("Report"), fakes.clock.now().addSecs(3600),
                             fakes.clock.now().addSecs(-86400));
    }

    // Turns the recorded flights back into phases by their banner. Every style other than Deadline
    // counts as Lead, so a demo flight would be taken for a lead too; use it only where due tasks
    // alone have flown.
    std::vector<DueTaskReminderPhase> shownPhases() const
    {
        std::vector<DueTaskReminderPhase> phases;
        for (const auto& show : panel->shows) {
            phases.push_back(show.bannerStyle == FlightReminderBannerStyle::Deadline
                                 ? DueTaskReminderPhase::Deadline
                                 : DueTaskReminderPhase::Lead);
        }
        return phases;
    }

    test::FakeAppDependencies fakes;
    // An alias into fakes, which must therefore stay declared before it.
    test::FakeClock& clock = fakes.clock;
    std::shared_ptr<test::PanelRecord> panel = std::make_shared<test::PanelRecord>();
    std::shared_ptr<FakeFrontmostApplicationSource> frontmost =
        std::make_shared<FakeFrontmostApplicationSource>();
    test::MemoryLogSink log;
    std::unique_ptr<AppEnvironment> environment;
};

TEST_F(AppEnvironmentFlightTest, DueTasksFlyThroughTheGateAndARestartDoesNotRepeatAShownLead)
{
    AppEnvironment& env = boot();
    ASSERT_NE(env.dueTaskReminderScheduler(), nullptr);
    EXPECT_TRUE(env.dueTaskReminderScheduler()->isStarted());
    DueTaskReminderScheduler* started = env.dueTaskReminderScheduler();
    env.startDueTaskReminderSchedulerIfNeeded();
    EXPECT_EQ(env.dueTaskReminderScheduler(), started) << "a second call changes nothing";
    const TodoTask task = dueTask();
    env.taskStore().setTasks({task});

    // The task is due at 3600 s and the lead time is 600 s, which gives 3000 s. Stopping one
    // second short proves that the reminder is not early.
    clock.advance(2999s); // the lead reminder is due at 3000 s
    EXPECT_TRUE(panel->shows.empty());
    clock.advance(1s);
    ASSERT_EQ(panel->shows.size(), 1u);
    EXPECT_EQ(panel->shows[0].task.id, task.id);
    EXPECT_EQ(panel->shows[0].actions.completeTitle, QStringLiteral("Done"));
    EXPECT_TRUE(log.contains(QStringLiteral("event=airplane_reminder_shown metadata_keys=priority,reason")));

    // From here on env and started refer to the destroyed environment, so the rest goes through
    // the environment member.
    boot(); // quit and launch again: the task comes back from the database
    // The clock now stands at 6600 s, past both the lead at 3000 s and the deadline at 3600 s. A
    // forgotten lead would show up as a second Lead entry.
    clock.advance(3600s);
    EXPECT_EQ(shownPhases(), (std::vector<DueTaskReminderPhase>{DueTaskReminderPhase::Lead,
                                                                DueTaskReminderPhase::Deadline}));

    // The flight's primary action completes the task; the history then forgets it.
    panel->shows.back().actions.complete(task.id);
    // setTasks replaced the samples with this one task, so first() is the right one.
    EXPECT_EQ(environment->taskStore().tasks().first().status, TodoTaskStatus::Done);
    // The scheduler reacts to the completed task on the clock, not within the callback.
    clock.advance(1s);
    EXPECT_TRUE(environment->dueTaskReminderScheduler()->history().entries().isEmpty());
}

TEST_F(AppEnvironmentFlightTest, StoredSwitchOffLeavesThePresenterUnmutedAndTheGateClosed)
{
    // Written before boot so that start-up already finds the switch off.
    fakes.defaults->setBool(SettingsKey::kFlightRemindersEnabled, false);
    AppEnvironment& env = boot();
    EXPECT_FALSE(presenter().isMuted()) << "the presenter's mute starts off at every launch";
    env.taskStore().setTasks({dueTask()});
    // Two hours pass both the lead and the deadline, so an open gate would have shown at least one
    // flight.
    clock.advance(2h);
    EXPECT_TRUE(panel->shows.empty());
    EXPECT_TRUE(
        log.contains(QStringLiteral("event=due_task_reminder_scheduler_paused metadata_keys=reason")));

    EXPECT_EQ(test::awaitTask(env.flightReminderRequests().showDemoFlightReminder()),
              ReminderScheduleOutcome::shown());
    EXPECT_EQ(panel->shows.size(), 1u) << "the demo flies anyway";
}

TEST_F(AppEnvironmentFlightTest, SettingsFacadeAnnouncesTheChangeAndMutesThePresenter)
{
    AppEnvironment& env = boot();
    env.taskStore().setTasks({dueTask()});
    // A flight has to be on screen first, otherwise switching reminders off would have nothing to
    // take down.
    ASSERT_EQ(test::awaitTask(env.flightReminderRequests().showDemoFlightReminder()),
              ReminderScheduleOutcome::shown());
    QSignalSpy willChange(&env.settingsCommands(), &SettingsCommands::willChange);
    env.settingsCommands().updateFlightRemindersEnabled(false);
    // The flight leaves the screen as part of the setting change, without a clock step.
    EXPECT_EQ(panel->onScreen, -1);
    EXPECT_TRUE(presenter().isMuted());
    env.settingsCommands().updateFlightReminderFrequency(FlightReminderFrequency::High);
    env.settingsCommands().updateFlightReminderLeadTime(FlightReminderLeadTime::OneHour);
    // One announcement for each of the three setters called since the spy was set up.
    EXPECT_EQ(willChange.size(), 3);
    EXPECT_EQ(fakes.defaults->stringValue(SettingsKey::kFlightReminderLeadTime), QStringLiteral("oneHour"));
}

TEST_F(AppEnvironmentFlightTest, OpenActionShowsTheTodayListAndThenPointsItAtTheTask)
{
    AppEnvironment& env = boot();
    int opened = 0;
    env.mainWindowOpening().setOpener([&] { ++opened; });
    std::vector<QVariant> objects;
    // The observer is tied to context, which is declared after objects and so is destroyed before
    // the list the callback writes to.
    QObject context;
    NotificationHub::defaultHub().observe(NotificationName::openTodayList, &context,
                                          [&](const QVariant& object) { objects.push_back(object); });
    const QUuid id = QUuid::createUuid();
    env.flightReminderRequests().makeFlightReminderActions().openDetails(id);
    EXPECT_EQ(opened, 1);
    // The window needs 80 ms before the first post, which carries no object and only selects the
    // list.
    clock.advance(80ms);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_FALSE(objects[0].isValid());
    // At 120 ms in total the second post names the task. It has to come after the list is open, or
    // there would be nothing to point at the task.
    clock.advance(40ms);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].value<QUuid>(), id);
}

} // namespace
} // namespace vellomark
