/*
 * Drives FlightReminderRequests from a trigger to an outcome, with a real LocalReminderScheduler
 * behind it and fakes for the panel, clock, frontmost application and display mirroring. A request
 * passes the checks of FlightReminderRequests first (known reason, reminders switched on, no
 * recent duplicate) and then those of the scheduler, which may still skip it. The tests read the
 * result from the outcome, the panel record, the log and the telemetry. Time moves through the
 * fake clock, so windows are measured exactly. Callbacks made by the requests object are also
 * called after it is destroyed.
 */
#include "FlightReminders/Core/FlightReminderRequests.h"
#include "FlightReminders/Core/LocalReminderScheduler.h"
#include "FlightReminders/FlightReminderTestSupport.h"
#include "support/AwaitTask.h"
#include "support/FakeClock.h"
#include "support/FakeDisplayMirroringSource.h"
#include "support/FakeFrontmostApplicationSource.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

using Outcome = ReminderScheduleOutcome;
using Reason = ReminderSkipReason;

const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

class FlightReminderRequestsTest : public test::IsolatedHomeTest {
protected:
    // The body runs after the member initialisers, so the stores, fakes and clock below already
    // exist here. The presenter has to be made first, as requests is built on it.
    FlightReminderRequestsTest()
    {
        presenter = std::make_unique<LocalReminderScheduler>(
            PrivacyLogger(), std::make_unique<test::FakeFlightReminderPanel>(panel),
            ConservativeReminderContext(frontmost, mirroring), clock);
        requests = std::make_unique<FlightReminderRequests>(
            taskStore, settingsStore, *presenter, telemetry, PrivacyLogger(), clock,
            [this](const QUuid& id) { opened.push_back(id); });
    }

    Outcome ask(const TodoTask& task, const QString& reason,
                ReminderScheduleOptions options = FlightReminderRequests::productOptions())
    {
        return test::awaitTask(requests->scheduleFlightReminder(task, reason, options));
    }

    // Counts lines equal to the whole text, not lines containing it, so a rejection logged with
    // reason alone is not counted as one with reason,trigger.
    int linesWith(const QString& line) const { return static_cast<int>(log.lines().count(line)); }

    test::FakeClock clock{kStart};
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalSettingsStore settingsStore{defaults};
    // A is due in an hour with MEDIUM priority, B has no due date but HIGH priority, and B comes
    // first in the Today order.
    TodoTask taskA = test::dueTask(QStringLiteral("A"), kStart.addSecs(3600), kStart.addSecs(-60));
    TodoTask taskB = test::dueTask(QStringLiteral("B"), std::nullopt, kStart.addSecs(-60),
                                   [](TodoTask& t) { t.priority = TodoTaskPriority::High; });
    TaskStore taskStore{{taskA, taskB}, nullptr, {}, clock};
    std::shared_ptr<test::PanelRecord> panel = std::make_shared<test::PanelRecord>();
    std::shared_ptr<FakeFrontmostApplicationSource> frontmost =
        std::make_shared<FakeFrontmostApplicationSource>();
    std::shared_ptr<FakeDisplayMirroringSource> mirroring = std::make_shared<FakeDisplayMirroringSource>();
    test::RecordingTelemetry telemetry;
    std::vector<QUuid> opened;
    test::MemoryLogSink log;
    std::unique_ptr<LocalReminderScheduler> presenter;
    // Declared last, so it is destroyed first, while the presenter and stores it was given still
    // exist.
    std::unique_ptr<FlightReminderRequests> requests;
};

TEST_F(FlightReminderRequestsTest, UnknownReasonIsRefusedWhateverTheOptions)
{
    // The reason is one letter short of manual_task_created and so matches none of the known ones.
    // The demo options do not get it through either.
    EXPECT_EQ(ask(taskA, QStringLiteral("manual_task_creatd"), FlightReminderRequests::demoOptions()),
              Outcome::skipped(Reason::UnsupportedTrigger));
    EXPECT_EQ(linesWith(QStringLiteral("event=flight_reminder_rejected metadata_keys=reason,trigger")), 1);
    EXPECT_TRUE(panel->shows.empty());
}

