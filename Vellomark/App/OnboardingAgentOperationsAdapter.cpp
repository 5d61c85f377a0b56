/*
 * Answers the first-launch guide by asking the environment's agent operations anew on each call
 * and converting the installer's provider type to AgentProvider and back. No result is cached, so
 * after a change signal the guide has to query again to see the new values.
 */
#include "App/OnboardingAgentOperationsAdapter.h"

namespace vellomark {

OnboardingAgentOperationsAdapter::OnboardingAgentOperationsAdapter(EnvironmentAgentOperations& operations,
                                                                   QObject* parent)
    : OnboardingAgentOperations(parent), operations_(operations)
{
    // Three separate signals are chained straight to the one changed signal, so a listener learns
    // that something changed but not which part.
    for (const auto signal : {&EnvironmentAgentOperations::agentIntegrationSnapshotsChanged,
                              &EnvironmentAgentOperations::agentIntegrationMessageChanged,
                              &EnvironmentAgentOperations::agentIntegrationOperationChanged}) {
        connect(&operations_, signal, this, &OnboardingAgentOperations::changed);
    }
}

int OnboardingAgentOperationsAdapter::integrationSnapshotCount() const
{
    return static_cast<int>(operations_.agentIntegrationSnapshots().size());
}

QList<AgentProvider> OnboardingAgentOperationsAdapter::detectedAgentProviders() const
{
    QList<AgentProvider> providers;
    for (const AgentHookInstaller::Provider provider : operations_.detectedAgentProviders()) {
        providers.append(AgentHookInstaller::agentProvider(provider));
    }
    return providers;
}

bool OnboardingAgentOperationsAdapter::isInstalling() const
{
    // Any other operation, such as detecting or uninstalling, answers false.
    return operations_.agentIntegrationOperation().kind == AgentIntegrationOperation::Kind::Installing;
}

std::optional<QString> OnboardingAgentOperationsAdapter::integrationMessage() const
{
    return operations_.agentIntegrationMessage();
}

std::optional<AgentHookProblem> OnboardingAgentOperationsAdapter::integrationProblem() const
{
    return operations_.agentIntegrationProblem();
}

QCoro::Task<bool> OnboardingAgentOperationsAdapter::authorizeAgentMonitoring(QList<AgentProvider> providers)
{
    // This is a plain function, not a coroutine: the list is converted at the call, and the caller
    // gets the very task that operations_ made.
    return operations_.authorizeAgentMonitoring(AgentHookInstaller::providers(providers));
}

void OnboardingAgentOperationsAdapter::skipAgentOnboarding()
{
    operations_.skipAgentOnboarding();
}

} // namespace vellomark
