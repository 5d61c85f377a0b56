#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using vellomark::test::FakeClock;

TEST(FakeClockTest, RunsDueCallbacksInOrderAtTheirOwnTime)
{
    FakeClock clock;
    const QDateTime start = clock.now();
    std::vector<std::pair<int, qint64>> fired;
    auto late = clock.schedule(300ms, [&] { fired.emplace_back(3, start.msecsTo(clock.now())); });
    auto early = clock.schedule(100ms, [&] { fired.emplace_back(1, start.msecsTo(clock.now())); });
    auto cancelled = clock.schedule(200ms, [&] { fired.emplace_back(2, 0); });
    cancelled.reset();
    clock.advance(250ms);
    EXPECT_EQ(fired, (std::vector<std::pair<int, qint64>>{{1, 100}}));
    EXPECT_EQ(clock.pendingCount(), 1);
    clock.advance(50ms);
    EXPECT_EQ(fired.back(), (std::pair<int, qint64>{3, 300}));
    EXPECT_EQ(start.msecsTo(clock.now()), 300);
}

TEST(FakeClockTest, CallbackMayScheduleAnother)
{
    FakeClock clock;
    int count = 0;
    std::unique_ptr<vellomark::ClockTimer> next;
    std::function<void()> tick = [&] {
        ++count;
        next = clock.schedule(10ms, tick);
    };
    next = clock.schedule(10ms, tick);
    clock.advance(55ms);
    EXPECT_EQ(count, 5);
}

// A callback may replace the very timer that runs it, with or without a tolerance.
TEST(SystemClockTest, TimerReplacedFromItsOwnCallbackRunsEachCallbackOnce)
{
    vellomark::SystemClock clock;
    int fired = 0;
    std::unique_ptr<vellomark::ClockTimer> timer;
    std::function<void()> tick = [&] {
        ++fired;
        timer = fired < 3 ? clock.scheduleWithTolerance(1ms, fired == 1 ? 100ms : 0ms, tick) : nullptr;
    };
    timer = clock.scheduleWithTolerance(1ms, 100ms, tick);
    EXPECT_TRUE(vellomark::test::waitUntil([&] { return fired == 3 && !timer; }));
    vellomark::test::waitUntil([] { return false; }, 20);
    EXPECT_EQ(fired, 3);
}