TEST_F(FlightReminderRequestsTest, SwitchedOffRefusesAllButTheDemo)
{
    settingsStore.updateFlightRemindersEnabled(false);
    EXPECT_EQ(ask(taskA, QStringLiteral("task_edited")), Outcome::skipped(Reason::Muted));
    // The refusal comes before the duplicate entry is taken; otherwise a trigger right after
    // switching back on would be held to be a repeat.
    EXPECT_TRUE(requests->recentProductFlightReminderRequests().isEmpty()) << "no duplicate entry is left";
    EXPECT_EQ(linesWith(QStringLiteral("event=flight_reminder_rejected metadata_keys=reason")), 1);

    EXPECT_EQ(test::awaitTask(requests->showDemoFlightReminder()), Outcome::shown());
    ASSERT_EQ(panel->shows.size(), 1u);
    EXPECT_EQ(panel->shows[0].task.id, taskB.id) << "the demo shows the first task of the Today order";
}

TEST_F(FlightReminderRequestsTest, ProductTriggersForOneTaskAreNotRepeatedWithinTwoSeconds)
{
    // A is shown three times below, at 0, 0.5 and 2.0 s. High allows three shows of a task in 30
    // minutes, so the answers here come from the two-second check and not from the caps.
    settingsStore.updateFlightReminderFrequency(FlightReminderFrequency::High);
    EXPECT_EQ(ask(taskA, QStringLiteral("manual_task_created")), Outcome::shown());
    clock.advance(500ms);
    EXPECT_EQ(ask(taskA, QStringLiteral("due_task_reminder")), Outcome::shown()) << "not a product trigger";
    EXPECT_EQ(ask(taskB, QStringLiteral("task_edited")), Outcome::shown()) << "another task";
    clock.advance(1000ms);
    // At 1.5 s. A refusal by this check is logged as rejected with its trigger, unlike one by the
    // caps, which has the same reason RateLimited but is logged as skipped.
    EXPECT_EQ(ask(taskA, QStringLiteral("task_edited")), Outcome::skipped(Reason::RateLimited));
    EXPECT_EQ(linesWith(QStringLiteral("event=flight_reminder_rejected metadata_keys=reason,trigger")), 1);
    // Two seconds exactly are enough, and the refused trigger at 1.5 s did not start a new wait:
    // it is only 0.5 s old here.
    clock.advance(500ms); // 2.0 s after the first
    EXPECT_EQ(ask(taskA, QStringLiteral("next_action_changed")), Outcome::shown());

    // The entry is taken before the presenter is asked, so it holds when the flight is
    // then skipped.
    frontmost->setWindowClass(QStringLiteral("zoom"));
    // Now at 7 s, B's entry from 0.5 s has run out, so what stops the trigger at 8 s is the entry
    // taken here.
    clock.advance(5s);
    EXPECT_EQ(ask(taskB, QStringLiteral("task_confirmed")), Outcome::skipped(Reason::ConservativePause));
    clock.advance(1s);
    frontmost->setWindowClass(QStringLiteral("code"));
    EXPECT_EQ(ask(taskB, QStringLiteral("task_edited")), Outcome::skipped(Reason::RateLimited));
}

