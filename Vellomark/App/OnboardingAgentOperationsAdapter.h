/*
 * Declares the adapter between two interfaces: the guide talks to OnboardingAgentOperations, and
 * the overrides pass each question or command on to EnvironmentAgentOperations. The guide
 * therefore needs no knowledge of the hook installer's own provider type.
 */
#pragma once

#include "AgentMonitoring/Core/EnvironmentAgentOperations.h"
#include "MainWindow/Core/OnboardingAgentOperations.h"

namespace vellomark {

// The first-launch guide's view of the environment's agent operations.
class OnboardingAgentOperationsAdapter final : public OnboardingAgentOperations {
    Q_OBJECT

public:
    explicit OnboardingAgentOperationsAdapter(EnvironmentAgentOperations& operations,
                                              QObject* parent = nullptr);

    int integrationSnapshotCount() const override;
    QList<AgentProvider> detectedAgentProviders() const override;
    bool isInstalling() const override;
    std::optional<QString> integrationMessage() const override;
    std::optional<AgentHookProblem> integrationProblem() const override;
    QCoro::Task<bool> authorizeAgentMonitoring(QList<AgentProvider> providers) override;
    void skipAgentOnboarding() override;

private:
    // Held by reference and not owned, so the operations must outlive calls made through this
    // adapter.
    EnvironmentAgentOperations& operations_;
};

} // namespace vellomark
