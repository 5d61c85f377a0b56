/*
 * Drives the friend reminder polling loop against a fake HTTP backend and a fake clock, so that
 * waits of 7.35 s to 180 s take no real time. A poll goes from the scheduler through a real store
 * and client to the backend, and deliveries that come back reach a callback which records them and
 * reports them as shown. The timing checks share one rhythm: wait until the loop sleeps, advance
 * to 1 ms before the deadline, check that nothing moved, then advance the last millisecond and
 * wait for the effect.
 */
#include "FriendReminders/FriendReminderTestSupport.h"
#include "FriendReminders/Service/FriendReminderPollingScheduler.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

using test::FakeBackend;
using test::FakeFriendReminderBackend;

QCoro::Task<ReminderScheduleOutcome> shown()
{
    co_return ReminderScheduleOutcome::shown();
}

// Builds one entry of the deliveries array. A null state leaves the delivery_state key out
// altogether: delivery("d1", "INCOMING") yields reminder_id r-d1, delivery_id d1 and the
// direction, nothing else.
QJsonObject delivery(const QString& id, const char* direction, const char* state = nullptr)
{
    QJsonObject object{{QStringLiteral("reminder_id"), QStringLiteral("r-") + id},
                       {QStringLiteral("delivery_id"), id},
                       {QStringLiteral("direction"), QLatin1String(direction)}};
    if (state) {
        object.insert(QStringLiteral("delivery_state"), QLatin1String(state));
    }
    return object;
}

// The store takes the fixture's client, so the fixture is declared first. The scheduler is a local
// of each test and is therefore destroyed before the store, the clock and the flags that its
// callbacks reach through this.
class FriendReminderPollingSchedulerTest : public ::testing::Test {
protected:
    FriendReminderPollingSchedulerTest()
    {
        // Returning nullopt leaves a request to the fake backend's own handling. The flags and the
        // due array are read when a request arrives, so a test sets them before the poll they are
        // meant for.
        backend.intercept([this](
                              const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
            if (!request.target.contains("deliveries/due")) {
                return std::nullopt;
            }
            // A poll counts when it arrives, so duePolls can rise before the store has handled the
            // answer.
            ++duePolls;
            if (failPolls) {
                return FakeBackend::Response::text(503, {});
            }
            return FakeBackend::Response::json(
                200, FakeFriendReminderBackend::success(QJsonObject{{QStringLiteral("deliveries"), due}}));
        });
    }

    std::unique_ptr<FriendReminderPollingScheduler> makeScheduler()
    {
        return std::make_unique<FriendReminderPollingScheduler>(
            store, PrivacyLogger(), clock, [this] { return authenticated; },
            [this](const FriendReminderRecord& record) {
                handed.append(*record.deliveryID);
                return shown();
            });
    }

    // Waits until the loop sleeps on the clock (one timer pending).
    bool waitForPause()
    {
        // Call this before advancing past a sleep: one that starts after the clock has moved would
        // be measured from the later time. Exactly one timer is expected because the fixture is
        // given no fake clock, so request deadlines add none.
        return test::waitUntil([this] { return clock.pendingCount() == 1; });
    }

    test::MemoryLogSink log;
    // The schedule runs on the fake clock; the requests themselves get all the time a busy
    // machine may need (a flood's answer is large), so that no real-time deadline fails a poll
    // and sends the loop into a back-off the test never reaches.
    test::FriendBackendFixture fixture{
        true, HTTPFriendReminderClient::Timeouts{std::chrono::milliseconds(test::kGenerousWaitMs),
                                                 std::chrono::milliseconds(test::kGenerousWaitMs),
                                                 std::chrono::milliseconds(test::kGenerousWaitMs),
                                                 std::chrono::milliseconds(test::kGenerousWaitMs)}};
    FakeFriendReminderBackend& backend = fixture.backend;
    FriendReminderStore store{fixture.client, PrivacyLogger()};
    test::FakeClock clock;
    bool authenticated = true;
    bool failPolls = false;
    int duePolls = 0;
    QJsonArray due;
    QStringList handed;
};

