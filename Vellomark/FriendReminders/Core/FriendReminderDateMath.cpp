/*
 * Computes the quick times and the short time text on the calendar of the given zone. The quick
 * times take a local date, form a wall time on it through wallTime and fall back on an offset from
 * now when the clock skips that time.
 */
#include "FriendReminders/Core/FriendReminderDateMath.h"

#include <QLocale>

namespace vellomark {

namespace {

// The date-time of `time` on `date` in `zone`, or nothing when that wall time does not
// exist there (skipped by a clock change).
std::optional<QDateTime> wallTime(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    const QDateTime formed(date, time, zone);
    // In a gap Qt can give a shifted time instead of an invalid one, so 02:30 coming back as 03:30
    // counts as missing.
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
    // At exactly 20:00 the evening is no longer ahead, so the result is an hour later.
    return evening > now ? evening : now.addSecs(3'600);
}

QDateTime FriendReminderDateMath::tomorrowMorning(const QDateTime& now, const QTimeZone& zone)
{
    const QDateTime dayAhead = now.addSecs(86'400);
    const QDate day = dayAhead.toTimeZone(zone).date();
    return wallTime(day, QTime(9, 0), zone).value_or(dayAhead);
}

QString FriendReminderDateMath::shortDateTime(const std::optional<QDateTime>& date, const AppCopy& copy,
                                              const QDateTime& now, const QTimeZone& zone)
{
    if (!date || !date->isValid()) {
        return QStringLiteral("-");
    }
    const QDateTime local = date->toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    // Digits only: the same in every locale.
    const QString time = QLocale::c().toString(local.time(), QStringLiteral("HH:mm"));
    if (local.date() == today) {
        return copy.pick("Today ", "今天 ") + time;
    }
    // Calendar days decide, not hours: at 23:50, a moment twenty minutes later is already
    // "Tomorrow".
    if (local.date() == today.addDays(1)) {
        return copy.pick("Tomorrow ", "明天 ") + time;
    }
    return QLocale::c().toString(local.date(), QStringLiteral("MM-dd")) + QLatin1Char(' ') + time;
}

} // namespace vellomark
