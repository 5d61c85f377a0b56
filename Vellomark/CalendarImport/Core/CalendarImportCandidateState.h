#pragma once

#include <QString>

#include <optional>

namespace vellomark {

// How a calendar candidate was handled: imported (or found imported already), or left
// out on purpose. Stored as "added" and "ignored".
enum class CalendarImportCandidateState { Added, Ignored };

QString toRaw(CalendarImportCandidateState state);
// "added" or "ignored"; anything else gives nothing.
std::optional<CalendarImportCandidateState> calendarImportCandidateStateFromRaw(const QString& raw);
// Reading a stored value also accepts "reminderOnly", written by an earlier version, as
// Ignored. Throws JsonDecodingError("Unknown calendar import candidate state.") otherwise.
CalendarImportCandidateState decodeCalendarImportCandidateState(const QString& stored);

} // namespace vellomark
