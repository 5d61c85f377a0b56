#include "Core/ReminderSkipReason.h"

#include "Core/RawEnum.h"

namespace vellomark {

namespace {

constexpr std::array<RawName<ReminderSkipReason>, 4> kSkipReasonNames{{
    {ReminderSkipReason::Muted, "muted"},
    {ReminderSkipReason::ConservativePause, "conservativePause"},
    {ReminderSkipReason::RateLimited, "rateLimited"},
    {ReminderSkipReason::UnsupportedTrigger, "unsupportedTrigger"},
}};

} // namespace

QString toRaw(ReminderSkipReason reason)
{
    return rawNameOf(kSkipReasonNames, reason);
}

std::optional<ReminderSkipReason> reminderSkipReasonFromRaw(const QString& raw)
{
    return valueOfRawName(kSkipReasonNames, raw);
}

} // namespace vellomark
