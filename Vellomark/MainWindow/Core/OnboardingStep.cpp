/*
 * Decides which steps the guide has, how to move between them and what state the agent step is in,
 * from the arguments alone. nextStep() and previousStep() walk the list they are given, so the
 * order comes from firstLaunchSteps() and not from the enum's numbers.
 */
#include "MainWindow/Core/OnboardingStep.h"

namespace vellomark {

QString title(OnboardingStep step, const AppCopy& copy)
{
    switch (step) {
    case OnboardingStep::permission:
        return copy.pick("Screen access", "屏幕访问");
    case OnboardingStep::capture:
        return copy.pick("Capture & confirm", "捕获与确认");
    case OnboardingStep::agents:
        return copy.pick("Local Code Agents", "本机 Code Agent");
    case OnboardingStep::reminders:
        return copy.pick("Privacy & reminders", "隐私与提醒");
    }
    return {};
}

QList<OnboardingStep> AgentOnboardingPresentationPolicy::firstLaunchSteps(bool hasDetectedAgentProviders)
{
    QList<OnboardingStep> steps{OnboardingStep::permission, OnboardingStep::capture,
                                OnboardingStep::reminders};
    // The agent step goes last although its value is lower than that of reminders: the values then
    // run 0, 1, 3, 2.
    if (hasDetectedAgentProviders) {
        steps.append(OnboardingStep::agents);
    }
    return steps;
}

namespace onboarding {

AgentOnboardingStepState agentStepState(bool monitoringEnabled, int snapshotCount, bool anyDetected)
{
    if (monitoringEnabled) {
        return AgentOnboardingStepState::alreadyEnabled;
    }
    // Two snapshots still mean waiting here even if one agent was found, whereas
    // isAwaitingDetection() returns false as soon as anything is found.
    if (snapshotCount < kDetectedAgentSnapshotCount) {
        return AgentOnboardingStepState::awaitingDetection;
    }
    return anyDetected ? AgentOnboardingStepState::providersDetected
                       : AgentOnboardingStepState::noProvidersDetected;
}

std::optional<OnboardingStep> nextStep(const QList<OnboardingStep>& steps, OnboardingStep step)
{
    const qsizetype index = steps.indexOf(step);
    // indexOf() gives -1 for a step not in the list; without the first test, -1 + 1 would return
    // the first step.
    if (index < 0 || index + 1 >= steps.size()) {
        return std::nullopt;
    }
    return steps[index + 1];
}

std::optional<OnboardingStep> previousStep(const QList<OnboardingStep>& steps, OnboardingStep step)
{
    const qsizetype index = steps.indexOf(step);
    // Covers both the first step and a step that is not in the list.
    if (index <= 0) {
        return std::nullopt;
    }
    return steps[index - 1];
}

bool isAwaitingDetection(int snapshotCount, bool anyDetected)
{
    return !anyDetected && snapshotCount < kDetectedAgentSnapshotCount;
}

} // namespace onboarding

} // namespace vellomark
