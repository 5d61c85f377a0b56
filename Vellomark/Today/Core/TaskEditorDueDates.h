#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace vellomark {

// The calendar rules of the task editor's due buttons, in a given time zone (the system's
// unless a caller names another). Pure functions of their arguments.
namespace TaskEditorDueDates {

// The day `daysFromToday` after the local day of `now`, at `hour`:00:00 local time. A time
// skipped by a clock change moves to the next time that exists; a repeated time takes its
// first occurrence.
QDateTime defaultDueDate(const QDateTime& now, int daysFromToday, int hour,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());

// Whether `date` falls on the local day `daysFromToday` after the local day of `now`.
bool fallsOnDay(const QDateTime& date, const QDateTime& now, int daysFromToday,
                const QTimeZone& zone = QTimeZone::systemTimeZone());

// The "Choose date and time" button is selected when a due time is set that falls neither
// today nor tomorrow.
bool chooseTimeIsSelected(bool hasDueAt, const QDateTime& dueAt, const QDateTime& now,
                          const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace TaskEditorDueDates

} // namespace vellomark
