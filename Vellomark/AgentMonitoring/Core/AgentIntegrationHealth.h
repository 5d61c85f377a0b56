#pragma once

#include "AgentMonitoring/Core/AgentHookInstaller.h"
#include "AgentMonitoring/Core/AgentProviderDetector.h"

#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace vellomark {

// The integration operation in progress. Only Idle accepts a new operation; the provider
// set matters for Installing and Uninstalling only (two operations are equal when their
// kinds are and, for those two, their sets).
struct AgentIntegrationOperation {
    enum class Kind { Installing, Uninstalling, Idle, Detecting, TestingBridge };

    Kind kind = Kind::Idle;
    QSet<AgentHookInstaller::Provider> providers;

    static AgentIntegrationOperation idle() { return {}; }
    static AgentIntegrationOperation detecting() { return {Kind::Detecting, {}}; }
    static AgentIntegrationOperation testingBridge() { return {Kind::TestingBridge, {}}; }
    static AgentIntegrationOperation installing(QSet<AgentHookInstaller::Provider> providers)
    {
        return {Kind::Installing, std::move(providers)};
    }
    static AgentIntegrationOperation uninstalling(QSet<AgentHookInstaller::Provider> providers)
    {
        return {Kind::Uninstalling, std::move(providers)};
    }

    bool isIdle() const { return kind == Kind::Idle; }
    // Whether an installation (or removal) that includes `provider` is running.
    bool isInstalling(AgentHookInstaller::Provider provider) const
    {
        return kind == Kind::Installing && providers.contains(provider);
    }
    bool isUninstalling(AgentHookInstaller::Provider provider) const
    {
        return kind == Kind::Uninstalling && providers.contains(provider);
    }

    bool operator==(const AgentIntegrationOperation& other) const
    {
        const bool hasSet = kind == Kind::Installing || kind == Kind::Uninstalling;
        return kind == other.kind && (!hasSet || providers == other.providers);
    }
};

// The health of one provider's integration, in the order the settings pane knows them.
enum class AgentIntegrationHealth {
    // Neither the agent nor its configuration file was found, and no hook is installed.
    NotInstalled,
    // The agent is there but its hook has not been installed yet.
    PendingAuthorization,
    Installing,
    Uninstalling,
    // The Codex hook is installed and listened to, but the user has not yet said they trusted
    // it inside Codex (whether or not an event of Codex arrived).
    WaitingCodexTrust,
    // Everything is in place; no event of this agent arrived since the hook was installed.
    ReadyForFirstRun,
    // Everything is in place and an event of this agent arrived.
    Connected,
    // The hook is installed but monitoring is off, for all agents or for this one.
    Paused,
    // The agent's version is below the minimum.
    NeedsUpgrade,
    // The configuration file is invalid, or the hook is on while nothing listens, or a
    // configuration file exists without the agent and without the hook.
    NeedsRepair,
};
inline constexpr std::array<AgentIntegrationHealth, 10> kAllAgentIntegrationHealths{
    AgentIntegrationHealth::NotInstalled,      AgentIntegrationHealth::PendingAuthorization,
    AgentIntegrationHealth::Installing,        AgentIntegrationHealth::Uninstalling,
    AgentIntegrationHealth::WaitingCodexTrust, AgentIntegrationHealth::ReadyForFirstRun,
    AgentIntegrationHealth::Connected,         AgentIntegrationHealth::Paused,
    AgentIntegrationHealth::NeedsUpgrade,      AgentIntegrationHealth::NeedsRepair};

// "notInstalled", "pendingAuthorization", ... (the case names).
QString toRaw(AgentIntegrationHealth health);

// One row of the settings agents pane: the latest detection of a provider and the health
// worked out when the snapshot was made.
struct AgentIntegrationSnapshot {
    AgentHookInstaller::Provider provider = AgentHookInstaller::Provider::ClaudeCode;
    AgentProviderDetector::Detection detection;
    AgentIntegrationHealth health = AgentIntegrationHealth::NotInstalled;
    bool operator==(const AgentIntegrationSnapshot&) const = default;
};

} // namespace vellomark
