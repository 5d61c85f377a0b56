#pragma once

namespace vellomark {

// Why the flight-reminder presenter skipped a flight.
enum class ReminderSkipReason {
    Muted,
    ConservativePause, // during a meeting or a mirrored display
    RateLimited,
    UnsupportedTrigger,
};

} // namespace vellomark
