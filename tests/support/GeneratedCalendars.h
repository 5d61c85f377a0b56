#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vellomark::test {

// Calendar files as outside programs leave them, for the tests and benchmarks that give
// them to the real application.

// A generated calendar within every limit of a file: `events` events, each repeating every
// second from `start` (RRULE:FREQ=SECONDLY), each written in about `bytesPerEvent` bytes.
QByteArray secondlyCalendar(int events, const QDateTime& start, int bytesPerEvent = 300);

// One event of an hour from `start`, as written in a calendar file.
QByteArray calendarEvent(const QByteArray& uid, const QString& title, const QDateTime& start);

// Writes `contents` to the desktop calendar `name` of the current HOME
// ($XDG_DATA_HOME/evolution/calendar/<name>/calendar.ics); returns its path, or nothing when it
// could not be written.
QString placeDesktopCalendar(const QString& name, const QByteArray& contents);

// Gives the application access to events and reminders in the current HOME's settings and
// marks the first-start guide done, so that a start reads the calendars without a question.
void allowCalendarsWithoutQuestions();

} // namespace vellomark::test
