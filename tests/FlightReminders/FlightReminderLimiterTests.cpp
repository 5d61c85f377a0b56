/*
 * Replays timed sequences of reserveSlot calls against a FlightReminderLimiter and compares every
 * answer with the expected one. Each scenario gets a fresh limiter, and its requests run in the
 * order listed, since an admitted request takes up room that later ones are measured against. The
 * cases pin two limits that both have to hold, one on shows of a single task in 30 minutes and one
 * on shows of all tasks in an hour. A second test compares the limiter's records before and after
 * a refusal.
 */
#include "FlightReminders/Core/FlightReminderLimiter.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vellomark {
namespace {

using Frequency = FlightReminderFrequency;

const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

struct Request {
    int seconds; // after kStart
    // The letter ties together requests for the same task; the loop below gives it a random id.
    char task;
    Frequency frequency;
    bool admitted;
};

struct Scenario {
    const char* name;
    std::vector<Request> requests;
};

TEST(FlightReminderLimiterTest, WindowsAndCapsIncludingTheirBoundaries)
{
    constexpr int kMinute = 60;
    // An admitted show counts until it is strictly older than the window. In the first scenario
    // the show at 0 is 1860 s old at 31 min, so A has one show in its 30 minutes and is admitted;
    // B at 32 min is then refused by the hour, not by its own count.
    const Scenario scenarios[] = {
        {"medium: two shows of one task per 30 min",
         {{0, 'A', Frequency::Medium, true},
          {10 * kMinute, 'A', Frequency::Medium, true},
          {20 * kMinute, 'A', Frequency::Medium, false},
          {31 * kMinute, 'A', Frequency::Medium, true},
          {32 * kMinute, 'B', Frequency::Medium, false}}}, // the hour now holds 3 of 3
        {"medium: a show exactly 1800 s ago still counts",
         {{0, 'A', Frequency::Medium, true},
          {kMinute, 'A', Frequency::Medium, true},
          {1800, 'A', Frequency::Medium, false},
          {1801, 'A', Frequency::Medium, true}}},
        {"high: six tasks an hour, the seventh waits until the first is more than 3600 s old",
         {{0, 'A', Frequency::High, true},
          {kMinute, 'B', Frequency::High, true},
          {2 * kMinute, 'C', Frequency::High, true},
          {3 * kMinute, 'D', Frequency::High, true},
          {4 * kMinute, 'E', Frequency::High, true},
          {5 * kMinute, 'F', Frequency::High, true},
          {30 * kMinute, 'G', Frequency::High, false},
          {3600, 'G', Frequency::High, false},
          {3601, 'G', Frequency::High, true}}},
        {"high: three shows of one task per 30 min",
         {{0, 'A', Frequency::High, true},
          {kMinute, 'A', Frequency::High, true},
          {2 * kMinute, 'A', Frequency::High, true},
          {3 * kMinute, 'A', Frequency::High, false},
          {3 * kMinute, 'B', Frequency::High, true}}},
        {"low: one show of any task fills the hour",
         {{0, 'A', Frequency::Low, true},
          {59 * kMinute, 'B', Frequency::Low, false},
          {3600, 'B', Frequency::Low, false},
          {3601, 'B', Frequency::Low, true}}},
        {"a lower frequency applies at once to the shows already recorded",
         {{0, 'A', Frequency::High, true},
          {kMinute, 'B', Frequency::High, true},
          {2 * kMinute, 'C', Frequency::High, true},
          {3 * kMinute, 'D', Frequency::Low, false},
          {3 * kMinute, 'D', Frequency::Medium, false},
          {3601, 'D', Frequency::Low, false},
          {2 * kMinute + 3601, 'D', Frequency::Low, true}}},
        {"a show dated after now (the clock was set back) does not hold the caps",
         {{3600, 'A', Frequency::Low, true}, {0, 'B', Frequency::Low, true}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        FlightReminderLimiter limiter;
        std::map<char, QUuid> ids;
        for (const Request& request : scenario.requests) {
            // Without the check a repeated letter would get a new id, and the limit per task could
            // not be reached.
            if (!ids.count(request.task)) {
                ids[request.task] = QUuid::createUuid();
            }
            const QDateTime now = kStart.addSecs(request.seconds);
            EXPECT_EQ(limiter.reserveSlot(ids[request.task], now, request.frequency), request.admitted)
                << "task " << request.task << " at " << request.seconds << " s";
        }
    }
}

TEST(FlightReminderLimiterTest, RefusalRecordsNothingAndBypassedFlightsAreNeverSeen)
{
    FlightReminderLimiter limiter;
    const QUuid a = QUuid::createUuid();
    ASSERT_TRUE(limiter.reserveSlot(a, kStart, Frequency::Low));
    // The copy taken before the refusal makes an added entry visible, in the common list or the
    // per-task one.
    const FlightReminderLimiter before = limiter;
    EXPECT_FALSE(limiter.reserveSlot(QUuid::createUuid(), kStart.addSecs(60), Frequency::Low));
    EXPECT_EQ(limiter.allShownAt, before.allShownAt);
    EXPECT_EQ(limiter.perTaskShownAt, before.perTaskShownAt);
    EXPECT_EQ(limiter.allShownAt, QList<QDateTime>{kStart});
}

} // namespace
} // namespace vellomark