TEST_F(FriendReminderPollingSchedulerTest, HandsOverShowableDeliveriesWithAPauseAfterEach)
{
    // d2 is dropped for its state and d4 for its direction, while d1 passes with no state at all.
    // Direction is matched without regard to case, and incoming and received count alike, which
    // leaves d1, d3 and d5.
    due = {delivery("d1", "INCOMING"), delivery("d2", "received", "PENDING_CONFIRMATION"),
           delivery("d3", "RECEIVED"), delivery("d4", "OUTGOING"), delivery("d5", "incoming", "claimed")};
    auto scheduler = makeScheduler();
    scheduler->start();
    scheduler->start(); // no second loop
    ASSERT_TRUE(test::waitUntil([&] { return handed.size() == 1; })) << "the first poll runs at once";
    ASSERT_TRUE(waitForPause());
    // From the first hand-over to the second poll the clock covers three pauses and one interval:
    // 3 x 7350 ms + 45000 ms = 67050 ms. The skipped d2 costs no pause, or d3 would not follow d1
    // after a single 7350 ms.
    clock.advance(7349ms);
    EXPECT_EQ(handed.size(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return handed.size() == 2; }));
    ASSERT_TRUE(waitForPause());
    clock.advance(7350ms);
    ASSERT_TRUE(test::waitUntil([&] { return handed.size() == 3; }));
    EXPECT_EQ(handed, (QStringList{"d1", "d3", "d5"}));
    ASSERT_TRUE(waitForPause());
    clock.advance(7350ms); // the pause after the last one, then the 45 s wait
    ASSERT_TRUE(
        test::waitUntil([&] { return log.contains(QStringLiteral("friend_reminder_due_poll_completed")); }));
    ASSERT_TRUE(waitForPause());
    EXPECT_EQ(duePolls, 1);
    // Emptied while the loop still sleeps, so the second poll hands over nothing and the timer
    // after it is the interval, not a pause.
    due = {};
    clock.advance(44999ms);
    EXPECT_EQ(duePolls, 1);
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return duePolls == 2; }));
    ASSERT_TRUE(waitForPause()) << "the last poll is answered before the test ends";
    EXPECT_EQ(scheduler->consecutiveFailures(), 0);
}

TEST_F(FriendReminderPollingSchedulerTest, FailedPollsBackOffAndASuccessResets)
{
    // The wait doubles from 45 s with each failure in a row and stops growing at 180 s.
    EXPECT_EQ(FriendReminderPollingScheduler::waitAfter(0), 45s);
    EXPECT_EQ(FriendReminderPollingScheduler::waitAfter(1), 90s);
    EXPECT_EQ(FriendReminderPollingScheduler::waitAfter(2), 180s);
    EXPECT_EQ(FriendReminderPollingScheduler::waitAfter(3), 180s);

    failPolls = true;
    auto scheduler = makeScheduler();
    scheduler->start();
    const std::vector<std::chrono::milliseconds> waits{90s, 180s, 180s};
    // Pass i starts with i + 1 failed polls. For i = 1 the clock stops at 179.999 s with duePolls
    // still 2, and the last millisecond brings the third poll.
    for (size_t i = 0; i < waits.size(); ++i) {
        ASSERT_TRUE(waitForPause());
        EXPECT_EQ(scheduler->consecutiveFailures(), std::min<int>(static_cast<int>(i) + 1, 3));
        clock.advance(waits[i] - 1ms);
        EXPECT_EQ(duePolls, static_cast<int>(i) + 1);
        clock.advance(1ms);
        ASSERT_TRUE(test::waitUntil([&] { return duePolls == static_cast<int>(i) + 2; }));
    }
    failPolls = false;
    // The fourth poll failed too; the fifth succeeds and waits 45 s.
    ASSERT_TRUE(waitForPause());
    clock.advance(180s);
    ASSERT_TRUE(test::waitUntil([&] { return duePolls == 5; }));
    // The failure count is reset only once the answer has been handled, which is later than the
    // arrival that duePolls shows, hence a second wait.
    ASSERT_TRUE(test::waitUntil([&] { return scheduler->consecutiveFailures() == 0; }));
    ASSERT_TRUE(waitForPause());
    clock.advance(45s);
    ASSERT_TRUE(test::waitUntil([&] { return duePolls == 6; }));
    ASSERT_TRUE(waitForPause()) << "the last poll is answered before the test ends";
}

