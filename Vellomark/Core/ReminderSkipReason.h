#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vellomark {

// Why a flight reminder was not shown, written to the log as "muted",
// "conservativePause", "rateLimited" or "unsupportedTrigger".
enum class ReminderSkipReason {
    Muted,
    ConservativePause, // during a meeting or a mirrored display
    RateLimited,
    UnsupportedTrigger,
};
inline constexpr std::array<ReminderSkipReason, 4> kAllReminderSkipReasons{
    ReminderSkipReason::Muted, ReminderSkipReason::ConservativePause, ReminderSkipReason::RateLimited,
    ReminderSkipReason::UnsupportedTrigger};

QString toRaw(ReminderSkipReason reason);
// Exact, case-sensitive match of a raw value; any other text gives nothing.
std::optional<ReminderSkipReason> reminderSkipReasonFromRaw(const QString& raw);

} // namespace vellomark
