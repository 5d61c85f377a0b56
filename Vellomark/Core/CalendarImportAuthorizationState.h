#pragma once

namespace vellomark {

// Whether the user let the application read a kind of calendar data (events, reminders).
enum class CalendarImportAuthorizationState { NotDetermined, Granted, Denied, Restricted };

} // namespace vellomark
