#pragma once

#include "AgentMonitoring/Core/AgentHookInstaller.h"
#include "AgentMonitoring/Core/AgentIntegrationHealthResolver.h"
#include "AgentMonitoring/Core/AgentMonitorCoordinator.h"
#include "AgentMonitoring/Core/AgentProviderDetector.h"
#include "AgentMonitoring/Core/EnvironmentAgentOperations.h"
#include "Core/Clock.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"

#include <functional>

namespace vellomark {

// The environment's agent operations over the hook installer, the detector, the health
// resolver, the monitor coordinator, the bridge socket and the settings store. Detection,
// installation, removal and the bridge probe run on worker threads; everything else, the
// published values included, on the GUI thread. The agents' configuration files are read
// only on those worker threads: what the GUI thread asks of them (whether a hook is in
// place, what would stop an installation) is answered from what the latest detection,
// installation or removal found there. Installation happens only through
// authorizeAgentMonitoring(), never as a side effect of detection or start-up.
class AgentIntegrationController final : public EnvironmentAgentOperations {
    Q_OBJECT

public:
    struct Dependencies {
        AgentHookInstaller installer;
        AgentMonitorCoordinator& coordinator;
        LocalSettingsStore& settingsStore;
        PrivacyLogger logger;
        Clock& clock;
        // Detects the three agents; runs on a worker thread. Without one, an
        // AgentProviderDetector over the installer's home folder.
        std::function<QList<AgentProviderDetector::Detection>()> detect;
        // Whether the bridge socket is privately owned and accepts a connection; runs on a
        // worker thread. Without one, the socket of the coordinator's server with a 250 ms
        // time-out.
        std::function<bool()> probeBridge;
    };

    explicit AgentIntegrationController(Dependencies dependencies, QObject* parent = nullptr);

    const Snapshots& agentIntegrationSnapshots() const override { return snapshots_; }
    const std::optional<QString>& agentIntegrationMessage() const override { return message_; }
    const AgentIntegrationOperation& agentIntegrationOperation() const override { return operation_; }
    const std::optional<AgentHookProblem>& agentIntegrationProblem() const override { return problem_; }

    void refreshAgentIntegrationStatus() override;
    QList<Provider> detectedAgentProviders() const override;
    bool hasInstalledAgentProvider() const override;
    bool hasInstalledHook(Provider provider) const override;
    AgentIntegrationHealth agentIntegrationHealth(Provider provider) const override;
    std::optional<AgentHookProblem> agentInstallationProblem(Provider provider) const override;
    QCoro::Task<bool> authorizeAgentMonitoring(QSet<Provider> providers) override;
    QCoro::Task<void> uninstallAgentMonitoring(QSet<Provider> providers) override;
    void updateAgentMonitoringEnabled(bool enabled) override;
    void updateAgentProviderMonitoring(Provider provider, bool enabled) override;
    void confirmCodexHooksTrusted() override;
    QCoro::Task<bool> testAgentBridge() override;
    void skipAgentOnboarding() override;

    const AgentHookInstaller& installer() const { return installer_; }
    // The number of the latest detection run.
    int detectionGeneration() const { return detectionGeneration_; }

private:
    // What a provider's configuration file showed when it was last read.
    struct FileFacts {
        bool hookInstalled = false;
        std::optional<AgentHookProblem> installationProblem;
        bool operator==(const FileFacts&) const = default;
    };
    using Facts = QMap<Provider, FileFacts>;

    // Reads every provider's file; off the GUI thread.
    static Facts factsOf(const AgentHookInstaller& installer);
    void setFacts(Facts facts);
    QCoro::Task<void> detect(int generation);
    bool hasAnyEnabledAgentProvider() const;
    bool agentProviderSetting(Provider provider) const;
    void setProviderSetting(Provider provider, bool enabled);
    // The providers of `providers` whose hook is fully installed according to `facts`.
    static QSet<Provider> installedAmong(const QSet<Provider>& providers, const Facts& facts);
    // What an installation does to the settings of the providers it installed; those of
    // `installedBefore` keep their connection-verified flag (and Codex its trust).
    void switchOnInstalled(const QSet<Provider>& providers, const QSet<Provider>& installedBefore);
    // What a removal does to the settings of the providers it removed.
    void switchOffRemoved(const QSet<Provider>& providers);
    AgentIntegrationHealth
    resolvedAgentIntegrationHealth(const AgentProviderDetector::Detection& detection) const;
    void setMessage(const QString& code, std::optional<AgentHookProblem> problem = std::nullopt);
    void setOperation(AgentIntegrationOperation operation);

    AgentHookInstaller installer_;
    AgentMonitorCoordinator& coordinator_;
    LocalSettingsStore& settingsStore_;
    PrivacyLogger logger_;
    Clock& clock_;
    std::function<QList<AgentProviderDetector::Detection>()> detect_;
    std::function<bool()> probeBridge_;

    int detectionGeneration_ = 0;
    Snapshots snapshots_;
    Facts facts_;
    std::optional<QString> message_;
    std::optional<AgentHookProblem> problem_;
    AgentIntegrationOperation operation_;
};

} // namespace vellomark
