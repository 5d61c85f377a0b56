#include "FriendReminders/UI/FriendReminderDateMath.h"

namespace vellomark {

namespace {

// The date-time of `time` on `date` in `zone`, or nothing when that wall time does not
// exist there (skipped by a clock change).
std::optional<QDateTime> wallTime(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    const QDateTime formed(date, time, zone);
    if (!formed.isValid() || formed.toTimeZone(zone).time() != time) {
        return std::nullopt;
    }
    return formed.toUTC();
}

} // namespace

QDateTime FriendReminderDateMath::tonight(const QDateTime& now, const QTimeZone& zone)
{
    const QDate today = now.toTimeZone(zone).date();
    const QDateTime evening = wallTime(today, QTime(20, 0), zone).value_or(now.addSecs(14'400));
    return evening > now ? evening : now.addSecs(3'600);
}

QDateTime FriendReminderDateMath::tomorrowMorning(const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime dayAhead = now.addSecs(86'400);
    const QDate day = dayAhead.toTimeZone(zone).date();
    return wallTime(day, QTime(9, 0), zone).value_or(dayAhead);
}

} // namespace vellomark
