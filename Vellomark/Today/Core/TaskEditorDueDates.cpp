#include "Today/Core/TaskEditorDueDates.h"

#include <array>
#include <optional>

namespace vellomark::TaskEditorDueDates {

namespace {

// The earliest instant whose wall-clock reading in `zone` is exactly `date` `time`, if any.
// Every offset the zone uses around that day is tried, so both readings of a repeated hour
// are found and the earlier one wins.
std::optional<QDateTime> firstInstantAt(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    const QDateTime wall(date, time, Qt::UTC);
    const std::array<QDateTime, 3> probes{wall.addSecs(-86400), wall, wall.addSecs(86400)};
    std::optional<QDateTime> best;
    for (const QDateTime& probe : probes) {
        const QDateTime candidate = wall.addSecs(-zone.offsetFromUtc(probe));
        const QDateTime local = candidate.toTimeZone(zone);
        if (local.date() == date && local.time() == time && (!best || candidate < *best)) {
            best = candidate;
        }
    }
    return best;
}

} // namespace

QDateTime defaultDueDate(const QDateTime& now, int daysFromToday, int hour, const QTimeZone& zone)
{
    const QDate today = now.toTimeZone(zone).date();
    const QDate day = today.addDays(daysFromToday);
    if (!day.isValid()) {
        return now;
    }
    // Search forward a minute at a time through a skipped stretch (at most a day).
    QDateTime wall(day, QTime(hour, 0), Qt::UTC);
    for (int minute = 0; minute <= 24 * 60; ++minute) {
        const QDateTime reading = wall.addSecs(60LL * minute);
        if (const auto instant = firstInstantAt(reading.date(), reading.time(), zone)) {
            return instant->toUTC();
        }
    }
    return QDateTime(day, QTime(0, 0), zone).toUTC();
}

bool fallsOnDay(const QDateTime& date, const QDateTime& now, int daysFromToday, const QTimeZone& zone)
{
    return date.toTimeZone(zone).date() == now.toTimeZone(zone).date().addDays(daysFromToday);
}

bool chooseTimeIsSelected(bool hasDueAt, const QDateTime& dueAt, const QDateTime& now, const QTimeZone& zone)
{
    return hasDueAt && !fallsOnDay(dueAt, now, 0, zone) && !fallsOnDay(dueAt, now, 1, zone);
}

} // namespace vellomark::TaskEditorDueDates
