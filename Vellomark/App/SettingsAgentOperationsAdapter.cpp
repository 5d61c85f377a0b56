/*
 * Serves the settings pane by translating its provider, activity and health types to and from
 * those of the environment's agent operations. Questions are answered from the operations' current
 * state at each call, and commands are passed on unchanged apart from the provider conversion. The
 * adapter keeps no copy, so its changed signal is the pane's cue to ask again.
 */
#include "App/SettingsAgentOperationsAdapter.h"

#include "Core/LocalSettingsStore.h"

namespace vellomark {

SettingsAgentOperationsAdapter::SettingsAgentOperationsAdapter(EnvironmentAgentOperations& operations,
                                                               LocalSettingsStore& settingsStore,
                                                               QObject* parent)
    : AgentIntegrationOperations(parent), operations_(operations)
{
    // The braces form a single list only while these signals have the same parameter types; one
    // with a different signature needs its own connect.
    for (const auto signal : {&EnvironmentAgentOperations::agentIntegrationSnapshotsChanged,
                              &EnvironmentAgentOperations::agentIntegrationMessageChanged,
                              &EnvironmentAgentOperations::agentIntegrationOperationChanged}) {
        connect(&operations_, signal, this, &AgentIntegrationOperations::changed);
    }
    // The store is used for this connection only and is not kept. Its signal covers every setting,
    // so a language change also makes the pane ask again.
    connect(&settingsStore, &LocalSettingsStore::settingsChanged, this, &AgentIntegrationOperations::changed);
}

// Builds a fresh value from the running operation: first its kind, then the providers it concerns.
AgentIntegrationOperations::Activity SettingsAgentOperationsAdapter::activity() const
{
    const AgentIntegrationOperation& operation = operations_.agentIntegrationOperation();
    Activity activity;
    switch (operation.kind) {
    case AgentIntegrationOperation::Kind::Idle:
        activity.kind = Activity::Kind::Idle;
        break;
    case AgentIntegrationOperation::Kind::Detecting:
        activity.kind = Activity::Kind::Detecting;
        break;
    case AgentIntegrationOperation::Kind::Installing:
        activity.kind = Activity::Kind::Installing;
        break;
    case AgentIntegrationOperation::Kind::Uninstalling:
        activity.kind = Activity::Kind::Uninstalling;
        break;
    case AgentIntegrationOperation::Kind::TestingBridge:
        activity.kind = Activity::Kind::TestingBridge;
        break;
    }
    // Walking the fixed list instead of the operation's own collection gives the providers a
    // stable order, that of kAllAgentProviders, and lists each one once. If the operation names
    // none of them, the list stays empty.
    for (const AgentProvider provider : kAllAgentProviders) {
        if (operation.providers.contains(AgentHookInstaller::provider(provider))) {
            activity.providers.append(provider);
        }
    }
    return activity;
}

std::optional<QString> SettingsAgentOperationsAdapter::message() const
{
    return operations_.agentIntegrationMessage();
}

std::optional<AgentHookProblem> SettingsAgentOperationsAdapter::problem() const
{
    return operations_.agentIntegrationProblem();
}

// Maps the state one to one by name. There is no default case, so a compiler that checks switches
// over enums can point out a state added later but not mapped here.
AgentIntegrationOperations::Health SettingsAgentOperationsAdapter::health(AgentProvider provider) const
{
    switch (operations_.agentIntegrationHealth(AgentHookInstaller::provider(provider))) {
    case AgentIntegrationHealth::NotInstalled:
        return Health::NotInstalled;
    case AgentIntegrationHealth::PendingAuthorization:
        return Health::PendingAuthorization;
    case AgentIntegrationHealth::Installing:
        return Health::Installing;
    case AgentIntegrationHealth::Uninstalling:
        return Health::Uninstalling;
    case AgentIntegrationHealth::WaitingCodexTrust:
        return Health::WaitingCodexTrust;
    case AgentIntegrationHealth::ReadyForFirstRun:
        return Health::ReadyForFirstRun;
    case AgentIntegrationHealth::Connected:
        return Health::Connected;
    case AgentIntegrationHealth::Paused:
        return Health::Paused;
    case AgentIntegrationHealth::NeedsUpgrade:
        return Health::NeedsUpgrade;
    case AgentIntegrationHealth::NeedsRepair:
        // Leaves the switch for the final return, which also catches a value that no case names:
        // an unknown state shows as needing repair, not as working.
        break;
    }
    return Health::NeedsRepair;
}

bool SettingsAgentOperationsAdapter::hasInstalledHook(AgentProvider provider) const
{
    return operations_.hasInstalledHook(AgentHookInstaller::provider(provider));
}

std::optional<AgentHookProblem>
SettingsAgentOperationsAdapter::installationProblem(AgentProvider provider) const
{
    return operations_.agentInstallationProblem(AgentHookInstaller::provider(provider));
}

void SettingsAgentOperationsAdapter::refreshAgentIntegrationStatus()
{
    operations_.refreshAgentIntegrationStatus();
}

void SettingsAgentOperationsAdapter::updateAgentMonitoringEnabled(bool enabled)
{
    operations_.updateAgentMonitoringEnabled(enabled);
}

void SettingsAgentOperationsAdapter::updateAgentProviderMonitoring(AgentProvider provider, bool enabled)
{
    operations_.updateAgentProviderMonitoring(AgentHookInstaller::provider(provider), enabled);
}

void SettingsAgentOperationsAdapter::confirmCodexHooksTrusted()
{
    operations_.confirmCodexHooksTrusted();
}

QCoro::Task<bool> SettingsAgentOperationsAdapter::authorizeAgentMonitoring(QList<AgentProvider> providers)
{
    // The installer's providers are worked out before the call, and the task comes back as
    // operations_ made it; this method does not wait for it.
    return operations_.authorizeAgentMonitoring(AgentHookInstaller::providers(providers));
}

QCoro::Task<void> SettingsAgentOperationsAdapter::uninstallAgentMonitoring(QList<AgentProvider> providers)
{
    return operations_.uninstallAgentMonitoring(AgentHookInstaller::providers(providers));
}

QCoro::Task<bool> SettingsAgentOperationsAdapter::testAgentBridge()
{
    return operations_.testAgentBridge();
}

} // namespace vellomark
