/*
 * Runs the scheduler on a fake clock and checks when it asks for a flight, what it records and how
 * long it waits before looking again. Task or setting changes and the end of a request lead to one
 * pending evaluation; an evaluation either asks for a due reminder through the closure of
 * `FlightRequests` or waits for the next trigger. The answer then decides between recording the
 * reminder and trying again later. Time moves only through `clock.advance`, so the delays can be
 * compared to the millisecond. A test starts with `launch`, which fills the task store before the
 * scheduler exists.
 */
#include "FlightReminders/Core/DueTaskReminderScheduler.h"
#include "FlightReminders/FlightReminderTestSupport.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QTimeZone>

#include <coroutine>
#include <ctime>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

using test::dueTask;
using Phase = DueTaskReminderPhase;

const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// Holds flight requests until the test lets them go.
class Gate {
public:
    // Makes the gate awaitable. While it is open, `await_ready` returns true and the request runs
    // on without suspending; while it is closed, the coroutine is parked until `release`.
    auto wait()
    {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const { return gate.open_; }
            // There is room for one handle, so just one request may wait at a time. That is enough
            // while the scheduler runs no second evaluation beside the first.
            void await_suspend(std::coroutine_handle<> handle) { gate.waiting_ = handle; }
            void await_resume() const {}
        };
        return Awaiter{*this};
    }
    void close() { open_ = false; }
    // Opens the gate and continues the parked request inside this call, so a test can check the
    // outcome on the next line. The handle is taken out before resuming, so `isHolding` is already
    // false while the coroutine runs on.
    void release()
    {
        open_ = true;
        if (auto handle = std::exchange(waiting_, {})) {
            handle.resume();
        }
    }
    bool isHolding() const { return static_cast<bool>(waiting_); }

private:
    bool open_ = true;
    std::coroutine_handle<> waiting_;
};

// The flights the scheduler asked for, answered by `answer` (shown by default).
struct FlightRequests {
    struct Call {
        QString title;
        Phase phase;
        qint64 millisecondsAfterStart;
    };
    std::vector<Call> calls;
    std::function<ReminderScheduleOutcome(int index)> answer = [](int) {
        return ReminderScheduleOutcome::shown();
    };
    Gate gate;

    DueTaskReminderScheduler::ScheduleReminder closure(test::FakeClock& clock)
    {
        // A plain lambda that passes on the task returned by `respond`, not a coroutine itself. It
        // keeps a pointer to this object and a reference to the clock, so both must outlive the
        // requests.
        return [this, &clock](const TodoTask& task, Phase phase) -> QCoro::Task<ReminderScheduleOutcome> {
            return respond(task.title, phase, kStart.msecsTo(clock.now()));
        };
    }

    // Takes the title by value, which puts a copy in the coroutine frame. The task the scheduler
    // passed by reference may be gone when a held request goes on.
    QCoro::Task<ReminderScheduleOutcome> respond(QString title, Phase phase, qint64 at)
    {
        calls.push_back({title, phase, at});
        // Fixed before the wait, since `calls` could grow while the request is held and the answer
        // must match this call.
        const int index = static_cast<int>(calls.size()) - 1;
        co_await gate.wait();
        co_return answer(index);
    }

    std::vector<qint64> times() const
    {
        std::vector<qint64> result;
        for (const auto& call : calls) {
            result.push_back(call.millisecondsAfterStart);
        }
        return result;
    }
};

class DueTaskReminderSchedulerTest : public test::IsolatedHomeTest {
protected:
    std::unique_ptr<DueTaskReminderScheduler> makeScheduler()
    {
        // Reads the history from the defaults anew, so calling this a second time acts like a
        // restart of the application.
        return std::make_unique<DueTaskReminderScheduler>(taskStore, settingsStore, PrivacyLogger(),
                                                          DueTaskReminderHistory(defaults), clock,
                                                          requests.closure(clock));
    }

    void launch(TodoTaskList tasks)
    {
        // Set before the scheduler is made, so the first evaluation comes from `start` and not
        // from a change of tasks.
        taskStore.setTasks(std::move(tasks));
        scheduler = makeScheduler();
        scheduler->start();
    }

    // A task due `minutes` after the start, created an hour before the start.
    TodoTask dueIn(const QString& title, int minutes)
    {
        // With the ten-minute lead these tests start from, a task due in less than ten minutes has
        // its lead already behind it at launch: due at 9:05 means a lead at 8:55, after the
        // creation at 8:00.
        return dueTask(title, kStart.addSecs(minutes * 60), kStart.addSecs(-3600));
    }

