#pragma once

#include "Core/AppCopy.h"
#include "Settings/Core/AgentIntegrationOperations.h"
#include "Settings/Core/SettingsPillStyle.h"

#include <QString>

#include <optional>

namespace vellomark {

// The words of the agents settings pane: each health's pill and detail text and the action
// its row offers, the outcome line and each provider's icon and lifecycle events.
namespace AgentIntegrationPresentation {

using Health = AgentIntegrationOperations::Health;

// What a provider row offers for its health.
enum class RowAction {
    None,
    AuthorizeAndInstall, // "Authorize & Install": the installation
    Installing,          // activity row, "Installing local hook…"
    Removing,            // activity row, "Removing local hook…"
    ConfirmCodexTrust,   // "I trusted it in Codex"
    UpgradeHint,         // destructive text, no button
    Repair,              // "Repair": the same installation
};

SettingsPillStyle healthPillStyle(Health health);
QString healthTitle(Health health, const AppCopy& copy);
QString healthDetail(Health health, AgentProvider provider, const AppCopy& copy);
RowAction rowAction(Health health);
// The text of a row action (button title, activity text or hint); empty for None.
QString rowActionTitle(RowAction action, const AppCopy& copy);
// The outcome line for a code; a code it does not know is shown as it stands.
QString integrationMessage(const QString& code, const AppCopy& copy);
// The outcome line: the code's text, or with a problem, what failed and why.
QString integrationOutcome(const QString& code, const std::optional<AgentHookProblem>& problem,
                           const AppCopy& copy);
QString providerSymbol(AgentProvider provider);
QString providerLifecycleEvents(AgentProvider provider, const AppCopy& copy);

} // namespace AgentIntegrationPresentation

} // namespace vellomark
