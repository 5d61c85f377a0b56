/*
 * Drives the friend reminder flight bridge against a recording presenter, a fake backend and a
 * fake clock, and checks what it shows, stores and reports. A test either schedules a flight for a
 * record, or takes the action callbacks the bridge makes for that record and calls them as the
 * panel would. The effects are then read from the task store, the settings, the presenter, the
 * telemetry and the backend's request log. Delivery reports are answered asynchronously, so a test
 * waits for the expected number of answers before it compares the request paths.
 */
#include "Core/VellomarkAPIConfig.h"
#include "FlightReminders/FlightReminderTestSupport.h"
#include "FriendReminders/FriendReminderTestSupport.h"
#include "FriendReminders/Service/FriendReminderFlightBridge.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::awaitTask;
using test::FakeBackend;
using test::FakeFriendReminderBackend;

// A presenter that answers as told and keeps what it was asked.
class FakePresenter final : public ReminderScheduler {
public:
    // Holds the arguments by value, so a test can still inspect them after the coroutine that
    // received them has finished.
    struct Call {
        TodoTask task;
        FlightReminderActions actions;
        ReminderScheduleOptions options;
    };
    QCoro::Task<ReminderScheduleOutcome> scheduleReminder(TodoTask task, FlightReminderActions actions,
                                                          ReminderScheduleOptions options) override
    {
        // The call is recorded before the outcome is returned, so a flight answered as skipped
        // still counts as one the presenter was asked for.
        calls.push_back({task, actions, options});
        co_return outcome;
    }
    void muteAllReminders(bool muted) override { this->muted = muted; }

    // Read at each call, so a test can change the answer between two flights on the same bridge.
    ReminderScheduleOutcome outcome = ReminderScheduleOutcome::shown();
    std::vector<Call> calls;
    bool muted = false;
};

class FriendReminderFlightBridgeTest : public test::IsolatedHomeTest {
protected:
    // Builds a record that may fly: incoming, with a delivery identifier and no state awaiting
    // confirmation. The refusal tests spoil one of these fields at a time. The delivery identifier
    // must stay "d-1", because deliveryActions() looks for it in the request paths.
    FriendReminderRecord incoming(const QString& reminderID = QStringLiteral("r-1"))
    {
        FriendReminderRecord record;
        record.reminderID = reminderID;
        record.deliveryID = QStringLiteral("d-1");
        record.direction = QStringLiteral("INCOMING");
        record.displayName = QStringLiteral("Bob");
        record.message = QStringLiteral("Stretch");
        // Thirty seconds before the fake clock's present, so the reminder is already due. No due
        // time is set, which the shown-flight test relies on.
        record.scheduledAt = clock.now().addSecs(-30);
        return record;
    }

    // The delivery actions the backend received, in order, once `expected` of them have
    // been answered (so no request is left open when the test ends).
    QStringList reports(int expected)
    {
        test::waitUntil([&] { return answeredReports >= expected; });
        return deliveryActions();
    }
    // Keeps the requests whose path belongs to delivery d-1 and strips the common prefix, so
    // "/v1/friend-reminders/deliveries/d-1/shown" becomes "shown". Requests to other paths are
    // left out of the list.
    QStringList deliveryActions()
    {
        QStringList actions;
        for (const auto& request : fixture.backend.server().requests()) {
            if (request.target.startsWith("/v1/friend-reminders/deliveries/d-1/")) {
                actions << QString::fromUtf8(
                    request.target.mid(qstrlen("/v1/friend-reminders/deliveries/d-1/")));
            }
        }
        return actions;
    }

    test::MemoryLogSink log;
    test::FakeClock clock;
    test::FriendBackendFixture fixture;
    LocalSettingsStore settings{std::make_shared<UserDefaults>(UserDefaults::standardFilePath())};
    TaskStore tasks{{}, nullptr, {}, clock};
    FakePresenter presenter;
    FriendReminderStore friends{fixture.client, PrivacyLogger()};
    test::RecordingTelemetry telemetry;
    // Counts calls of the callback given to the bridge as its last argument; the open-details
    // action is expected to run it.
    int openedPage = 0;
    // Each answered delivery action changes the records or the background failure text.
    int answeredReports = 0;
    // Members are initialised in declaration order, so the store and the counter must stand above
    // the two connections that use them.
    QMetaObject::Connection answered = QObject::connect(
        &friends, &FriendReminderStore::pollingErrorMessageChanged, [this] { ++answeredReports; });
    QMetaObject::Connection answeredWithRecord =
        QObject::connect(&friends, &FriendReminderStore::recordsChanged, [this] { ++answeredReports; });
    // Declared last because it is built from the members above; it is therefore also destroyed
    // first, while they still exist.
    FriendReminderFlightBridge bridge{tasks,     settings,        presenter, friends,
                                      telemetry, PrivacyLogger(), clock,     [this] { ++openedPage; }};
};

