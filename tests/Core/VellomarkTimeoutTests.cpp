#include "Core/VellomarkTimeout.h"
#include "support/AwaitTask.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <coroutine>
#include <limits>
#include <stdexcept>

using namespace vellomark;
using namespace std::chrono_literals;

namespace {

// An awaitable the test opens by hand.
class Latch {
public:
    void open()
    {
        open_ = true;
        if (auto waiter = std::exchange(waiter_, {})) {
            waiter.resume();
        }
    }
    auto wait()
    {
        struct Awaiter {
            Latch& latch;
            bool await_ready() const { return latch.open_; }
            void await_suspend(std::coroutine_handle<> handle) { latch.waiter_ = handle; }
            void await_resume() const {}
        };
        return Awaiter{*this};
    }

private:
    bool open_ = false;
    std::coroutine_handle<> waiter_;
};

// An operation that waits for its latch; with `honoursStop` a stop request opens the
// latch too, and the operation then fails with its own cancellation error.
struct LatchedOperation {
    Latch latch;
    bool honoursStop = true;
    bool finished = false;
    bool sawStop = false;
    int value = 42;

    std::function<QCoro::Task<int>(std::stop_token)> function()
    {
        return [this](std::stop_token stop) -> QCoro::Task<int> {
            std::optional<std::stop_callback<std::function<void()>>> onStop;
            if (honoursStop) {
                onStop.emplace(stop, [this] { latch.open(); });
            }
            co_await latch.wait();
            finished = true;
            sawStop = stop.stop_requested();
            if (honoursStop && sawStop) {
                throw VellomarkError::permissionRequired(QStringLiteral("Operation stopped."));
            }
            co_return value;
        };
    }
};

const QString kMessage = QStringLiteral("Text recognition timed out.");

void processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace

TEST(VellomarkTimeoutTests, AValueBeforeTheLimitIsReturnedAndTheTimerCancelled)
{
    test::FakeClock clock;
    LatchedOperation operation;
    auto task = withVellomarkTimeout<int>(10, kMessage, operation.function(), clock);
    EXPECT_EQ(clock.pendingCount(), 1);
    clock.advance(100ms);
    operation.latch.open();
    EXPECT_EQ(test::awaitTask(std::move(task)), 42);
    EXPECT_FALSE(operation.sawStop);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(VellomarkTimeoutTests, TheOperationsOwnErrorPassesUnchanged)
{
    test::FakeClock clock;
    const VellomarkError own = VellomarkError::permissionRequired(QStringLiteral("Capture was cancelled."));
    auto failing = [&own](std::stop_token) -> QCoro::Task<int> {
        co_await QCoro::sleepFor(1ms);
        throw own;
    };
    try {
        test::awaitTask(withVellomarkTimeout<int>(10, kMessage, failing, clock));
        ADD_FAILURE() << "expected the operation's error";
    } catch (const VellomarkError& error) {
        EXPECT_EQ(error, own);
    }

    auto foreign = [](std::stop_token) -> QCoro::Task<int> { throw std::runtime_error("disk on fire"); };
    EXPECT_THROW(test::awaitTask(withVellomarkTimeout<int>(10, kMessage, foreign, clock)),
                 std::runtime_error);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(VellomarkTimeoutTests, AnOperationThatHonoursTheStopEndsWithTheTimeOut)
{
    test::FakeClock clock;
    LatchedOperation operation;
    auto task = withVellomarkTimeout<int>(1, kMessage, operation.function(), clock);
    clock.advance(999ms);
    processEvents();
    EXPECT_FALSE(operation.finished);
    clock.advance(1ms);
    try {
        test::awaitTask(std::move(task));
        ADD_FAILURE() << "expected a time-out";
    } catch (const VellomarkError& error) {
        EXPECT_EQ(error, VellomarkError::operationTimedOut(kMessage));
    }
    // Its own cancellation error lost to the time-out.
    EXPECT_TRUE(operation.sawStop);
}

TEST(VellomarkTimeoutTests, AnOperationThatIgnoresTheStopHoldsTheTimeOutUntilItFinishes)
{
    test::FakeClock clock;
    LatchedOperation operation;
    operation.honoursStop = false;
    auto task = withVellomarkTimeout<int>(1, kMessage, operation.function(), clock);
    clock.advance(3s);
    processEvents();
    EXPECT_FALSE(task.isReady());
    EXPECT_FALSE(operation.finished);

    operation.latch.open();
    EXPECT_TRUE(operation.finished);
    EXPECT_TRUE(operation.sawStop);
    // The value that came too late is dropped.
    EXPECT_THROW(test::awaitTask(std::move(task)), VellomarkError);
}

TEST(VellomarkTimeoutTests, TinyZeroAndNegativeLimitsGiveOneMillisecond)
{
    const struct {
        double seconds;
        std::chrono::milliseconds delay;
    } cases[] = {
        {0, 1ms},
        {-5, 1ms},
        {0.001, 1ms},
        {0.0005, 1ms},
        {std::numeric_limits<double>::quiet_NaN(), 1ms},
        {0.0015, 2ms},
        {8, 8000ms},
        {10, 10000ms},
        {1e300, std::chrono::milliseconds(std::numeric_limits<int>::max())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::timeoutDelay(c.seconds), c.delay) << c.seconds;
    }

    test::FakeClock clock;
    LatchedOperation operation;
    auto task = withVellomarkTimeout<int>(-5, kMessage, operation.function(), clock);
    clock.advance(1ms);
    EXPECT_THROW(test::awaitTask(std::move(task)), VellomarkError);
}

TEST(VellomarkTimeoutTests, TheCallersStopIsPassedToTheOperation)
{
    test::FakeClock clock;
    LatchedOperation operation;
    std::stop_source caller;
    auto task = withVellomarkTimeout<int>(10, kMessage, operation.function(), caller.get_token(), clock);
    caller.request_stop();
    try {
        test::awaitTask(std::move(task));
        ADD_FAILURE() << "expected the operation's own error";
    } catch (const VellomarkError& error) {
        EXPECT_EQ(error, VellomarkError::permissionRequired(QStringLiteral("Operation stopped.")));
    }
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(VellomarkTimeoutTests, VoidOperationsAreSupported)
{
    test::FakeClock clock;
    bool ran = false;
    auto operation = [&ran](std::stop_token) -> QCoro::Task<void> {
        ran = true;
        co_return;
    };
    test::awaitTask(withVellomarkTimeout<void>(1, kMessage, operation, clock));
    EXPECT_TRUE(ran);
}

TEST(VellomarkTimeoutTests, TheSystemClockBoundsARealWait)
{
    // A short real wait: an operation that polls until it is stopped is stopped after 30 ms
    // (or later on a busy machine: nothing here depends on when).
    auto polling = [](std::stop_token stop) -> QCoro::Task<int> {
        while (!stop.stop_requested()) {
            co_await QCoro::sleepFor(5ms);
        }
        co_return 0;
    };
    EXPECT_THROW(test::awaitTask(withVellomarkTimeout<int>(0.03, kMessage, polling)), VellomarkError);
}
