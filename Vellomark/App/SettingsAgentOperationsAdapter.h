#pragma once

#include "AgentMonitoring/Core/EnvironmentAgentOperations.h"
#include "Settings/Core/AgentIntegrationOperations.h"

namespace vellomark {

class LocalSettingsStore;

// The agents settings pane's view of the environment's agent operations. Answers from what
// the operations last read off the GUI thread; the agents' files are never read here.
// Reports a change when the operation, the outcome, the detection or the settings change.
class SettingsAgentOperationsAdapter final : public AgentIntegrationOperations {
    Q_OBJECT

public:
    SettingsAgentOperationsAdapter(EnvironmentAgentOperations& operations, LocalSettingsStore& settingsStore,
                                   QObject* parent = nullptr);

    Activity activity() const override;
    std::optional<QString> message() const override;
    std::optional<AgentHookProblem> problem() const override;
    Health health(AgentProvider provider) const override;
    bool hasInstalledHook(AgentProvider provider) const override;
    std::optional<AgentHookProblem> installationProblem(AgentProvider provider) const override;

    void refreshAgentIntegrationStatus() override;
    void updateAgentMonitoringEnabled(bool enabled) override;
    void updateAgentProviderMonitoring(AgentProvider provider, bool enabled) override;
    void confirmCodexHooksTrusted() override;
    QCoro::Task<bool> authorizeAgentMonitoring(QList<AgentProvider> providers) override;
    QCoro::Task<void> uninstallAgentMonitoring(QList<AgentProvider> providers) override;
    QCoro::Task<bool> testAgentBridge() override;

private:
    EnvironmentAgentOperations& operations_;
};

} // namespace vellomark
