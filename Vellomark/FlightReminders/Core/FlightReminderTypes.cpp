/*
 * Normalises the agent list of a flight's presentation and fills in the texts of a plain task
 * flight, leaving its closures for the source to set.
 */
#include "FlightReminders/Core/FlightReminderTypes.h"

namespace vellomark {

FlightReminderPresentation::FlightReminderPresentation(QString primaryTitle, Kind kind,
                                                       FlightReminderFlagTheme flagTheme,
                                                       const QList<AgentProvider>& agentProviders)
    : primaryTitle_(std::move(primaryTitle)), kind_(kind), flagTheme_(flagTheme)
{
    // Walking the fixed provider list instead of the argument settles both order and repeats:
    // Cursor, Codex, Cursor becomes Codex, Cursor.
    for (AgentProvider provider : kAllAgentProviders) {
        if (agentProviders.contains(provider)) {
            agentProviders_.append(provider);
        }
    }
}

FlightReminderActions FlightReminderActions::forTask(QString completeTitle, const AppCopy& copy)
{
    FlightReminderActions actions;
    // Copied before the presentation below takes the string by move.
    actions.completeTitle = completeTitle;
    actions.snoozeTitle = copy.pick("10 min later", "10 分钟后");
    actions.presentation = FlightReminderPresentation(
        std::move(completeTitle), FlightReminderPresentation::Kind::Task, FlightReminderFlagTheme::Standard);
    return actions;
}

} // namespace vellomark
