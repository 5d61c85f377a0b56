/*
 * Pins the due-date presets and the day checks behind the editor's choose button to fixed UTC
 * instants. The zone and the current time are passed into each call, so the results do not depend
 * on where or when the tests run. Expected values are in UTC, which exposes a wrong offset as well
 * as a wrong day.
 */
#include "Today/Core/TaskEditorDueDates.h"

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using namespace TaskEditorDueDates;

QDateTime utc(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// The presets in zones with clock changes: the wall-clock hour holds on the change day, a
// skipped hour moves to the first time after the gap, a repeated hour takes its first reading.
TEST(TaskEditorDueDatesTest, PresetsFollowTheLocalDayAcrossClockChanges)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone newYork("America/New_York");
    const QTimeZone shanghai("Asia/Shanghai");
    ASSERT_TRUE(berlin.isValid() && newYork.isValid() && shanghai.isValid());
    struct Case {
        const char* name;
        QTimeZone zone;
        QDateTime now;
        int days;
        int hour;
        QDateTime expected;
    };
    // The day is counted in the given zone, not in UTC. In the first case 20:00 UTC on 1 March is
    // already 04:00 on 2 March in Shanghai (UTC+8), so today's 18:00 is 10:00 UTC on 2 March. For
    // the gap, Berlin's 02:00 on 29 March does not exist, and its end, 03:00 at UTC+2, is 01:00
    // UTC.
    const Case cases[] = {
        {"today 18:00 in Shanghai", shanghai, utc(2026, 3, 1, 20), 0, 18, utc(2026, 3, 2, 10)},
        {"tomorrow 09:00 in Shanghai", shanghai, utc(2026, 3, 1, 8), 1, 9, utc(2026, 3, 2, 1)},
        {"today 18:00 on the spring-forward day", berlin, utc(2026, 3, 29, 6), 0, 18, utc(2026, 3, 29, 16)},
        {"tomorrow 09:00 across the spring change", berlin, utc(2026, 3, 28, 12), 1, 9, utc(2026, 3, 29, 7)},
        {"an hour in the gap moves to its end", berlin, utc(2026, 3, 28, 12), 1, 2, utc(2026, 3, 29, 1)},
        {"a repeated hour takes its first reading", newYork, utc(2026, 11, 1, 12), 0, 1, utc(2026, 11, 1, 5)},
        {"today 18:00 after the autumn change", newYork, utc(2026, 11, 1, 12), 0, 18, utc(2026, 11, 1, 23)},
        {"18:00 that has passed stays today", berlin, utc(2026, 6, 1, 21), 0, 18, utc(2026, 6, 1, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(defaultDueDate(c.now, c.days, c.hour, c.zone), c.expected);
    }
}

TEST(TaskEditorDueDatesTest, TheChooseButtonIsSelectedOnlyBeyondTodayAndTomorrow)
{
    const QTimeZone shanghai("Asia/Shanghai");
    const QDateTime now = utc(2026, 3, 1, 2); // 10:00 local
    // The first argument overrides the date: with false, even a date four days ahead leaves the
    // button unselected.
    EXPECT_FALSE(chooseTimeIsSelected(false, utc(2026, 3, 5, 2), now, shanghai));
    EXPECT_FALSE(chooseTimeIsSelected(true, utc(2026, 3, 1, 15), now, shanghai)); // 23:00 today
    EXPECT_FALSE(chooseTimeIsSelected(true, utc(2026, 3, 1, 16), now, shanghai)); // 00:00 tomorrow
    EXPECT_TRUE(chooseTimeIsSelected(true, utc(2026, 2, 28, 15), now, shanghai)); // yesterday 23:00
    EXPECT_TRUE(chooseTimeIsSelected(true, utc(2026, 3, 2, 16), now, shanghai)); // the day after tomorrow
    EXPECT_TRUE(fallsOnDay(utc(2026, 2, 28, 16), now, 0, shanghai));             // 00:00 today
}

} // namespace
} // namespace vellomark
