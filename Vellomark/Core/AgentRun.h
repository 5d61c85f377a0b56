#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace vellomark {

// The coding agents, stored as "CLAUDE_CODE", "CODEX", "CURSOR".
enum class AgentProvider { ClaudeCode, Codex, Cursor };
inline constexpr std::array<AgentProvider, 3> kAllAgentProviders{AgentProvider::ClaudeCode,
                                                                 AgentProvider::Codex, AgentProvider::Cursor};

// "RUNNING": started, no end known; "TERMINAL": ended, the outcome says how.
enum class AgentRunState { Running, Terminal };

// "COMPLETED", "FAILED", "CANCELLED", "LOST" (no end was ever received).
enum class AgentRunOutcome { Completed, Failed, Cancelled, Lost };
inline constexpr std::array<AgentRunOutcome, 4> kAllAgentRunOutcomes{
    AgentRunOutcome::Completed, AgentRunOutcome::Failed, AgentRunOutcome::Cancelled, AgentRunOutcome::Lost};

// Where a run's completion reminder stands: "NONE", "PENDING", "UNREAD", "DELIVERED",
// "EXPIRED".
enum class AgentRunReminderState { None, Pending, Unread, Delivered, Expired };
inline constexpr std::array<AgentRunReminderState, 5> kAllAgentRunReminderStates{
    AgentRunReminderState::None, AgentRunReminderState::Pending, AgentRunReminderState::Unread,
    AgentRunReminderState::Delivered, AgentRunReminderState::Expired};

// The user's last action on a run's task: "NONE", "COMPLETED", "REOPENED" (reopened or
// restored from the deleted tasks), "DELETED". A run with any override but none is never
// completed by the task store.
enum class AgentRunUserOverride { None, Completed, Reopened, Deleted };
inline constexpr std::array<AgentRunUserOverride, 4> kAllAgentRunUserOverrides{
    AgentRunUserOverride::None, AgentRunUserOverride::Completed, AgentRunUserOverride::Reopened,
    AgentRunUserOverride::Deleted};

QString toRaw(AgentProvider provider);
// The agent's product name as users know it ("Claude Code", "Codex", "Cursor").
QString displayName(AgentProvider provider);
QString toRaw(AgentRunState state);
QString toRaw(AgentRunOutcome outcome);
QString toRaw(AgentRunReminderState state);
QString toRaw(AgentRunUserOverride userOverride);
// Exact, case-sensitive match of a raw value (no trimming); any other text gives nothing.
std::optional<AgentProvider> agentProviderFromRaw(const QString& raw);
std::optional<AgentRunState> agentRunStateFromRaw(const QString& raw);
std::optional<AgentRunOutcome> agentRunOutcomeFromRaw(const QString& raw);
std::optional<AgentRunReminderState> agentRunReminderStateFromRaw(const QString& raw);
std::optional<AgentRunUserOverride> agentRunUserOverrideFromRaw(const QString& raw);

// One monitored agent turn. A plain value, identified by `id`, equal when every field is.
struct AgentRun {
    QUuid id;
    // The code-agent task that shows the run in the task list; the task's source key is
    // uuidText(id).
    QUuid taskID;
    AgentProvider provider = AgentProvider::ClaudeCode;
    QString sessionIdentityHash;
    std::optional<QString> turnIdentityHash;
    std::optional<QString> workspaceDisplayName;
    std::optional<QString> originBundleID;
    std::optional<qint32> originProcessID;
    AgentRunState state = AgentRunState::Running;
    std::optional<AgentRunOutcome> outcome;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    // The latest event that touched the run; stands in for endedAt when that is absent.
    QDateTime lastEventAt;
    AgentRunUserOverride userOverride = AgentRunUserOverride::None;
    AgentRunReminderState reminderState = AgentRunReminderState::None;

    bool operator==(const AgentRun&) const = default;

    // The run's end: endedAt, or lastEventAt when the run has no end time.
    QDateTime endOrLastEvent() const { return endedAt.value_or(lastEventAt); }

    // The JSON form: keys are the field names, UUIDs upper-case text, enumerations their
    // raw values, dates ISO 8601 UTC text with milliseconds; absent optionals left out.
    QJsonObject toJson() const;
    // Strict reading: every non-optional key is required and an unknown enumeration text
    // fails the whole record. Throws JsonDecodingError. Dates with or without a fraction
    // of a second are read.
    static AgentRun fromJson(const QJsonObject& object);
};

// What the run store answers when a start event arrives.
struct AgentRunStartResult {
    AgentRun run;
    // True when this start created the run, false when an existing run was returned.
    bool wasInserted = false;

    bool operator==(const AgentRunStartResult&) const = default;
};

enum class AgentRunTerminalDisposition {
    Updated,   // the run was finished by this event
    Duplicate, // the run had already ended
    Orphaned,  // no run matched the event
};

struct AgentRunTerminalResult {
    std::optional<AgentRun> run;
    AgentRunTerminalDisposition disposition = AgentRunTerminalDisposition::Orphaned;

    bool operator==(const AgentRunTerminalResult&) const = default;
};

// The last terminal event that matched no run.
struct AgentOrphanTerminalEvent {
    AgentProvider provider = AgentProvider::ClaudeCode;
    AgentRunOutcome outcome = AgentRunOutcome::Completed;
    QDateTime observedAt;

    bool operator==(const AgentOrphanTerminalEvent&) const = default;
};

} // namespace vellomark
