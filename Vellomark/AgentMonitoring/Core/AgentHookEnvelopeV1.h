#pragma once

#include "Core/AgentRun.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace vellomark {

// What happened in the agent, as the hook helper names it on the wire.
enum class AgentHookEvent { Started, Completed, Failed, Cancelled, SessionEnded };

inline constexpr std::array<AgentHookEvent, 5> kAllAgentHookEvents{
    AgentHookEvent::Started, AgentHookEvent::Completed, AgentHookEvent::Failed, AgentHookEvent::Cancelled,
    AgentHookEvent::SessionEnded};

// "started", "completed", "failed", "cancelled", "sessionEnded".
QString toRaw(AgentHookEvent event);
// Exact, case-sensitive match of a raw value; anything else gives nothing.
std::optional<AgentHookEvent> agentHookEventFromRaw(const QString& raw);

// One hook event as the helper program sends it over the agent socket: one JSON object
// per connection whose keys are the field names below. The helper declares the same
// record on its side; the two programs share no code.
struct AgentHookEnvelopeV1 {
    qint64 schemaVersion = 1;
    AgentProvider provider = AgentProvider::ClaudeCode;
    AgentHookEvent event = AgentHookEvent::Started;
    QString sessionHash;
    std::optional<QString> turnHash;
    std::optional<QString> title;
    std::optional<QString> workspaceName;
    // UTC, millisecond precision.
    QDateTime occurredAt;
    std::optional<QString> originBundleID;
    // The agent's process as the helper found it, and its start time in clock ticks after
    // boot, which tells it apart from a later process given the same id. The time is a key
    // of its own, written only with the process id; an application that does not know it
    // ignores it.
    std::optional<qint32> originProcessID;
    std::optional<quint64> originProcessStartTime;
    std::optional<QString> errorKind;

    bool operator==(const AgentHookEnvelopeV1&) const = default;
};

} // namespace vellomark