    std::chrono::milliseconds pendingDelay() const
    {
        // -1 ms stands for nothing pending and cannot be mistaken for a real delay.
        return scheduler->pendingEvaluation() ? scheduler->pendingEvaluation()->delay : -1ms;
    }

    // Declared before the members that refer to it. Members are destroyed in reverse order, so the
    // scheduler goes first, while the clock, stores and requests it uses still exist.
    test::FakeClock clock{kStart};
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore settingsStore{defaults};
    TaskStore taskStore{{}, nullptr, {}, clock};
    FlightRequests requests;
    test::MemoryLogSink log;
    std::unique_ptr<DueTaskReminderScheduler> scheduler;
};

TEST_F(DueTaskReminderSchedulerTest, ShowsDueRemindersOnePer7350MsAndRetriesASkipEveryMinute)
{
    // The first three requests are shown and all later ones refused, so D is asked for again and
    // again.
    requests.answer = [](int index) {
        return index < 3 ? ReminderScheduleOutcome::shown()
                         : ReminderScheduleOutcome::skipped(ReminderSkipReason::RateLimited);
    };
    launch({dueIn(QStringLiteral("A"), 5), dueIn(QStringLiteral("B"), 6), dueIn(QStringLiteral("C"), 7),
            dueIn(QStringLiteral("D"), 8)});
    // The log line lists the names of the metadata keys but not their values; the same holds for
    // the other events checked here.
    EXPECT_TRUE(log.contains(QStringLiteral("event=due_task_reminder_scheduler_started metadata_keys=")));
    EXPECT_EQ(pendingDelay(), 350ms);

    clock.advance(150s);
    // The first evaluation comes at 350 ms, and a shown reminder is followed by a pause of 7350
    // ms: 350, 7700, 15050, 22400. The refusal at 22400 changes the step to 60 s, giving 82400 and
    // 142400. The earliest deadline, at five minutes, lies beyond the 150 s covered.
    EXPECT_EQ(requests.times(), (std::vector<qint64>{350, 7700, 15050, 22400, 82400, 142400}));
    EXPECT_EQ(requests.calls[3].title, QStringLiteral("D"));
    EXPECT_EQ(requests.calls[5].title, QStringLiteral("D"));
    EXPECT_EQ(scheduler->history().entries().size(), 3)
        << "each shown reminder is remembered, skipped ones not";
    // This is the delay as it was set after the refusal at 142.4 s. It does not shrink as the
    // clock moves on to 150 s.
    EXPECT_EQ(pendingDelay(), 60s);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "event=due_task_reminder_candidate_found metadata_keys=candidate_count,lead_minutes,phase")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("event=due_task_reminder_recorded metadata_keys=lead_minutes,phase")));
    EXPECT_TRUE(log.contains(QStringLiteral("event=due_task_reminder_deferred metadata_keys=reason")));
}

