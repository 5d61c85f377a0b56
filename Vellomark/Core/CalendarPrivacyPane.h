#pragma once

namespace vellomark {

// Where the user allows a calendar source: calendar events or reminders.
enum class CalendarPrivacyPane { Calendar, Reminders };

} // namespace vellomark
