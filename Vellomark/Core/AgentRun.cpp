#include "Core/AgentRun.h"

#include "Core/JsonCoding.h"
#include "Core/RawEnum.h"

namespace vellomark {

namespace {

constexpr std::array<RawName<AgentProvider>, 3> kProviderNames{{
    {AgentProvider::ClaudeCode, "CLAUDE_CODE"},
    {AgentProvider::Codex, "CODEX"},
    {AgentProvider::Cursor, "CURSOR"},
}};

constexpr std::array<RawName<AgentRunState>, 2> kStateNames{{
    {AgentRunState::Running, "RUNNING"},
    {AgentRunState::Terminal, "TERMINAL"},
}};

constexpr std::array<RawName<AgentRunOutcome>, 4> kOutcomeNames{{
    {AgentRunOutcome::Completed, "COMPLETED"},
    {AgentRunOutcome::Failed, "FAILED"},
    {AgentRunOutcome::Cancelled, "CANCELLED"},
    {AgentRunOutcome::Lost, "LOST"},
}};

constexpr std::array<RawName<AgentRunReminderState>, 5> kReminderStateNames{{
    {AgentRunReminderState::None, "NONE"},
    {AgentRunReminderState::Pending, "PENDING"},
    {AgentRunReminderState::Unread, "UNREAD"},
    {AgentRunReminderState::Delivered, "DELIVERED"},
    {AgentRunReminderState::Expired, "EXPIRED"},
}};

constexpr std::array<RawName<AgentRunUserOverride>, 4> kUserOverrideNames{{
    {AgentRunUserOverride::None, "NONE"},
    {AgentRunUserOverride::Completed, "COMPLETED"},
    {AgentRunUserOverride::Reopened, "REOPENED"},
    {AgentRunUserOverride::Deleted, "DELETED"},
}};

constexpr auto kFractions = FractionalSeconds::Accepted;

} // namespace

QString toRaw(AgentProvider provider)
{
    return rawNameOf(kProviderNames, provider);
}

QString displayName(AgentProvider provider)
{
    switch (provider) {
    case AgentProvider::ClaudeCode:
        return QStringLiteral("Claude Code");
    case AgentProvider::Codex:
        return QStringLiteral("Codex");
    case AgentProvider::Cursor:
        break;
    }
    return QStringLiteral("Cursor");
}

QString toRaw(AgentRunState state)
{
    return rawNameOf(kStateNames, state);
}

QString toRaw(AgentRunOutcome outcome)
{
    return rawNameOf(kOutcomeNames, outcome);
}

QString toRaw(AgentRunReminderState state)
{
    return rawNameOf(kReminderStateNames, state);
}

QString toRaw(AgentRunUserOverride userOverride)
{
    return rawNameOf(kUserOverrideNames, userOverride);
}

std::optional<AgentProvider> agentProviderFromRaw(const QString& raw)
{
    return valueOfRawName(kProviderNames, raw);
}

std::optional<AgentRunState> agentRunStateFromRaw(const QString& raw)
{
    return valueOfRawName(kStateNames, raw);
}

std::optional<AgentRunOutcome> agentRunOutcomeFromRaw(const QString& raw)
{
    return valueOfRawName(kOutcomeNames, raw);
}

std::optional<AgentRunReminderState> agentRunReminderStateFromRaw(const QString& raw)
{
    return valueOfRawName(kReminderStateNames, raw);
}

std::optional<AgentRunUserOverride> agentRunUserOverrideFromRaw(const QString& raw)
{
    return valueOfRawName(kUserOverrideNames, raw);
}

QJsonObject AgentRun::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("id"), uuidText(id));
    object.insert(QLatin1String("taskID"), uuidText(taskID));
    object.insert(QLatin1String("provider"), toRaw(provider));
    object.insert(QLatin1String("sessionIdentityHash"), sessionIdentityHash);
    json::insertOptional(object, "turnIdentityHash", turnIdentityHash);
    json::insertOptional(object, "workspaceDisplayName", workspaceDisplayName);
    json::insertOptional(object, "originBundleID", originBundleID);
    json::insertOptional(object, "originProcessID", originProcessID);
    object.insert(QLatin1String("state"), toRaw(state));
    if (outcome) {
        object.insert(QLatin1String("outcome"), toRaw(*outcome));
    }
    object.insert(QLatin1String("startedAt"), iso8601TextWithMilliseconds(startedAt));
    if (endedAt) {
        object.insert(QLatin1String("endedAt"), iso8601TextWithMilliseconds(*endedAt));
    }
    object.insert(QLatin1String("lastEventAt"), iso8601TextWithMilliseconds(lastEventAt));
    object.insert(QLatin1String("userOverride"), toRaw(userOverride));
    object.insert(QLatin1String("reminderState"), toRaw(reminderState));
    return object;
}

AgentRun AgentRun::fromJson(const QJsonObject& object)
{
    AgentRun run;
    run.id = json::requiredUuid(object, "id");
    run.taskID = json::requiredUuid(object, "taskID");
    run.provider = json::requiredEnum(object, "provider", agentProviderFromRaw);
    run.sessionIdentityHash = json::requiredString(object, "sessionIdentityHash");
    run.turnIdentityHash = json::optionalString(object, "turnIdentityHash");
    run.workspaceDisplayName = json::optionalString(object, "workspaceDisplayName");
    run.originBundleID = json::optionalString(object, "originBundleID");
    run.originProcessID = json::optionalInt32(object, "originProcessID");
    run.state = json::requiredEnum(object, "state", agentRunStateFromRaw);
    run.outcome = json::optionalEnum(object, "outcome", agentRunOutcomeFromRaw);
    run.startedAt = json::requiredDate(object, "startedAt", kFractions);
    run.endedAt = json::optionalDate(object, "endedAt", kFractions);
    run.lastEventAt = json::requiredDate(object, "lastEventAt", kFractions);
    run.userOverride = json::requiredEnum(object, "userOverride", agentRunUserOverrideFromRaw);
    run.reminderState = json::requiredEnum(object, "reminderState", agentRunReminderStateFromRaw);
    return run;
}

} // namespace vellomark
