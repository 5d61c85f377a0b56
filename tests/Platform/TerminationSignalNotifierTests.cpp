#include "Platform/TerminationSignalNotifier.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace vellomark {
namespace {

TEST(TerminationSignalNotifier, DeliversEachSignalOnTheEventLoopAndRestoresTheHandlers)
{
    for (const int number : {SIGTERM, SIGINT}) {
        struct sigaction before {};
        ::sigaction(number, nullptr, &before);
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
        EXPECT_EQ(after.sa_handler, before.sa_handler) << number;
    }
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
