/*
 * Starts coroutines that nobody awaits and looks at what reaches the log when they end. Each
 * helper first gives up control to the event loop, so its outcome comes after startDetached has
 * returned, and the tests turn the loop with waitUntil until it shows. A failure must leave one
 * line naming the kind of error, and a success none.
 */
#include "Core/DetachedTask.h"
#include "Core/ErrorTypeName.h"
#include "Core/VellomarkError.h"
#include "support/MemoryLogSink.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace vellomark;

namespace {

// Throws `error` after one turn of the event loop, so that it escapes a task nobody awaits
// any more.
template <typename Error> QCoro::Task<int> throwLater(Error error, bool* reached)
{
    QTimer turn;
    turn.setSingleShot(true);
    // A timer of zero length fires only once the event loop runs, so it cannot fire between this
    // start and the co_await.
    turn.start(0);
    co_await turn;
    *reached = true;
    throw error;
}

QCoro::Task<> finishLater(bool* finished)
{
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;
    *finished = true;
}

} // namespace

TEST(DetachedTaskTests, WhatEscapesADetachedTaskIsLoggedByKindWithoutItsText)
{
    const struct {
        const char* name;
        std::function<QCoro::Task<int>(bool*)> start;
        QString expected;
    } cases[] = {
        {"a user-facing error",
         [](bool* reached) {
             // The private words go into the exception so that the test can show they stay out of
             // the log.
             return throwLater(VellomarkError::storageFailure(QStringLiteral("private words")), reached);
         },
         QStringLiteral("event=test_task_failed metadata_keys=error_type=VellomarkError/3/0")},
        {"another exception",
         [](bool* reached) { return throwLater(std::runtime_error("private words"), reached); },
         QStringLiteral("event=test_task_failed metadata_keys=error_type=runtime_error")},
        {"no exception class", [](bool* reached) { return throwLater(42, reached); },
         QStringLiteral("event=test_task_failed metadata_keys=error_type=unknown")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryLogSink log;
        bool reached = false;
        startDetached(c.start(&reached), "test_task_failed");
        // Waits for the log line, not for `reached`, which is already set before the exception is
        // thrown and so comes too early.
        ASSERT_TRUE(test::waitUntil([&] { return !log.lines().isEmpty(); }));
        EXPECT_TRUE(reached);
        EXPECT_EQ(log.lines(), QStringList{c.expected});
        EXPECT_FALSE(log.contains(QStringLiteral("private")));
        EXPECT_EQ(log.entries().front().level, LogLevel::Error);
    }
}

TEST(DetachedTaskTests, ATaskThatEndsWellLogsNothing)
{
    test::MemoryLogSink log;
    bool finished = false;
    startDetached(finishLater(&finished), "test_task_failed");
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    // No line is expected, so there is nothing to wait for; one more round of events gives a late
    // one the chance to appear.
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.lines().isEmpty());
}
