/*
 * Runs the refresh loop and the settings queue against a fake client and a fake clock, so no test
 * waits for real time or a real backend. Loop and queue both work through the fixture's store, the
 * store calls the client, and the tests read back the client's call counts and sent settings. A
 * request named in the client's held set waits until release(), which gives a test time to destroy
 * an object or queue more work while that request is under way. Before a check that nothing more
 * happened, drain() and a long clock advance give leftover work its chance to run.
 */
#include "FakeFriendReminderClient.h"
#include "FriendReminders/Core/FriendRemindersRefreshLoop.h"
#include "FriendReminders/Core/FriendSettingsUpdateQueue.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "support/AwaitTask.h"
#include "support/FakeClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vellomark::test {
namespace {

// The store is built from the client, so the client must stay declared above it. GoogleTest makes
// a new fixture for each test, so call counts start from zero.
class FriendPageLoopTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeFriendReminderClient> client = std::make_shared<FakeFriendReminderClient>();
    FriendReminderStore store{client, PrivacyLogger{}};
    FakeClock clock;
};

TEST_F(FriendPageLoopTest, RefreshesEveryIntervalUntilStopped)
{
    int passes = 0;
    auto loop = std::make_unique<FriendRemindersRefreshLoop>(store, clock, [&] { ++passes; });
    loop->start();
    loop->start(); // a second start while running changes nothing
    EXPECT_EQ(client->count("fetchProfile"), 1);
    EXPECT_EQ(client->count("listReminders"), 1);
    EXPECT_EQ(passes, 1);

    // The interval is 8,000 ms: at 7,999 ms the counts are still 1, and one more millisecond
    // brings the second refresh.
    clock.advance(std::chrono::milliseconds(7'999));
    EXPECT_EQ(client->count("fetchProfile"), 1);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(client->count("fetchProfile"), 2); // the pairing state
    EXPECT_EQ(client->count("fetchContacts"), 2);
    EXPECT_EQ(client->count("listReminders"), 2); // the latest records
    EXPECT_EQ(passes, 2);

    loop->stop();
    EXPECT_FALSE(loop->isRunning());
    drain();
    // 60,000 ms would hold seven more intervals, so a timer left behind by stop() would show up in
    // the counts.
    clock.advance(std::chrono::milliseconds(60'000));
    EXPECT_EQ(client->count("fetchProfile"), 2);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(clock.pendingCount(), 0);

    // Started again (the page shown again), it refreshes everything at once.
    loop->start();
    EXPECT_EQ(client->count("fetchProfile"), 3);
    // Destroying a running loop must end it just as stop() does.
    loop.reset();
    drain();
    clock.advance(std::chrono::milliseconds(60'000));
    EXPECT_EQ(client->count("fetchProfile"), 3);
}

TEST_F(FriendPageLoopTest, StopDuringARequestRunsNothingAfterIt)
{
    int passes = 0;
    client->held = {"listReminders"};
    auto loop = std::make_unique<FriendRemindersRefreshLoop>(store, clock, [&] { ++passes; });
    loop->start();
    EXPECT_EQ(client->waiting(), 1);
    loop.reset(); // the page goes while the first refresh waits
    // The held request outlives the loop here. What resumes after it must neither call the pass
    // callback nor schedule another refresh, because the loop that owned both is gone.
    client->release();
    drain();
    EXPECT_EQ(passes, 0);
    clock.advance(std::chrono::milliseconds(60'000));
    EXPECT_EQ(client->count("fetchProfile"), 1);
}

TEST_F(FriendPageLoopTest, OverlappingSettingsChangesKeepEachOther)
{
    client->held = {"updateSettings"};
    auto queue = std::make_unique<FriendSettingsUpdateQueue>(store);
    // Each change is a function that edits the settings, not a full copy of them, so a later
    // change is laid over the earlier ones instead of overwriting them.
    queue->submit([](FriendReminderSettings& s) { s.allowReceive = false; });
    queue->submit([](FriendReminderSettings& s) { s.dailyReceiveLimit = 11; });
    queue->submit([](FriendReminderSettings& s) {
        s.quietStartLocalTime = QStringLiteral("09:00");
        s.quietEndLocalTime = QStringLiteral("12:00");
    });
    ASSERT_TRUE(queue->pendingSettings());
    EXPECT_FALSE(queue->pendingSettings()->allowReceive);
    EXPECT_EQ(queue->pendingSettings()->dailyReceiveLimit, 11);
    // One request at a time, in order, even after the card is gone.
    EXPECT_EQ(client->sentSettings.size(), 1);
    // One request is held and two changes still wait. Each release() below finishes one request
    // and lets the next go out, so sending cannot depend on the queue object being alive.
    queue.reset();
    for (int i = 0; i < 3; ++i) {
        client->release();
    }
    ASSERT_EQ(client->sentSettings.size(), 3);
    EXPECT_FALSE(client->sentSettings[0].allowReceive);
    // The first request carries only the first change; the limit is still 10 because the change to
    // 11 was queued behind it.
    EXPECT_EQ(client->sentSettings[0].dailyReceiveLimit, 10);
    EXPECT_FALSE(client->sentSettings[1].allowReceive);
    EXPECT_EQ(client->sentSettings[1].dailyReceiveLimit, 11);
    EXPECT_FALSE(client->sentSettings[2].allowReceive);
    EXPECT_EQ(client->sentSettings[2].dailyReceiveLimit, 11);
    EXPECT_EQ(client->sentSettings[2].quietStartLocalTime, "09:00");
    EXPECT_EQ(client->sentSettings[2].timezone, FriendReminderSettings::defaults().timezone);
    EXPECT_EQ(store.settings().dailyReceiveLimit, 11);
    EXPECT_FALSE(store.settings().allowReceive);
}

TEST_F(FriendPageLoopTest, SettingsChangeAfterTheQueueEmptiedStartsFromTheStore)
{
    FriendSettingsUpdateQueue queue(store);
    queue.submit([](FriendReminderSettings& s) { s.pairedOnly = false; });
    // Nothing is held in this test, so the update is finished by the time submit() returns.
    EXPECT_FALSE(queue.pendingSettings());
    client->profile.settings.requireConfirmation = true; // changed elsewhere meanwhile
    // The store learns of the outside change only through this refresh. A queue that kept its own
    // last copy would send requireConfirmation with its old value and undo that change.
    awaitTask(store.refreshProfile());
    queue.submit([](FriendReminderSettings& s) { s.dailyReceiveLimit = 3; });
    ASSERT_EQ(client->sentSettings.size(), 2);
    EXPECT_TRUE(client->sentSettings[1].requireConfirmation);
    EXPECT_FALSE(client->sentSettings[1].pairedOnly);
}

// An update that fails is not sent again with the next, unrelated change queued behind it;
// while both wait, the pending rules show both.
TEST_F(FriendPageLoopTest, AFailedSettingsChangeIsNotResentByTheNextOne)
{
    client->held = {"updateSettings"};
    client->failures["updateSettings"] = QStringLiteral("friend_reminder_request_failed");
    FriendSettingsUpdateQueue queue(store);
    queue.submit([](FriendReminderSettings& s) { s.allowReceive = false; });
    queue.submit([](FriendReminderSettings& s) { s.dailyReceiveLimit = 11; });
    ASSERT_TRUE(queue.pendingSettings());
    EXPECT_FALSE(queue.pendingSettings()->allowReceive);
    EXPECT_EQ(queue.pendingSettings()->dailyReceiveLimit, 11);
    ASSERT_EQ(client->sentSettings.size(), 1);
    client->release(); // the first fails
    drain();
    ASSERT_EQ(client->sentSettings.size(), 2);
    ASSERT_TRUE(queue.pendingSettings());
    // With the first change dropped, the pending rules are the store's settings plus the second
    // change alone, so allowReceive is true again.
    EXPECT_TRUE(queue.pendingSettings()->allowReceive) << "the failed change is no longer pending";
    // The second request has already been sent and is waiting, so the failure must be cleared
    // before release() for it to succeed.
    client->failures.clear();
    client->release();
    drain();
    EXPECT_TRUE(client->sentSettings[1].allowReceive) << "the failed change went with the next one";
    EXPECT_EQ(client->sentSettings[1].dailyReceiveLimit, 11);
    EXPECT_EQ(client->sentSettings.size(), 2);
    EXPECT_FALSE(queue.pendingSettings());
    EXPECT_TRUE(store.settings().allowReceive);
    EXPECT_EQ(store.settings().dailyReceiveLimit, 11);
}

} // namespace
} // namespace vellomark::test
