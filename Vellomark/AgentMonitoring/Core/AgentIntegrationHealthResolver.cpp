/*
 * Turns the facts gathered about one provider into a single health value, and gives each health
 * its raw string. resolve() is a chain of early returns, so the order of the tests is the rule: a
 * fact tested further down counts only when nothing above it applied. It keeps no state and reads
 * nothing but its context.
 */
#include "AgentMonitoring/Core/AgentIntegrationHealthResolver.h"

namespace vellomark {

QString toRaw(AgentIntegrationHealth health)
{
    switch (health) {
    case AgentIntegrationHealth::NotInstalled:
        return QStringLiteral("notInstalled");
    case AgentIntegrationHealth::PendingAuthorization:
        return QStringLiteral("pendingAuthorization");
    case AgentIntegrationHealth::Installing:
        return QStringLiteral("installing");
    case AgentIntegrationHealth::Uninstalling:
        return QStringLiteral("uninstalling");
    case AgentIntegrationHealth::WaitingCodexTrust:
        return QStringLiteral("waitingCodexTrust");
    case AgentIntegrationHealth::ReadyForFirstRun:
        return QStringLiteral("readyForFirstRun");
    case AgentIntegrationHealth::Connected:
        return QStringLiteral("connected");
    case AgentIntegrationHealth::Paused:
        return QStringLiteral("paused");
    case AgentIntegrationHealth::NeedsUpgrade:
        return QStringLiteral("needsUpgrade");
    case AgentIntegrationHealth::NeedsRepair:
        return QStringLiteral("needsRepair");
    }
    // Reached only by a value outside the enumeration; the result is then a null string.
    return {};
}

AgentIntegrationHealth AgentIntegrationHealthResolver::resolve(const Context& context)
{
    using Health = AgentIntegrationHealth;
    if (context.operation.isUninstalling(context.provider)) {
        return Health::Uninstalling;
    }
    if (context.operation.isInstalling(context.provider)) {
        return Health::Installing;
    }
    // Tested before the hook, so a provider with its hook installed, monitoring on and a verified
    // event still shows NeedsRepair while its file is invalid.
    if (context.configurationStatus == AgentProviderDetector::ConfigurationStatus::Invalid) {
        return Health::NeedsRepair;
    }
    if (context.compatibility == AgentProviderDetector::Compatibility::NeedsUpgrade) {
        return Health::NeedsUpgrade;
    }
    if (context.hookInstalled) {
        // Must precede the listener test: the coordinator opens no bridge while monitoring is off,
        // so the other order would show a deliberate pause as NeedsRepair.
        if (!context.agentMonitoringEnabled || !context.providerMonitoringEnabled) {
            return Health::Paused;
        }
        if (!context.listenerIsAvailable) {
            return Health::NeedsRepair;
        }
        // Codex asks the user to trust each of our pending hooks: an event from one of them
        // does not show that the others are trusted, so only the user's word ends the wait.
        if (context.provider == AgentHookInstaller::Provider::Codex && !context.codexHooksTrustConfirmed) {
            return Health::WaitingCodexTrust;
        }
        return context.hasVerifiedEvent ? Health::Connected : Health::ReadyForFirstRun;
    }
    if (context.executablePresent) {
        return Health::PendingAuthorization;
    }
    return context.configurationPresent ? Health::NeedsRepair : Health::NotInstalled;
}

} // namespace vellomark
