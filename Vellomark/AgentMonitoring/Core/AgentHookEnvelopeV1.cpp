/*
 * Translates agent hook events to their wire names and back. Both directions search the one table
 * below, so an event and its spelling are added there once, and an unlisted name gives no event.
 */
#include "AgentMonitoring/Core/AgentHookEnvelopeV1.h"

#include "Core/RawEnum.h"

namespace vellomark {

namespace {

constexpr std::array<RawName<AgentHookEvent>, 5> kEventNames{{
    {AgentHookEvent::Started, "started"},
    {AgentHookEvent::Completed, "completed"},
    {AgentHookEvent::Failed, "failed"},
    {AgentHookEvent::Cancelled, "cancelled"},
    {AgentHookEvent::SessionEnded, "sessionEnded"},
}};

} // namespace

QString toRaw(AgentHookEvent event)
{
    return rawNameOf(kEventNames, event);
}

std::optional<AgentHookEvent> agentHookEventFromRaw(const QString& raw)
{
    return valueOfRawName(kEventNames, raw);
}

} // namespace vellomark
