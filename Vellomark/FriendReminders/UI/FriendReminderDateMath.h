#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace vellomark {

// The composer's quick times, in the given time zone (the machine's by default).
struct FriendReminderDateMath {
    // 20:00 of today when that is still ahead, else one hour from now.
    static QDateTime tonight(const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // 09:00 of the day of the moment 24 hours ahead (so across a short night it can be two
    // calendar days later).
    static QDateTime tomorrowMorning(const QDateTime& now,
                                     const QTimeZone& zone = QTimeZone::systemTimeZone());
};

} // namespace vellomark
