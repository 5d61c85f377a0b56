#pragma once

#include "Core/AppCopy.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace vellomark {

// The composer's quick times and the records' short time text, in the given time zone (the
// machine's by default).
struct FriendReminderDateMath {
    // 20:00 of today when that is still ahead, else one hour from now.
    static QDateTime tonight(const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // 09:00 of the day of the moment 24 hours ahead (so across a short night it can be two
    // calendar days later).
    static QDateTime tomorrowMorning(const QDateTime& now,
                                     const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The time of a record row: "-" for none; "Today 09:05" / "今天 09:05" on the calendar
    // day of `now`, "Tomorrow 09:05" / "明天 09:05" on the next, else "03-07 14:00" (no year),
    // in the given time zone.
    static QString shortDateTime(const std::optional<QDateTime>& date, const AppCopy& copy,
                                 const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
};

} // namespace vellomark