// Each record differs from a flyable one in a single field, so each refusal has one cause: the
// direction, the unconfirmed state or the absent delivery identifier. Neither the presenter nor
// the backend may hear of them; a log entry is the trace they leave.
TEST_F(FriendReminderFlightBridgeTest, DeliveriesThatMayNotFlyAreSkippedWithoutReport)
{
    FriendReminderRecord outgoing = incoming();
    outgoing.direction = QStringLiteral("OUTGOING");
    FriendReminderRecord awaiting = incoming();
    awaiting.deliveryState = QStringLiteral("pending_confirmation");
    FriendReminderRecord noDelivery = incoming();
    noDelivery.deliveryID.reset();
    for (const FriendReminderRecord& record : {outgoing, awaiting, noDelivery}) {
        EXPECT_EQ(awaitTask(bridge.scheduleFriendReminderFlight(record)),
                  ReminderScheduleOutcome::skipped(ReminderSkipReason::UnsupportedTrigger));
    }
    EXPECT_TRUE(presenter.calls.empty());
    EXPECT_TRUE(fixture.backend.server().requests().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("event=friend_reminder_flight_skipped metadata_keys=reason")));
}

// Covers two places where a flight can stop. With the setting off the bridge answers Muted without
// asking the presenter; with it on, the presenter's own refusal is passed back unchanged. Both end
// in a "skipped" report.
TEST_F(FriendReminderFlightBridgeTest, SwitchedOffOrSkippedFlightsAreReportedSkipped)
{
    settings.updateFlightRemindersEnabled(false);
    EXPECT_EQ(awaitTask(bridge.scheduleFriendReminderFlight(incoming())),
              ReminderScheduleOutcome::skipped(ReminderSkipReason::Muted));
    EXPECT_TRUE(presenter.calls.empty());
    // Without switching the setting back on, the second flight would stop at the same check and
    // not reach the presenter.
    settings.updateFlightRemindersEnabled(true);
    presenter.outcome = ReminderScheduleOutcome::skipped(ReminderSkipReason::ConservativePause);
    EXPECT_EQ(awaitTask(bridge.scheduleFriendReminderFlight(incoming())), presenter.outcome);
    EXPECT_EQ(reports(2), (QStringList{"skipped", "skipped"}));
}

TEST_F(FriendReminderFlightBridgeTest, AShownFlightCarriesTheReminderAndBypassesTheLimiter)
{
    FriendReminderRecord record = incoming();
    EXPECT_EQ(awaitTask(bridge.scheduleFriendReminderFlight(record)), ReminderScheduleOutcome::shown());
    // Asserted rather than expected, since front() on an empty vector is undefined.
    ASSERT_EQ(presenter.calls.size(), 1u);
    const FakePresenter::Call& call = presenter.calls.front();
    EXPECT_EQ(call.task.title, QStringLiteral("Stretch"));
    EXPECT_EQ(call.task.detail, QStringLiteral("Friend reminder from Bob"));
    EXPECT_EQ(call.task.dueAt, record.scheduledAt) << "no due time: the scheduled time";
    EXPECT_EQ(call.task.source, TodoTaskSource::FriendReminder);
    // The limiter is bypassed, but muting and the conservative pause still apply to friend
    // reminders.
    EXPECT_TRUE(call.options.bypassLimiter);
    EXPECT_FALSE(call.options.bypassMute);
    EXPECT_FALSE(call.options.bypassConservativePause) << "the silence setting is on";
    EXPECT_EQ(call.actions.completeTitle, QStringLiteral("Add to Today"));
    EXPECT_EQ(reports(1), QStringList{"shown"});
    ASSERT_FALSE(telemetry.events.empty());
    EXPECT_EQ(telemetry.events.back().event, TelemetryEvent::FriendReminderFlightShown);
    // incoming() sets no delivery state, yet the event is expected to carry CLAIMED.
    EXPECT_EQ(telemetry.events.back().properties.at(QStringLiteral("delivery_state")),
              TelemetryProperty::publicText(QStringLiteral("CLAIMED")));
}