TEST_F(FriendReminderPollingSchedulerTest, TheLoopEndsWithoutASessionAndARestartPollsAtOnce)
{
    failPolls = true;
    auto scheduler = makeScheduler();
    scheduler->start();
    ASSERT_TRUE(waitForPause());
    EXPECT_EQ(scheduler->consecutiveFailures(), 1);
    // The session ends during the 90 s back-off. The loop notices when it wakes, before it sends
    // anything, so duePolls stays at 1.
    authenticated = false;
    clock.advance(90s);
    ASSERT_TRUE(test::waitUntil([&] { return !scheduler->isRunning(); }));
    EXPECT_EQ(scheduler->consecutiveFailures(), 0);
    EXPECT_EQ(duePolls, 1);
    EXPECT_EQ(clock.pendingCount(), 0);

    authenticated = true;
    failPolls = false;
    scheduler->start();
    ASSERT_TRUE(test::waitUntil([&] { return duePolls == 2; }));
    ASSERT_TRUE(waitForPause());
    scheduler->stop();
    EXPECT_FALSE(scheduler->isRunning());
    // stop() changes isRunning at once, but the sleeping timer may need some turns of the event
    // loop to go. Without this wait it could be mistaken for the pause of the loop started next.
    ASSERT_TRUE(test::waitUntil([&] { return clock.pendingCount() == 0; }));
    scheduler->start();
    ASSERT_TRUE(test::waitUntil([&] { return duePolls == 3; }));
    ASSERT_TRUE(waitForPause());
    scheduler.reset(); // destroyed while waiting: the loop ends with it
    // Checked without waiting: the timer has to be gone when the destructor returns, since a later
    // wake-up would run in an object that no longer exists.
    EXPECT_EQ(clock.pendingCount(), 0);
}

// A backend that answers 5,000 due deliveries to a poll that asked for 20: twenty are
// taken and handed over 7.35 s apart, and the next poll comes 45 s after the last pause;
// the rest wait on the backend for later polls.
TEST_F(FriendReminderPollingSchedulerTest, AFloodIsTakenTwentyAtATimeAtTheFlightPace)
{
    // Takes the place of the fixture's interceptor and only counts, so the backend itself answers
    // from the reminders it holds.
    backend.intercept([this](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
        duePolls += request.target.contains("deliveries/due") ? 1 : 0;
        return std::nullopt;
    });
    backend.setHostility(FakeFriendReminderBackend::Hostility::Flood);
    backend.addReminders(QStringLiteral("bob"), QStringLiteral("alice"), 5000,
                         QDateTime::currentDateTimeUtc().addSecs(-60));
    auto scheduler = makeScheduler();
    scheduler->start();
    ASSERT_TRUE(test::waitUntil([&] { return handed.size() == 1; }));
    EXPECT_EQ(store.dueDeliveries().size(), 20) << "no more than was asked for";
    EXPECT_LE(store.records().size(), FriendReminderStore::kMaxRecords);
    // Pass n sees n hand-overs and then spends one pause, the twentieth included: 20 x 7.35 s =
    // 147 s before the 45 s interval starts. duePolls stays at 1 throughout, so a batch is
    // finished before more is asked for.
    for (int shownCount = 1; shownCount <= 20; ++shownCount) {
        ASSERT_TRUE(test::waitUntil([&] { return handed.size() == shownCount; }));
        ASSERT_TRUE(waitForPause());
        EXPECT_EQ(duePolls, 1);
        clock.advance(FriendReminderPollingScheduler::kCascadeDelay);
    }
    ASSERT_TRUE(waitForPause());
    ASSERT_EQ(handed.size(), 20);
    ASSERT_TRUE(
        test::waitUntil([&] { return log.contains(QStringLiteral("friend_reminder_due_poll_completed")); }));
    clock.advance(FriendReminderPollingScheduler::kBaseInterval - 1ms);
    EXPECT_EQ(duePolls, 1);
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return handed.size() == 21; }))
        << "the next poll, by the schedule; due polls: " << duePolls << "; log:\n"
        << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(duePolls, 2);
    EXPECT_EQ(store.dueDeliveries().size(), 20);
    ASSERT_TRUE(waitForPause()) << "the last poll is answered before the test ends";
}