TEST_F(FlightReminderRequestsTest, UserSettingsOverrideTheCallersSoundFrequencyAndSilence)
{
    settingsStore.updateFlightReminderFrequency(FlightReminderFrequency::High);
    settingsStore.updateFlightReminderSoundEnabled(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ask(taskA, QStringLiteral("due_task_reminder")), Outcome::shown())
            << "high allows three, medium two";
        clock.advance(1min);
    }
    // Three minutes in, the shows at 0, 1 and 2 min all fall in the last 30 minutes and fill A's
    // three places.
    EXPECT_EQ(ask(taskA, QStringLiteral("due_task_reminder")), Outcome::skipped(Reason::RateLimited));
    ASSERT_EQ(test::awaitTask(requests->showDemoFlightReminder()), Outcome::shown());
    EXPECT_FALSE(panel->shows.back().playSound) << "the demo follows the sound setting";

    frontmost->setWindowClass(QStringLiteral("zoom"));
    EXPECT_EQ(ask(taskB, QStringLiteral("due_task_reminder")), Outcome::skipped(Reason::ConservativePause));
    // One line for the fourth request for A and one for the pause.
    EXPECT_EQ(linesWith(QStringLiteral("event=flight_reminder_skipped metadata_keys=reason")), 2);
    // zoom is still in front; with the setting off the same request now goes through.
    settingsStore.updateConservativeFlightSilenceEnabled(false);
    EXPECT_EQ(ask(taskB, QStringLiteral("due_task_reminder")), Outcome::shown());

    const auto& shown = telemetry.events.front();
    EXPECT_EQ(shown.event, TelemetryEvent::AirplaneReminderShown);
    EXPECT_EQ(shown.properties.at(QStringLiteral("reason")),
              TelemetryProperty::publicText(QStringLiteral("due_task_reminder")));
    EXPECT_EQ(shown.properties.at(QStringLiteral("priority")),
              TelemetryProperty::publicText(QStringLiteral("MEDIUM")));
}

TEST_F(FlightReminderRequestsTest, NextAndDemoFlightsNeedAnActiveTask)
{
    test::awaitTask(requests->scheduleNextFlightReminder(QStringLiteral("task_confirmed")));
    ASSERT_EQ(panel->shows.size(), 1u);
    EXPECT_EQ(panel->shows[0].task.id, taskB.id);

    taskStore.setTasks({});
    log.clear();
    test::awaitTask(requests->scheduleNextFlightReminder(QStringLiteral("task_confirmed")));
    EXPECT_TRUE(log.lines().isEmpty()) << "nothing to show, nothing logged";
    // No value, as opposed to a skipped outcome, means there was no task to ask for.
    EXPECT_EQ(test::awaitTask(requests->showDemoFlightReminder()), std::nullopt);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("event=demo_flight_skipped metadata_keys=reason")});
}

TEST_F(FlightReminderRequestsTest, FlightActionsChangeTheTaskAndReportWhatWasClicked)
{
    // The language is set before the actions are made, as they carry their titles as finished
    // strings.
    settingsStore.updateLanguage(AppLanguage::Chinese);
    FlightReminderActions actions = requests->makeFlightReminderActions();
    EXPECT_EQ(actions.completeTitle, QStringLiteral("已完成"));
    EXPECT_EQ(actions.snoozeTitle, QStringLiteral("10 分钟后"));
    EXPECT_EQ(actions.presentation,
              FlightReminderPresentation(QStringLiteral("已完成"), FlightReminderPresentation::Kind::Task,
                                         FlightReminderFlagTheme::Standard));

    actions.complete(taskA.id);
    EXPECT_EQ(taskStore.tasks()[0].status, TodoTaskStatus::Done);
    actions.snooze10Minutes(taskB.id);
    EXPECT_EQ(taskStore.tasks()[1].status, TodoTaskStatus::Snoozed);
    // B had no due date; the new one is counted from now, which is still kStart, so 600 s later.
    EXPECT_EQ(taskStore.tasks()[1].dueAt, kStart.addSecs(600));
    actions.openDetails(taskB.id);
    EXPECT_EQ(opened, std::vector<QUuid>{taskB.id});
    actions.dismiss(QStringLiteral("auto"));

    ASSERT_EQ(ask(taskB, QStringLiteral("due_task_reminder")), Outcome::shown());
    actions.muteAll();
    EXPECT_FALSE(settingsStore.settings().flightRemindersEnabled);
    EXPECT_EQ(defaults->boolValue(SettingsKey::kFlightRemindersEnabled), false);
    EXPECT_TRUE(presenter->isMuted());
    EXPECT_EQ(panel->onScreen, -1);

    const auto property = [&](size_t index, const char* key) {
        return telemetry.events.at(index).properties.at(QString::fromLatin1(key));
    };
    // In order: complete, snooze, open, dismiss, the show that ask caused at index 4, and the mute
    // at index 5.
    ASSERT_EQ(telemetry.events.size(), 6u);
    EXPECT_EQ(property(0, "action"), TelemetryProperty::publicText(QStringLiteral("complete")));
    EXPECT_EQ(property(1, "action"), TelemetryProperty::publicText(QStringLiteral("snooze_10")));
    EXPECT_EQ(property(2, "action"), TelemetryProperty::publicText(QStringLiteral("open")));
    EXPECT_EQ(property(3, "action"), TelemetryProperty::publicText(QStringLiteral("dismiss")));
    EXPECT_EQ(property(3, "mode"), TelemetryProperty::publicText(QStringLiteral("auto")));
    EXPECT_EQ(telemetry.events[5].event, TelemetryEvent::ReminderMuted);
    EXPECT_EQ(property(5, "source"), TelemetryProperty::publicText(QStringLiteral("flight_reminder")));

    requests.reset();
    actions.complete(taskB.id); // the environment is gone: nothing happens
    EXPECT_EQ(taskStore.tasks()[1].status, TodoTaskStatus::Snoozed);
}

