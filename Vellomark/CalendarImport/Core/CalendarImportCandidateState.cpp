/*
 * Converts the two candidate states to their stored words and back; the plain lookup returns
 * nothing for other words, while the reader of stored values throws.
 */
#include "CalendarImport/Core/CalendarImportCandidateState.h"

#include "Core/JsonCoding.h"

namespace vellomark {

QString toRaw(CalendarImportCandidateState state)
{
    return state == CalendarImportCandidateState::Added ? QStringLiteral("added") : QStringLiteral("ignored");
}

std::optional<CalendarImportCandidateState> calendarImportCandidateStateFromRaw(const QString& raw)
{
    if (raw == QLatin1String("added")) {
        return CalendarImportCandidateState::Added;
    }
    if (raw == QLatin1String("ignored")) {
        return CalendarImportCandidateState::Ignored;
    }
    return std::nullopt;
}

CalendarImportCandidateState decodeCalendarImportCandidateState(const QString& stored)
{
    if (const auto state = calendarImportCandidateStateFromRaw(stored)) {
        return *state;
    }
    // Only this reader accepts the old word. As it becomes Ignored, toRaw() later writes it as
    // "ignored".
    if (stored == QLatin1String("reminderOnly")) {
        return CalendarImportCandidateState::Ignored;
    }
    throw JsonDecodingError("Unknown calendar import candidate state.");
}

} // namespace vellomark