// A poll that a dripping server holds fails at its deadline, and one whose answer passes a
// limit fails at once, like any other failure: the back-off follows, and the first poll
// after the server recovers delivers.
TEST(FriendReminderPollingSchedulerHostileTest, AHostilePollFailsAndTheScheduleRecovers)
{
    using Hostility = FakeFriendReminderBackend::Hostility;
    struct Case {
        const char* name;
        Hostility hostility;
        bool endsAtDeadline;
        QString message;
    };
    const std::vector<Case> cases{
        {"one byte now and then", Hostility::Slow, true, QStringLiteral("backend_timed_out")},
        {"a header without end", Hostility::HugeHeader, false,
         QStringLiteral("friend_reminder_request_failed")},
        {"a body without end", Hostility::HugeBody, false, QStringLiteral("friend_reminder_request_failed")},
        {"chunks without end", Hostility::EndlessChunked, false,
         QStringLiteral("friend_reminder_request_failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Client and scheduler share this clock, so advance() moves both the request deadline and
        // the back-off. Each case has its own clock, fixture and store, so no failure count
        // carries over.
        test::FakeClock clock;
        const HTTPFriendReminderClient::Timeouts timeouts{};
        test::FriendBackendFixture fixture(true, timeouts, clock);
        FakeFriendReminderBackend& backend = fixture.backend;
        backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("Tea"),
                            QDateTime::currentDateTimeUtc().addSecs(-60));
        backend.setHostility(c.hostility, 20);
        auto duePolls = [&] {
            const auto requests = backend.server().requests();
            return std::count_if(requests.cbegin(), requests.cend(), [](const FakeBackend::Request& request) {
                return request.target.contains("deliveries/due");
            });
        };
        FriendReminderStore store{fixture.client, PrivacyLogger()};
        QStringList handed;
        FriendReminderPollingScheduler scheduler(
            store, PrivacyLogger(), clock, [] { return true; },
            [&](const FriendReminderRecord& record) {
                handed.append(record.message);
                return shown();
            });
        scheduler.start();
        ASSERT_TRUE(test::waitUntil([&] { return duePolls() == 1; }));
        // Only the slow server is ended by time; the other cases must fail with the clock standing
        // still.
        if (c.endsAtDeadline) {
            clock.advance(timeouts.standardTotal);
        }
        ASSERT_TRUE(test::waitUntil([&] { return scheduler.consecutiveFailures() == 1; }))
            << "the poll failed";
        EXPECT_EQ(store.pollingErrorMessage(), c.message);

        backend.setHostility(Hostility::None);
        // The back-off runs from the failure, not from the start of the poll: time already spent
        // on the deadline does not shorten these 90 s.
        clock.advance(FriendReminderPollingScheduler::waitAfter(1) - 1ms);
        EXPECT_EQ(duePolls(), 1);
        clock.advance(1ms);
        ASSERT_TRUE(test::waitUntil([&] { return handed.size() == 1; })) << "the next poll, by the schedule";
        EXPECT_EQ(handed, QStringList{QStringLiteral("Tea")});
        ASSERT_TRUE(test::waitUntil([&] { return store.pollingErrorMessage() == std::nullopt; }));
        scheduler.stop();
    }
}

} // namespace
} // namespace vellomark
