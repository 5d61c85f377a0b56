#pragma once

#include "AgentHookProvider.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellomark::agenthook {

// The agent event that one hook stands for.
enum class AgentHookEvent { started, completed, failed, cancelled, sessionEnded };

constexpr std::string_view toRaw(AgentHookEvent event)
{
    switch (event) {
    case AgentHookEvent::started:
        return "started";
    case AgentHookEvent::completed:
        return "completed";
    case AgentHookEvent::failed:
        return "failed";
    case AgentHookEvent::cancelled:
        return "cancelled";
    case AgentHookEvent::sessionEnded:
        return "sessionEnded";
    }
    return {};
}

constexpr std::optional<AgentHookEvent> agentHookEventFromRaw(std::string_view raw)
{
    for (auto event : {AgentHookEvent::started, AgentHookEvent::completed, AgentHookEvent::failed,
                       AgentHookEvent::cancelled, AgentHookEvent::sessionEnded}) {
        if (toRaw(event) == raw) {
            return event;
        }
    }
    return std::nullopt;
}

// The one record the helper sends to the application for a hook event (schema version 1).
// The application declares the same record on its side; the wire form is the contract.
struct AgentHookEnvelopeV1 {
    int schemaVersion = 1;
    AgentHookProvider provider = AgentHookProvider::claudeCode;
    AgentHookEvent event = AgentHookEvent::started;
    std::string sessionHash;
    std::optional<std::string> turnHash;
    std::optional<std::string> title;
    std::optional<std::string> workspaceName;
    std::chrono::system_clock::time_point occurredAt;
    std::optional<std::string> originBundleID;
    // The agent's process and its start time (clock ticks after boot); the time is written
    // only with the process id.
    std::optional<std::int32_t> originProcessID;
    std::optional<std::uint64_t> originProcessStartTime;
    std::optional<std::string> errorKind;

    bool operator==(const AgentHookEnvelopeV1&) const = default;
};

// Raised when an envelope cannot be written as JSON text.
class AgentHookEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "occurredAt" form: UTC, whole seconds, "Z" (e.g. "2024-05-01T09:30:00Z"); sub-second
// parts are dropped.
std::string formatOccurredAt(std::chrono::system_clock::time_point time);

// Compact JSON text of one envelope, keys in field order, absent optionals left out.
// Throws AgentHookEncodingError when the record cannot be written.
std::string encodeAgentHookEnvelope(const AgentHookEnvelopeV1& envelope);

} // namespace vellomark::agenthook