TEST_F(FlightReminderRequestsTest, SettingsFacadeMutesThePresenterAndLogsChanges)
{
    ASSERT_EQ(ask(taskA, QStringLiteral("due_task_reminder")), Outcome::shown());
    requests->updateFlightRemindersEnabled(false);
    EXPECT_EQ(panel->onScreen, -1) << "switching off takes the flight down";
    EXPECT_TRUE(presenter->isMuted());
    requests->updateFlightRemindersEnabled(true);
    EXPECT_FALSE(presenter->isMuted());
    // Switching back on lifts the mute but does not bring the closed flight back.
    EXPECT_EQ(panel->shows.size(), 1u);
    // The same switch reports flight_reminder as its source when it is made from a flight.
    EXPECT_EQ(telemetry.events.back().properties.at(QStringLiteral("source")),
              TelemetryProperty::publicText(QStringLiteral("settings")));

    requests->updateFlightReminderFrequency(FlightReminderFrequency::Low);
    requests->updateFlightReminderLeadTime(FlightReminderLeadTime::FourHours);
    EXPECT_EQ(settingsStore.settings().flightReminderFrequency, FlightReminderFrequency::Low);
    EXPECT_EQ(defaults->stringValue(SettingsKey::kFlightReminderLeadTime), QStringLiteral("fourHours"));
    EXPECT_EQ(linesWith(QStringLiteral("event=flight_reminder_frequency_updated metadata_keys=frequency")),
              1);
    EXPECT_EQ(linesWith(QStringLiteral("event=flight_reminder_lead_time_updated metadata_keys=lead_minutes")),
              1);
}

TEST_F(FlightReminderRequestsTest, DueTaskRequesterUsesTheGateWithTheBannerOfThePhase)
{
    const auto request = requests->makeDueTaskReminderRequester();
    EXPECT_EQ(test::awaitTask(request(taskA, DueTaskReminderPhase::Deadline)), Outcome::shown());
    EXPECT_EQ(test::awaitTask(request(taskB, DueTaskReminderPhase::Lead)), Outcome::shown());
    ASSERT_EQ(panel->shows.size(), 2u);
    EXPECT_EQ(panel->shows[0].bannerStyle, FlightReminderBannerStyle::Deadline);
    EXPECT_EQ(panel->shows[1].bannerStyle, FlightReminderBannerStyle::Normal);
    EXPECT_EQ(linesWith(QStringLiteral("event=flight_reminder_requested metadata_keys=reason")), 2);

    requests.reset();
    // The requester still answers after its maker is gone, with an outcome, so a caller waiting on
    // it gets a result.
    EXPECT_EQ(test::awaitTask(request(taskA, DueTaskReminderPhase::Lead)),
              Outcome::skipped(Reason::UnsupportedTrigger));
}

} // namespace
} // namespace vellomark
