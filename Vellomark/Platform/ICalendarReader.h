#pragma once

#include "Platform/CalendarStore.h"

#include <QByteArray>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace vellomark {

// What one iCalendar text holds for a time window.
struct ICalendarItems {
    std::vector<CalendarEvent> events;
    std::vector<CalendarReminder> reminders;
};

// Reads iCalendar text (RFC 5545) with libical. Events are expanded into their occurrences
// that overlap the window: recurrence rules and dates, excluded dates and moved or
// cancelled single occurrences (RECURRENCE-ID) are honoured. Times with a TZID use the
// text's own VTIMEZONE, else the system's zone database; floating times and all-day dates
// are read in `localZone`. Reminders are the to-dos that are not completed and are due in
// the window (a due day counts from its midnight in `localZone`).
class ICalendarReader {
public:
    explicit ICalendarReader(QTimeZone localZone = QTimeZone::systemTimeZone());

    // Nothing when `text` is not iCalendar. `calendarTitle` names the items' calendar when
    // the text does not (X-WR-CALNAME).
    std::optional<ICalendarItems> read(const QByteArray& text, const QDateTime& windowStart,
                                       const QDateTime& windowEnd, const QString& calendarTitle) const;

    // Occurrences of one recurring event looked at, at most; a rule that would give more is
    // cut there.
    static constexpr int kMaxOccurrencesPerEvent = 100000;

private:
    QTimeZone localZone_;
};

} // namespace vellomark
