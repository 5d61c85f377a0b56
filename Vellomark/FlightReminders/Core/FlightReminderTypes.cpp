#include "FlightReminders/Core/FlightReminderTypes.h"

namespace vellomark {

FlightReminderPresentation::FlightReminderPresentation(QString primaryTitle, Kind kind,
                                                       FlightReminderFlagTheme flagTheme,
                                                       const QList<AgentProvider>& agentProviders)
    : primaryTitle_(std::move(primaryTitle)), kind_(kind), flagTheme_(flagTheme)
{
    for (AgentProvider provider : kAllAgentProviders) {
        if (agentProviders.contains(provider)) {
            agentProviders_.append(provider);
        }
    }
}

} // namespace vellomark