// The imported task is keyed by the reminder identifier with surrounding white space removed, so "
// r-7 \n" is stored as "r-7". The second flight finds that key taken and adds no task, but its
// choices are still reported.
TEST_F(FriendReminderFlightBridgeTest, AddToTodayAddsOnceWithTheTrimmedIdentifier)
{
    const FriendReminderRecord record = incoming(QStringLiteral("  r-7 \n"));
    // Two flights of the same reminder, both answered "Add to Today".
    for (int flight = 0; flight < 2; ++flight) {
        const FlightReminderActions actions = bridge.makeFriendReminderFlightActions(record);
        // The identifier passed here is random and differs between the two flights, so recognising
        // the duplicate has to rest on the record's own identifier.
        actions.complete(QUuid::createUuid());
        actions.dismiss(QStringLiteral("primary_action"));
    }
    ASSERT_EQ(tasks.tasks().size(), 1);
    const TodoTask& task = tasks.tasks().first();
    EXPECT_EQ(task.sourceKey, QStringLiteral("r-7"));
    EXPECT_EQ(task.detail, QStringLiteral("Friend reminder · Bob"));
    // The task shown in flight takes the scheduled time as its due time; the one added to today
    // has none.
    EXPECT_EQ(task.dueAt, std::nullopt);
    EXPECT_TRUE(tasks.hasImportedTask(TodoTaskSource::FriendReminder, QStringLiteral("r-7")));
    // Each flight sends two reports, the choice and then the dismissal, which makes four for two
    // flights.
    EXPECT_EQ(reports(4), (QStringList{"added-to-today", "dismissed", "added-to-today", "dismissed"}));
}

TEST_F(FriendReminderFlightBridgeTest, AReminderWithoutIdentifierAddsNoTaskButReportsTheChoice)
{
    // A missing identifier and one of white space alone both come down to an empty key, under
    // which no task is imported.
    for (const QString& reminderID : {QString(), QStringLiteral(" \t ")}) {
        const FlightReminderActions actions = bridge.makeFriendReminderFlightActions(incoming(reminderID));
        actions.complete(QUuid());
        actions.dismiss(QStringLiteral("primary_action"));
    }
    EXPECT_TRUE(tasks.tasks().isEmpty());
    EXPECT_EQ(reports(4), (QStringList{"added-to-today", "dismissed", "added-to-today", "dismissed"}));
    QStringList clicked;
    for (const auto& event : telemetry.of(TelemetryEvent::FriendReminderActionClicked)) {
        clicked << std::get<QString>(event.properties.at(QStringLiteral("action")).value);
    }
    // Telemetry spells the same choices differently from the request paths: "added_to_today" and
    // "dismiss" here, "added-to-today" and "dismissed" there.
    EXPECT_EQ(clicked, (QStringList{"added_to_today", "dismiss", "added_to_today", "dismiss"}));
}

TEST_F(FriendReminderFlightBridgeTest, SnoozeOpenAndMuteActionsInChinese)
{
    // The language is switched before the actions are made, so their titles and the detail of the
    // imported task are both expected in Chinese.
    settings.updateLanguage(AppLanguage::Chinese);
    const FlightReminderActions actions = bridge.makeFriendReminderFlightActions(incoming());
    EXPECT_EQ(actions.completeTitle, QStringLiteral("加入今日"));
    EXPECT_EQ(actions.snoozeTitle, QStringLiteral("10 分钟后"));
    actions.complete(QUuid());
    EXPECT_EQ(tasks.tasks().first().detail, QStringLiteral("好友提醒 · Bob"));
    actions.snooze10Minutes(QUuid());
    actions.openDetails(QUuid());
    EXPECT_EQ(openedPage, 1);
    // Muting has two effects, both checked below: the presenter is told at once and the stored
    // setting is turned off.
    actions.muteAll();
    EXPECT_TRUE(presenter.muted);
    EXPECT_FALSE(settings.settings().flightRemindersEnabled);
    // Four actions were called but two reports are expected: opening the details and muting add
    // none. Waiting for both answers also ensures that the snooze request has arrived before its
    // body is read.
    EXPECT_EQ(reports(2), (QStringList{"added-to-today", "snoozed"}));
    const auto snooze = fixture.backend.server().requests().last().json();
    // Ten minutes are 600 seconds, counted from the fake clock rather than from the reminder's
    // scheduled time.
    EXPECT_EQ(snooze.value(QLatin1String("snooze_until")).toString(),
              VellomarkAPIConfig::formatDate(clock.now().addSecs(600)));
}

} // namespace
} // namespace vellomark