TEST_F(DueTaskReminderSchedulerTest, WaitsForTheNextTriggerWithItsTolerance)
{
    launch({dueIn(QStringLiteral("A"), 190)}); // lead reminder at 3 h
    clock.advance(350ms);
    EXPECT_TRUE(requests.calls.empty());
    ASSERT_TRUE(scheduler->pendingEvaluation());
    // The evaluation ran 350 ms after the start, so that much is taken off the three hours to keep
    // the trigger at its exact time.
    EXPECT_EQ(scheduler->pendingEvaluation()->delay, 10800s - 350ms);
    EXPECT_EQ(scheduler->pendingEvaluation()->tolerance, 60s);
    EXPECT_TRUE(log.contains(QStringLiteral("event=due_task_reminder_next_check_scheduled "
                                            "metadata_keys=deadline_enabled,delay_seconds,lead_minutes")));

    clock.advance(10800s - 350ms);
    ASSERT_EQ(requests.calls.size(), 1u);
    EXPECT_EQ(requests.calls[0].phase, Phase::Lead);
    EXPECT_EQ(requests.calls[0].millisecondsAfterStart, 10800'000);
    clock.advance(7350ms);
    // Lead and deadline are ten minutes apart, and the pause after the lead has used up 7350 ms of
    // them.
    EXPECT_EQ(pendingDelay(), 600s - 7350ms) << "then the deadline reminder";
    clock.advance(600s);
    ASSERT_EQ(requests.calls.size(), 2u);
    EXPECT_EQ(requests.calls[1].phase, Phase::Deadline);
    EXPECT_EQ(requests.calls[1].millisecondsAfterStart, 11400'000);
    clock.advance(7350ms);
    // Both reminders are recorded and no other task is left, so no timer is kept running.
    EXPECT_FALSE(scheduler->pendingEvaluation());
    EXPECT_TRUE(log.contains(QStringLiteral("event=due_task_reminder_scheduler_idle metadata_keys=")));
}

TEST_F(DueTaskReminderSchedulerTest, TimerToleranceByDelay)
{
    // Below 5 s the tolerance is 100 ms, and below 60 s it is 1 s. From there on it is a twentieth
    // of the delay, up to 60 s: 60 s gives 3 s, 1200 s gives exactly 60 s, and 10800 s stays at 60
    // s instead of 540 s.
    const std::pair<std::chrono::milliseconds, std::chrono::milliseconds> cases[] = {
        {50ms, 100ms}, {4999ms, 100ms}, {5s, 1s},      {20s, 1s},     {59999ms, 1s},
        {60s, 3s},     {1200s, 60s},    {10800s, 60s}, {86400s, 60s},
    };
    for (const auto& [delay, tolerance] : cases) {
        EXPECT_EQ(DueTaskReminderScheduler::timerTolerance(delay), tolerance) << delay.count();
    }
}

TEST_F(DueTaskReminderSchedulerTest, ChangesOfTasksAndReminderSettingsEvaluateAfter350Ms)
{
    launch({});
    clock.advance(350ms);
    EXPECT_FALSE(scheduler->pendingEvaluation()) << "no dated task: idle";

    settingsStore.updateFlightReminderSoundEnabled(false);
    settingsStore.updateFlightReminderFrequency(FlightReminderFrequency::High);
    settingsStore.updateLanguage(AppLanguage::Chinese);
    settingsStore.updateFlightReminderLeadTime(FlightReminderLeadTime::TenMinutes); // unchanged value
    EXPECT_FALSE(scheduler->pendingEvaluation()) << "other settings start nothing";

    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"lead time", [&] { settingsStore.updateFlightReminderLeadTime(FlightReminderLeadTime::OneHour); }},
        {"deadline option", [&] { settingsStore.updateFlightReminderAtDeadlineEnabled(false); }},
        {"switch", [&] { settingsStore.updateFlightRemindersEnabled(false); }},
        {"tasks", [&] { taskStore.setTasks({dueIn(QStringLiteral("A"), 300)}); }},
    };
    for (const auto& entry : changes) {
        SCOPED_TRACE(entry.name);
        // Lets the evaluation started by the previous change run out, so the 350 ms seen below
        // belong to this change. Even the switch to off starts one.
        clock.advance(1s);
        entry.change();
        EXPECT_EQ(pendingDelay(), 350ms);
    }
    EXPECT_TRUE(requests.calls.empty());
}

