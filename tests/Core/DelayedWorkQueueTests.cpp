/*
 * Drives the queue with a fake clock, so that blocks fall due only when a test advances the time
 * and no test really waits. Covers order, cancelling, a block that cancels itself and the end of
 * the queue.
 */
#include "Core/DelayedWorkQueue.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <memory>

namespace vellomark {
namespace {

using namespace std::chrono_literals;

TEST(DelayedWorkQueueTest, RunsEachBlockOnceAtItsTimeAndCancelledOnesNever)
{
    test::FakeClock clock;
    DelayedWorkQueue queue(clock);
    QStringList ran;
    queue.runAfter(80ms, [&] { ran << QStringLiteral("raise"); });
    DelayedWorkQueue::Handle cancelled = queue.runAfter(50ms, [&] { ran << QStringLiteral("cancelled"); });
    queue.runAfter(120ms, [&] { ran << QStringLiteral("focus"); });
    EXPECT_EQ(queue.pendingCount(), 3);

    DelayedWorkQueue::cancel(cancelled);
    EXPECT_FALSE(cancelled);
    DelayedWorkQueue::cancel(cancelled); // an empty handle is fine
    // At 79 ms the block due at 50 ms would have run had it not been cancelled, and the one due at
    // 80 ms is still one millisecond away.
    clock.advance(79ms);
    EXPECT_TRUE(ran.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(ran, QStringList{QStringLiteral("raise")});
    clock.advance(1s);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("raise"), QStringLiteral("focus")}));
    EXPECT_EQ(queue.pendingCount(), 0);
}

TEST(DelayedWorkQueueTest, ABlockCancelledWhileRunningFinishesAndTheQueueGoesWithoutRunningTheRest)
{
    test::FakeClock clock;
    auto queue = std::make_unique<DelayedWorkQueue>(clock);
    // Declared before the block that captures it by reference, because the block cancels its own
    // handle while it runs.
    DelayedWorkQueue::Handle running;
    bool finished = false;
    running = queue->runAfter(10ms, [&] {
        DelayedWorkQueue::cancel(running);
        finished = true;
    });
    bool dropped = true;
    queue->runAfter(20ms, [&] { dropped = false; });
    clock.advance(10ms);
    EXPECT_TRUE(finished);
    // Destroyed at 10 ms, with the 20 ms block still waiting.
    queue.reset();
    clock.advance(1s);
    EXPECT_TRUE(dropped) << "blocks of a destroyed queue never run";
}

} // namespace
} // namespace vellomark
