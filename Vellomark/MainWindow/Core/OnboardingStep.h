#pragma once

#include "Core/AppCopy.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellomark {

// The steps of the first-launch guide; the integer values are their identities.
enum class OnboardingStep { permission = 0, capture = 1, agents = 2, reminders = 3 };

QString title(OnboardingStep step, const AppCopy& copy);

// The one way the guide is presented: on first launch (and when the settings ask for it).
enum class AgentOnboardingPresentation { firstLaunch };

// The state of the guide's agent step.
enum class AgentOnboardingStepState {
    awaitingDetection,
    providersDetected,
    noProvidersDetected,
    alreadyEnabled
};

// The guide's step sequence: permission, capture, reminders, and the agent step last when a
// local coding agent was detected.
struct AgentOnboardingPresentationPolicy {
    static QList<OnboardingStep> firstLaunchSteps(bool hasDetectedAgentProviders);
};

// The rules of the guide's step machine, apart from the view.
namespace onboarding {

// The number of agents whose detection result is published once detection has run.
inline constexpr int kDetectedAgentSnapshotCount = 3;

// Monitoring already on wins; then detection unfinished (fewer snapshots than agents); then
// whether anything was found.
AgentOnboardingStepState agentStepState(bool monitoringEnabled, int snapshotCount, bool anyDetected);
// The step after / before `step` in `steps`; none at either end or when `step` is not in it.
std::optional<OnboardingStep> nextStep(const QList<OnboardingStep>& steps, OnboardingStep step);
std::optional<OnboardingStep> previousStep(const QList<OnboardingStep>& steps, OnboardingStep step);
// Detection still running with nothing found yet: the reminders step waits for it.
bool isAwaitingDetection(int snapshotCount, bool anyDetected);

} // namespace onboarding

} // namespace vellomark
