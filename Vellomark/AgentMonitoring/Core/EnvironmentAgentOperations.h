#pragma once

#include "AgentMonitoring/Core/AgentHookInstaller.h"
#include "AgentMonitoring/Core/AgentIntegrationHealth.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace vellomark {

// The environment's agent operations: what the first-launch guide and the settings agents
// pane use to manage the agent integration. They detect the agents, tell each agent's
// integration health, install and remove the hooks, switch monitoring on and off for all
// agents or one, record that the user trusted the hooks inside Codex, test the bridge
// socket and skip the agent step of onboarding. GUI thread only.
//
// Three published values, each with its change signal: the latest detection with a health
// per provider, the code of the last integration outcome and the operation in progress.
// Only one operation runs at a time: a call that needs the idle state while another
// operation (a detection included) runs changes nothing and answers false.
//
// A failed installation or removal publishes, with its message, the reason and the file it
// is about; so does a removal that had to keep the helper for an entry the user changed.
// Providers whose hooks a failing installation did install (or a failing removal did
// remove) are switched on (or off) as a successful one would, so each shows as it is.
//
// Message codes: "installing", "installed", "codex_trust_required", "install_failed",
// "upgrade_required" (authorizeAgentMonitoring); "uninstalling", "uninstalled",
// "uninstall_failed" (uninstallAgentMonitoring); "authorization_required"
// (updateAgentMonitoringEnabled); "codex_trusted_waiting_event" (confirmCodexHooksTrusted);
// "bridge_testing", "bridge_test_passed", "bridge_test_failed" (testAgentBridge).
class EnvironmentAgentOperations : public QObject {
    Q_OBJECT

public:
    using Provider = AgentHookInstaller::Provider;
    using Snapshots = QMap<Provider, AgentIntegrationSnapshot>;

    using QObject::QObject;

    // The latest detection, one snapshot per provider; empty until the first detection ends.
    virtual const Snapshots& agentIntegrationSnapshots() const = 0;
    virtual const std::optional<QString>& agentIntegrationMessage() const = 0;
    virtual const AgentIntegrationOperation& agentIntegrationOperation() const = 0;
    // Why the last installation or removal did not do all it was asked; none when it did.
    // Changes with the message.
    virtual const std::optional<AgentHookProblem>& agentIntegrationProblem() const = 0;

    // Starts a detection off the GUI thread; only the newest detection's result is
    // published. The operation shows "detecting" when it was idle.
    virtual void refreshAgentIntegrationStatus() = 0;
    // The providers (Claude Code, Codex, Cursor order) whose program, or else configuration
    // file, the latest detection found.
    virtual QList<Provider> detectedAgentProviders() const = 0;
    // Whether any provider's hook is fully installed, as the latest detection, installation
    // or removal read it (the files are never read on the GUI thread).
    virtual bool hasInstalledAgentProvider() const = 0;
    // Whether the provider's hook is fully installed, read alike.
    virtual bool hasInstalledHook(Provider provider) const = 0;
    // The provider's health from its latest detection and the current state.
    virtual AgentIntegrationHealth agentIntegrationHealth(Provider provider) const = 0;
    // What would stop installing the provider's hook (a configuration file that is read
    // only, another user's, broken, not a regular file, too large or unusable), read alike.
    virtual std::optional<AgentHookProblem> agentInstallationProblem(Provider provider) const = 0;

    // The user's explicit "install": installs the hooks of the providers that do not need
    // an upgrade and switches their monitoring on. True when hooks were installed.
    virtual QCoro::Task<bool> authorizeAgentMonitoring(QSet<Provider> providers) = 0;
    // Removes the providers' hooks and switches their monitoring off (and monitoring as a
    // whole when no enabled provider is left).
    virtual QCoro::Task<void> uninstallAgentMonitoring(QSet<Provider> providers) = 0;
    // Monitoring as a whole; switching it on without any installed hook leaves it off and
    // asks for authorization.
    virtual void updateAgentMonitoringEnabled(bool enabled) = 0;
    virtual void updateAgentProviderMonitoring(Provider provider, bool enabled) = 0;
    // The user says they trusted the new hooks inside Codex.
    virtual void confirmCodexHooksTrusted() = 0;
    // True when the monitor listens and the private socket accepts a connection.
    virtual QCoro::Task<bool> testAgentBridge() = 0;
    // The user skipped the agent step of onboarding.
    virtual void skipAgentOnboarding() = 0;

signals:
    void agentIntegrationSnapshotsChanged();
    void agentIntegrationMessageChanged();
    void agentIntegrationOperationChanged();
};

} // namespace vellomark