TEST_F(DueTaskReminderSchedulerTest, SwitchedOffItWaitsForAChangeAndThenCatchesUp)
{
    settingsStore.updateFlightRemindersEnabled(false);
    launch({dueIn(QStringLiteral("A"), 5), dueIn(QStringLiteral("B"), 6)});
    clock.advance(350ms);
    EXPECT_TRUE(
        log.contains(QStringLiteral("event=due_task_reminder_scheduler_paused metadata_keys=reason")));
    EXPECT_FALSE(scheduler->pendingEvaluation());
    // Both tasks pass their due times, 9:05 and 9:06, while reminders are off.
    clock.advance(3600s);
    EXPECT_TRUE(requests.calls.empty());

    settingsStore.updateFlightRemindersEnabled(true);
    clock.advance(30s);
    ASSERT_EQ(requests.calls.size(), 2u) << "both leads were replaced by their deadlines, shown one by one";
    EXPECT_EQ(requests.calls[0].phase, Phase::Deadline);
    EXPECT_EQ(requests.calls[1].phase, Phase::Deadline);
    // 350 ms went by before the hour and another 350 ms follow the switch, so the first request
    // comes at 3600.7 s.
    EXPECT_EQ(requests.calls[0].millisecondsAfterStart, 3600'000 + 350 + 350);
    EXPECT_EQ(requests.calls[1].millisecondsAfterStart - requests.calls[0].millisecondsAfterStart, 7350);
}

TEST_F(DueTaskReminderSchedulerTest, ChangeDuringARequestIsServed200MsAfterIt)
{
    launch({dueIn(QStringLiteral("A"), 5), dueIn(QStringLiteral("B"), 6)});
    // Closed before the first evaluation at 350 ms, so that the request for A is caught in flight.
    requests.gate.close();
    clock.advance(350ms);
    ASSERT_TRUE(requests.gate.isHolding());
    EXPECT_TRUE(scheduler->isEvaluating());

    // The list is the same as before, but setting it still counts as a change.
    taskStore.setTasks(taskStore.tasks()); // a change while the flight is being asked for
    EXPECT_EQ(pendingDelay(), 350ms);
    clock.advance(350ms);
    EXPECT_EQ(requests.calls.size(), 1u) << "no second evaluation while one runs";

    requests.gate.release();
    EXPECT_FALSE(scheduler->isEvaluating());
    // The evaluation that came up during the request was not run but remembered. A is recorded as
    // shown once its request ends, so the follow-up goes on to B.
    EXPECT_EQ(pendingDelay(), 200ms) << "the follow-up replaces the 7.35-s pause";
    clock.advance(200ms);
    ASSERT_EQ(requests.calls.size(), 2u);
    EXPECT_EQ(requests.calls[1].title, QStringLiteral("B"));
}

TEST_F(DueTaskReminderSchedulerTest, SchedulerGoneDuringARequestRecordsNothing)
{
    launch({dueIn(QStringLiteral("A"), 5)});
    requests.gate.close();
    clock.advance(350ms);
    ASSERT_TRUE(requests.gate.isHolding());
    // The scheduler is destroyed while its request is parked. The gate belongs to the test and is
    // opened afterwards, so the answer "shown" comes back with nobody left to record it.
    scheduler.reset();
    requests.gate.release();
    EXPECT_TRUE(DueTaskReminderHistory(defaults).entries().isEmpty());
}

TEST_F(DueTaskReminderSchedulerTest, NearTriggerWaitsAtLeast200Ms)
{
    // The lead falls 450 ms after the start. The evaluation at 350 ms finds 100 ms left, which is
    // raised to 200 ms, so the request comes at 550 ms.
    TodoTask task = dueTask(QStringLiteral("A"), kStart.addMSecs(350 + 100 + 600'000), kStart.addSecs(-3600));
    launch({task});
    clock.advance(350ms);
    EXPECT_EQ(pendingDelay(), 200ms);
    clock.advance(200ms);
    EXPECT_EQ(requests.calls.size(), 1u);
}

// A restart must not repeat a shown lead, whatever the time zone or a daylight-saving
// change in between: due times and history are instants.
TEST_F(DueTaskReminderSchedulerTest, RestartAcrossZoneAndDaylightSavingChangesNeverRepeatsOrSkipsALead)
{
    // Declared ahead of `zone` because locals are destroyed in reverse order; the C library then
    // rereads TZ once its old value is back.
    struct ZoneReset {
        ~ZoneReset() { tzset(); }
    } zoneReset; // after `zone` has put TZ back
    test::ScopedEnvironment zone;
    const auto setZone = [&](const char* name) {
        zone.set("TZ", QString::fromLatin1(name));
        tzset();
    };
    setZone("America/New_York");
    // 2026-03-08: clocks in New York go from 02:00 EST to 03:00 EDT. Due 03:30 EDT
    // (07:30 UTC) with a one-hour lead: the lead falls at 01:30 EST (06:30 UTC).
    const QTimeZone newYork("America/New_York");
    const QDateTime due(QDate(2026, 3, 8), QTime(3, 30), newYork);
    clock.setNow(QDateTime(QDate(2026, 3, 8), QTime(0, 0), newYork));
    settingsStore.updateFlightReminderLeadTime(FlightReminderLeadTime::OneHour);
    const TodoTask task = dueTask(QStringLiteral("A"), due, clock.now().addSecs(-86400));
    launch({task});

    // The start is midnight EST, 05:00 UTC, so the lead at 06:30 UTC comes after 90 minutes and
    // has been recorded by now.
    clock.advance(std::chrono::hours(1) + 45min); // to 01:45 EST, past the lead
    ASSERT_EQ(requests.calls.size(), 1u);
    EXPECT_EQ(requests.calls[0].phase, Phase::Lead);

    scheduler.reset(); // quit; the next launch is in another zone
    setZone("Asia/Tokyo");
    scheduler = makeScheduler();
    scheduler->start();
    // Runs from 06:45 to 09:45 UTC, past the due time at 07:30 UTC.
    clock.advance(std::chrono::hours(3));
    ASSERT_EQ(requests.calls.size(), 2u) << "the lead is not shown again";
    EXPECT_EQ(requests.calls[1].phase, Phase::Deadline);
    // QDateTime compares instants, so this holds whatever zone is set at the moment.
    EXPECT_EQ(kStart.addMSecs(requests.calls[1].millisecondsAfterStart), due.toUTC());

    scheduler.reset();
    setZone("Europe/London");
    scheduler = makeScheduler();
    scheduler->start();
    clock.advance(std::chrono::hours(24));
    EXPECT_EQ(requests.calls.size(), 2u) << "nothing is repeated";
}

} // namespace
} // namespace vellomark
