/*
 * Runs friend reminders against a fake HTTP backend that answers through the real event loop, so
 * the tests wait for conditions instead of stepping time alone. A session stored in the fake
 * keychain before boot lets the environment load friend data and then start polling. A due
 * reminder flies on the fake panel, and its actions are reported back as requests the backend
 * records. Removing the session has to undo all of this. Each test also waits for its open
 * requests to be answered before it ends.
 */
#include "App/AppEnvironment.h"
#include "App/FakeAppDependencies.h"
#include "Core/VellomarkAPIConfig.h"
#include "FlightReminders/FlightReminderTestSupport.h"
#include "support/FakeDisplayMirroringSource.h"
#include "support/FakeFriendReminderBackend.h"
#include "support/FakeFrontmostApplicationSource.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

using test::FakeFriendReminderBackend;

class AppEnvironmentFriendTest : public test::IsolatedHomeTest {
protected:
    AppEnvironment& boot()
    {
        // The address has to be in the process environment before bootstrap, which chooses the
        // backend from it.
        fakes.processEnvironment.set(VellomarkAPIConfig::kBaseURLEnvironmentVariable,
                                     backend.baseURL().toString());
        AppEnvironment::Dependencies dependencies = fakes.make();
        dependencies.makeFlightReminderPanel = [record = panel] {
            return std::make_unique<test::FakeFlightReminderPanel>(record);
        };
        dependencies.frontmostApplication = std::make_shared<FakeFrontmostApplicationSource>();
        dependencies.displayMirroring = std::make_shared<FakeDisplayMirroringSource>();
        environment = AppEnvironment::bootstrap(std::move(dependencies));
        return *environment;
    }

    // Requests still open end with the environment; their callers finish before the test does.
    void TearDown() override
    {
        environment.reset();
        for (int round = 0; round < 5; ++round) {
            // Deferred deletions are sent explicitly because processEvents alone does not deliver
            // them outside a running event loop. Several rounds are made, as handling one event
            // can post another.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Lists what the client reported about deliveries, in the order of arrival. The last path part
    // is the action: a target ending in /deliveries/delivery-1/shown gives "shown". Polls for
    // deliveries/due do not match the prefix and are left out.
    QStringList deliveryActions()
    {
        QStringList actions;
        for (const auto& request : backend.server().requests()) {
            if (request.target.contains("/deliveries/delivery-")) {
                actions << QString::fromUtf8(request.target.mid(request.target.lastIndexOf('/') + 1));
            }
        }
        return actions;
    }

    test::MemoryLogSink log;
    // Declared before the environment, so the server is still there while the client side shuts
    // down.
    FakeFriendReminderBackend backend{true};
    test::FakeAppDependencies fakes;
    std::shared_ptr<test::PanelRecord> panel = std::make_shared<test::PanelRecord>();
    std::unique_ptr<AppEnvironment> environment;
};

TEST_F(AppEnvironmentFriendTest, WithAStoredSessionADueReminderFliesAndGoesToTodayOnce)
{
    // Dated five seconds back by the system clock, not the fake one, so the reminder is already
    // due at the first poll.
    backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("Water the plants"),
                        QDateTime::currentDateTimeUtc().addSecs(-5));
    // Stored before boot: without a session the polling scheduler is not even created.
    fakes.sessionKeychain->save(FakeFriendReminderBackend::kAliceAuthorization,
                                KeychainAuthSessionProvider::kAccount);
    AppEnvironment& env = boot();
    ASSERT_TRUE(test::waitUntil([&] { return !panel->shows.empty(); }));
    ASSERT_NE(env.friendReminderPollingScheduler(), nullptr);
    EXPECT_TRUE(env.friendReminderPollingScheduler()->isRunning());
    EXPECT_EQ(env.friendReminderStore().contacts().size(), 1) << "refreshed before polling";
    const auto& show = panel->shows.front();
    EXPECT_EQ(show.task.title, QStringLiteral("Water the plants"));
    EXPECT_EQ(show.actions.completeTitle, QStringLiteral("Add to Today"));
    // The first report must be in before the actions run, so that the order checked below is
    // fixed.
    ASSERT_TRUE(test::waitUntil([&] { return deliveryActions() == QStringList{"shown"}; }));

    int answered = 0;
    QObject::connect(&env.friendReminderStore(), &FriendReminderStore::recordsChanged, [&] { ++answered; });
    // Both callbacks run in a row, as the panel does when its primary button also closes the
    // flight. The dismissal must not cost the task or add a second one.
    show.actions.complete(show.task.id);
    show.actions.dismiss(QStringLiteral("primary_action"));
    ASSERT_TRUE(test::waitUntil([&] { return deliveryActions().size() == 3; }));
    EXPECT_EQ(deliveryActions(), (QStringList{"shown", "added-to-today", "dismissed"}));
    // Counted by source, since the sample tasks are in the store as well.
    int friendTasks = 0;
    for (const TodoTask& task : env.taskStore().tasks()) {
        friendTasks += task.source == TodoTaskSource::FriendReminder ? 1 : 0;
    }
    EXPECT_EQ(friendTasks, 1);
    for (const auto& request : backend.server().requests()) {
        EXPECT_EQ(request.header("Authorization"), FakeFriendReminderBackend::kAliceAuthorization.toUtf8());
    }
    // The reports' answers arrive before the test ends (nothing is left open).
    ASSERT_TRUE(test::waitUntil([&] { return answered >= 2; }));
}

TEST_F(AppEnvironmentFriendTest, RemovingTheSessionClearsFriendDataAndStopsPolling)
{
    fakes.sessionKeychain->save(FakeFriendReminderBackend::kAliceAuthorization,
                                KeychainAuthSessionProvider::kAccount);
    AppEnvironment& env = boot();
    ASSERT_TRUE(test::waitUntil([&] { return env.friendReminderStore().profile().has_value(); }));
    // The scheduler appears only some time after boot, hence the null check ahead of isRunning().
    ASSERT_TRUE(test::waitUntil([&] {
        return env.friendReminderPollingScheduler() && env.friendReminderPollingScheduler()->isRunning();
    }));
    // No request may still be open when the test ends.
    ASSERT_TRUE(
        test::waitUntil([&] { return log.contains(QStringLiteral("friend_reminder_due_poll_completed")); }));
    // Removing the entry alone changes nothing yet; the environment notices the lost session once
    // the clock has moved on.
    fakes.sessionKeychain->remove(KeychainAuthSessionProvider::kAccount);
    fakes.clock.advance(60s);
    // No null check is needed now, because the wait above already saw the scheduler.
    ASSERT_TRUE(test::waitUntil([&] { return !env.friendReminderPollingScheduler()->isRunning(); }));
    EXPECT_EQ(env.friendReminderStore().profile(), std::nullopt);
    EXPECT_TRUE(env.friendReminderStore().contacts().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("event=backend_session_changed")));
    // A poll that set out before the session went is answered before the test ends.
    ASSERT_TRUE(test::waitUntil([&] {
        // Counted anew at each try, since another poll may have set out in the meantime. The wait
        // ends when there are as many completion lines as due requests.
        qsizetype sent = 0;
        for (const auto& request : backend.server().requests()) {
            sent += request.target.contains("deliveries/due") ? 1 : 0;
        }
        return log.lines().filter(QStringLiteral("friend_reminder_due_poll_completed")).size() == sent;
    }));
}

} // namespace
} // namespace vellomark
