#include "Platform/TerminationSignalNotifier.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace vellomark {
namespace {

// Sets the disposition of `number` for the scope, whatever the test was started with.
class ScopedDisposition {
public:
    ScopedDisposition(int number, void (*handler)(int)) : number_(number)
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, &outside_);
    }
    ~ScopedDisposition() { ::sigaction(number_, &outside_, nullptr); }
    ScopedDisposition(const ScopedDisposition&) = delete;
    ScopedDisposition& operator=(const ScopedDisposition&) = delete;

private:
    int number_;
    struct sigaction outside_ {};
};

TEST(TerminationSignalNotifier, DeliversEachSignalOnTheEventLoopAndRestoresTheHandlers)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        const ScopedDisposition byDefault(number, SIG_DFL);
        {
            TerminationSignalNotifier notifier;
            ASSERT_TRUE(notifier.isActive());
            QSignalSpy received(&notifier, &TerminationSignalNotifier::received);
            ASSERT_EQ(::raise(number), 0);
            EXPECT_TRUE(received.isEmpty()) << "nothing happens inside the signal handler";
            ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; })) << number;
            EXPECT_EQ(received.first().first().toInt(), number);
        }
        struct sigaction after {};
        ::sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << number;
    }
}

// A process started under nohup ignores SIGHUP: it keeps ignoring it.
TEST(TerminationSignalNotifier, ASignalIgnoredFromTheStartStaysIgnored)
{
    const ScopedDisposition ignored(SIGHUP, SIG_IGN);
    const ScopedDisposition byDefault(SIGTERM, SIG_DFL);
    TerminationSignalNotifier notifier;
    ASSERT_TRUE(notifier.isActive());
    QSignalSpy received(&notifier, &TerminationSignalNotifier::received);
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().first().toInt(), SIGTERM);
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST(TerminationSignalNotifier, SignalBeforeTheNotifierExistsWaitsForIt)
{
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    ASSERT_TRUE(TerminationSignalNotifier::installHandlers());
    ASSERT_TRUE(TerminationSignalNotifier::installHandlers()) << "installing again changes nothing";
    // Start-up is busy: no event loop, no notifier. The signal does not end the process.
    ASSERT_EQ(::raise(SIGTERM), 0);
    {
        TerminationSignalNotifier notifier;
        ASSERT_TRUE(notifier.isActive());
        QSignalSpy received(&notifier, &TerminationSignalNotifier::received);
        ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
        EXPECT_EQ(received.first().first().toInt(), SIGTERM);
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the notifier gives the signal back";
}

TEST(TerminationSignalNotifier, OnlyOneNotifierOwnsTheSignals)
{
    TerminationSignalNotifier first;
    TerminationSignalNotifier second;
    EXPECT_TRUE(first.isActive());
    EXPECT_FALSE(second.isActive());
    QSignalSpy received(&first, &TerminationSignalNotifier::received);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
}

TEST(TerminationSignalNotifier, SignalsBurstAreAllDelivered)
{
    TerminationSignalNotifier notifier;
    QSignalSpy received(&notifier, &TerminationSignalNotifier::received);
    for (int index = 0; index < 5; ++index) {
        ASSERT_EQ(::raise(SIGINT), 0);
    }
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 5; }));
}

} // namespace
} // namespace vellomark
