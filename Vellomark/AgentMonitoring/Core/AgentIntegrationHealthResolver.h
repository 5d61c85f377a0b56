#pragma once

#include "AgentMonitoring/Core/AgentIntegrationHealth.h"

namespace vellomark {

// The ordered rules that give one provider's integration health. Pure.
class AgentIntegrationHealthResolver {
public:
    struct Context {
        AgentHookInstaller::Provider provider = AgentHookInstaller::Provider::ClaudeCode;
        AgentIntegrationOperation operation;
        AgentProviderDetector::ConfigurationStatus configurationStatus =
            AgentProviderDetector::ConfigurationStatus::Missing;
        AgentProviderDetector::Compatibility compatibility =
            AgentProviderDetector::Compatibility::NotInstalled;
        bool hookInstalled = false;
        bool executablePresent = false;
        bool configurationPresent = false;
        bool agentMonitoringEnabled = false;
        bool providerMonitoringEnabled = false;
        bool listenerIsAvailable = false;
        bool codexHooksTrustConfirmed = false;
        bool hasVerifiedEvent = false;
        bool operator==(const Context&) const = default;
    };

    AgentIntegrationHealthResolver() = delete;

    // The first rule that applies decides: a removal, then an installation of this
    // provider; an invalid configuration file; an outdated agent; then, with the hook
    // installed, whether monitoring is on and listened to (Codex waiting for trust until the
    // user confirms it, even after an event arrived; connected once an event arrived, else
    // ready for the first run; repair when nothing listens; paused when monitoring is off);
    // without the hook, pending authorization when the agent is there, repair when only its
    // configuration file is, else not installed.
    static AgentIntegrationHealth resolve(const Context& context);
};

} // namespace vellomark
