/*
 * Drives the hot-key monitor against an in-memory hot-key system and checks when actions run,
 * which registration is live and what is left after a refusal. The test and the monitor's backend
 * share one system object, so a test can press chords, mark them as taken and read the counters
 * even after the monitor is gone. A press only queues the action; it runs when the test calls
 * processEvents(), which is why the tests press first and pump events afterwards. A chord is a key
 * code with a modifier mask, and 49 with 2048 is the Alt+Space chord.
 */
#include "Capture/Core/GlobalHotKeyMonitor.h"
#include "support/FakeGlobalHotKeyBackend.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <limits>

namespace vellomark {
namespace {

using test::FakeGlobalHotKeyBackend;
using test::FakeHotKeySystem;

// Alt+Space, the chord these tests register.
const CaptureHotKey kAltSpace = CaptureHotKey::fromPreset(CaptureHotKeyPreset::OptionSpace);

// Leaves the preset empty, so a preset found later on the current key was put there by the
// monitor.
CaptureHotKey customKey(quint32 keyCode, quint32 mask, QString label)
{
    return CaptureHotKey{keyCode, mask, std::move(label), std::nullopt};
}

class GlobalHotKeyMonitorTest : public ::testing::Test {
protected:
    // Declared before the monitor, whose initializer copies this pointer; in the other order the
    // backend would get an unset one.
    std::shared_ptr<FakeHotKeySystem> system = std::make_shared<FakeHotKeySystem>();
    std::unique_ptr<GlobalHotKeyMonitor> monitor =
        std::make_unique<GlobalHotKeyMonitor>(std::make_unique<FakeGlobalHotKeyBackend>(system));
};

TEST_F(GlobalHotKeyMonitorTest, PressRunsTheActionFromTheEventLoopAfterTheHandlerReturned)
{
    int runs = 0;
    monitor->startCaptureHotKey(kAltSpace, [&] { ++runs; });
    ASSERT_TRUE(system->press(49, 2048));
    EXPECT_EQ(runs, 0) << "the action must not run inside the platform's event";
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

TEST_F(GlobalHotKeyMonitorTest, SameKeyTwiceKeepsOneRegistrationAndTakesTheSecondAction)
{
    int first = 0;
    int second = 0;
    monitor->startCaptureHotKey(kAltSpace, [&] { ++first; });
    // Label and preset differ from the first key, but code and mask are the same, and those decide
    // whether it is the same key.
    monitor->startCaptureHotKey(customKey(49, 2048, QStringLiteral("Leertaste")), [&] { ++second; });
    EXPECT_EQ(system->registerCount, 1);
    EXPECT_EQ(system->installCount, 1);
    system->press(49, 2048);
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(GlobalHotKeyMonitorTest, SpaceWithOptionIsStoredAsThePreset)
{
    monitor->startCaptureHotKey(customKey(49, 2048, QStringLiteral("any label")), [] {});
    ASSERT_TRUE(monitor->currentHotKey());
    EXPECT_EQ(monitor->currentHotKey()->preset, CaptureHotKeyPreset::OptionSpace);
    // The preset's own label replaces the one passed in.
    EXPECT_EQ(monitor->currentHotKey()->keyLabel, QStringLiteral("space"));
}

TEST_F(GlobalHotKeyMonitorTest, RefusedKeyKeepsTheEarlierKeyWorkingWithTheNewAction)
{
    int oldAction = 0;
    int newAction = 0;
    monitor->startCaptureHotKey(kAltSpace, [&] { ++oldAction; });
    // Marks the chord as held elsewhere, so the next attempt to register it is refused.
    system->takenChords.insert({40, 768});
    const CaptureHotKey refused = customKey(40, 768, QStringLiteral("K"));
    try {
        monitor->startCaptureHotKey(refused, [&] { ++newAction; });
        FAIL() << "expected a refusal";
    } catch (const GlobalHotKeyRegistrationError& error) {
        EXPECT_EQ(error, GlobalHotKeyRegistrationError::shortcutInUse(refused));
    }
    EXPECT_EQ(monitor->currentHotKey(), kAltSpace);
    EXPECT_TRUE(system->isRegistered(49, 2048));
    ASSERT_TRUE(system->press(49, 2048));
    QCoreApplication::processEvents();
    EXPECT_EQ(oldAction, 0);
    // The call threw, yet its action replaced the old one: a caller that catches the refusal still
    // has the earlier key, now running the new action.
    EXPECT_EQ(newAction, 1);
}

TEST_F(GlobalHotKeyMonitorTest, NewKeyIsRegisteredBeforeTheOldOneIsReleased)
{
    monitor->startCaptureHotKey(kAltSpace, [] {});
    monitor->startCaptureHotKey(customKey(40, 768, QStringLiteral("K")), [] {});
    EXPECT_FALSE(system->isRegistered(49, 2048));
    EXPECT_TRUE(system->isRegistered(40, 768));
    // One entry left shows that the old chord was really released.
    EXPECT_EQ(system->registrations.size(), 1u);
}

TEST_F(GlobalHotKeyMonitorTest, RegistrationsUseIncreasingIdentifiersStartingAtOne)
{
    EXPECT_EQ(monitor->nextHotKeyID(), 1u);
    monitor->startCaptureHotKey(kAltSpace, [] {});
    EXPECT_EQ(monitor->hotKeyRef(), 1u);
    monitor->startCaptureHotKey(customKey(40, 768, QStringLiteral("K")), [] {});
    EXPECT_EQ(monitor->hotKeyRef(), 2u);
    system->takenChords.insert({41, 768});
    EXPECT_THROW(monitor->startCaptureHotKey(customKey(41, 768, QStringLiteral(";")), [] {}),
                 GlobalHotKeyRegistrationError);
    EXPECT_EQ(monitor->hotKeyRef(), 2u) << "a refusal keeps the live registration";
    // Identifiers 1 and 2 went to the two live keys and 3 to the refused one, so 4 comes next.
    EXPECT_EQ(monitor->nextHotKeyID(), 4u) << "a refused attempt still uses up its identifier";
}

// Zero is skipped: 4294967295 is followed by 1, where plain unsigned addition would give 0.
TEST(GlobalHotKeyMonitorIdentifiers, WrapToOneAfterTheLargestValue)
{
    const struct {
        quint32 current;
        quint32 next;
    } cases[] = {{1, 2},
                 {41, 42},
                 {std::numeric_limits<quint32>::max() - 1, std::numeric_limits<quint32>::max()},
                 {std::numeric_limits<quint32>::max(), 1}};
    for (const auto& entry : cases) {
        EXPECT_EQ(GlobalHotKeyMonitor::identifierAfter(entry.current), entry.next) << entry.current;
    }
}

TEST_F(GlobalHotKeyMonitorTest, UnregisterKeepsHandlerAndActionAndAllowsANewRegistration)
{
    int runs = 0;
    monitor->startCaptureHotKey(kAltSpace, [&] { ++runs; });
    monitor->unregisterCaptureHotKey();
    EXPECT_FALSE(monitor->currentHotKey());
    EXPECT_FALSE(monitor->hotKeyRef());
    EXPECT_TRUE(system->registrations.empty());
    EXPECT_TRUE(monitor->hasEventHandler());
    // Releasing the key leaves the event handler installed, so the next start needs no second
    // install.
    EXPECT_EQ(system->removeCount, 0);

    monitor->startCaptureHotKey(kAltSpace, [&] { ++runs; });
    EXPECT_EQ(system->registerCount, 2) << "the old key is registered anew";
    EXPECT_EQ(system->installCount, 1) << "the handler is installed once";
    system->press(49, 2048);
    QCoreApplication::processEvents();
    // Both actions raise the same counter, so 1 also shows that the earlier action did not run
    // beside the new one.
    EXPECT_EQ(runs, 1);
}

TEST_F(GlobalHotKeyMonitorTest, UnavailableHandlerRefusesWithoutRegistering)
{
    system->handlerAvailable = false;
    try {
        monitor->startCaptureHotKey(kAltSpace, [] {});
        FAIL() << "expected handlerUnavailable";
    } catch (const GlobalHotKeyRegistrationError& error) {
        EXPECT_EQ(error.kind(), GlobalHotKeyRegistrationError::Kind::HandlerUnavailable);
    }
    // The handler is needed first; without it no chord is claimed, so no key is held that nothing
    // would answer.
    EXPECT_EQ(system->registerCount, 0);
    EXPECT_FALSE(monitor->currentHotKey());
}

TEST_F(GlobalHotKeyMonitorTest, PressAfterTheMonitorIsGoneDoesNothing)
{
    int runs = 0;
    monitor->startCaptureHotKey(kAltSpace, [&] { ++runs; });
    // Copied before the reset so that the test can still call it afterwards, like an event
    // arriving late.
    const auto handler = system->handler;
    monitor.reset();
    EXPECT_TRUE(system->registrations.empty()) << "releasing the monitor releases the key";
    EXPECT_EQ(system->removeCount, 1);
    // 1 is the identifier the first registration received, so the call names a key that did exist.
    handler(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST_F(GlobalHotKeyMonitorTest, PressQueuedBeforeTheMonitorWentAwayDoesNothing)
{
    int runs = 0;
    monitor->startCaptureHotKey(kAltSpace, [&] { ++runs; });
    system->press(49, 2048);
    // The press is already queued here, and destroying the monitor before events are pumped must
    // drop it.
    monitor.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace vellomark
