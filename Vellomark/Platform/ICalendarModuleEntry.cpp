// The entry of the calendar module (see ICalendarParse.h).
#include "Platform/ICalendarParse.h"

#include <QtGlobal>

// Runs parseICalendar() under an exported, unmangled name that a symbol lookup can find, and
// overwrites `*result` with the outcome, so `result` must not be null; a null `stop` leaves only
// the deadline and the limits to end the read early.
extern "C" Q_DECL_EXPORT void
vellomark_parse_icalendar(const vellomark::ICalendarReader& reader, const QByteArray& data,
                          std::chrono::steady_clock::time_point textDeadline, const QDateTime& windowStart,
                          const QDateTime& windowEnd, const QString& calendarTitle,
                          const std::atomic<bool>* stop, vellomark::ICalendarReadResult* result)
{
    *result =
        vellomark::parseICalendar(reader, data, textDeadline, windowStart, windowEnd, calendarTitle, stop);
}
