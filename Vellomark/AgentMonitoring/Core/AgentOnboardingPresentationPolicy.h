#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vellomark {

// The steps of the first-launch guide; the integer values are their identifiers.
enum class OnboardingStep { Permission = 0, Capture = 1, Agents = 2, Reminders = 3 };
inline constexpr std::array<OnboardingStep, 4> kAllOnboardingSteps{
    OnboardingStep::Permission, OnboardingStep::Capture, OnboardingStep::Agents, OnboardingStep::Reminders};

inline int toRaw(OnboardingStep step)
{
    return static_cast<int>(step);
}
// A value outside 0 to 3 makes no step.
inline std::optional<OnboardingStep> onboardingStepFromRaw(int raw)
{
    if (raw < 0 || raw > 3) {
        return std::nullopt;
    }
    return static_cast<OnboardingStep>(raw);
}

// Why the main window shows the first-launch guide; "firstLaunch" is its only case.
enum class AgentOnboardingPresentation { FirstLaunch };

inline QString toRaw(AgentOnboardingPresentation)
{
    return QStringLiteral("firstLaunch");
}

// Which steps the first-launch guide walks through.
class AgentOnboardingPresentationPolicy {
public:
    AgentOnboardingPresentationPolicy() = delete;

    // Permission, capture and reminders, with the agents step last when any agent was
    // detected (although its identifier is smaller than the reminders step's).
    static QList<OnboardingStep> firstLaunchSteps(bool hasDetectedAgentProviders)
    {
        QList<OnboardingStep> steps{OnboardingStep::Permission, OnboardingStep::Capture,
                                    OnboardingStep::Reminders};
        if (hasDetectedAgentProviders) {
            steps.append(OnboardingStep::Agents);
        }
        return steps;
    }
};

} // namespace vellomark
