/*
 * Answers whether hooks exist at all by asking hasInstalledHook for each known provider until one
 * says yes.
 */
#include "Settings/Core/AgentIntegrationOperations.h"

namespace vellomark {

bool AgentIntegrationOperations::hasInstalledAgentProvider() const
{
    for (AgentProvider provider : kAllAgentProviders) {
        if (hasInstalledHook(provider)) {
            return true;
        }
    }
    return false;
}

} // namespace vellomark
