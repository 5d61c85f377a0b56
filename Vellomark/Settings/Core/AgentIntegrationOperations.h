#pragma once

#include "Core/AgentHookProblem.h"
#include "Core/AgentRun.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vellomark {

// What the agents settings pane reads of the agent integration and the operations it
// starts: the integration's state (the operation in progress, the last outcome code, each
// provider's health and whether its hook is installed) and the environment's install,
// uninstall, monitoring, trust and receiver-test operations. The application adapts the
// environment to it; tests use a fake. Emits `changed` whenever anything it reports
// changed. GUI thread only.
class AgentIntegrationOperations : public QObject {
    Q_OBJECT

public:
    // The state of one provider's integration.
    enum class Health {
        NotInstalled,
        PendingAuthorization,
        Installing,
        Uninstalling,
        WaitingCodexTrust,
        ReadyForFirstRun,
        Connected,
        Paused,
        NeedsUpgrade,
        NeedsRepair,
    };

    // The operation in progress; Idle when none runs.
    struct Activity {
        enum class Kind { Idle, Detecting, Installing, Uninstalling, TestingBridge };
        Kind kind = Kind::Idle;
        // The providers being installed or uninstalled.
        QList<AgentProvider> providers;

        bool isIdle() const { return kind == Kind::Idle; }
        bool operator==(const Activity&) const = default;
    };

    using QObject::QObject;

    virtual Activity activity() const = 0;
    // The code of the last outcome ("installed", "bridge_test_failed", ...); none before the
    // first operation.
    virtual std::optional<QString> message() const = 0;
    // Why the last installation or removal did not do all it was asked (shown with the
    // message); none when it did.
    virtual std::optional<AgentHookProblem> problem() const = 0;
    virtual Health health(AgentProvider provider) const = 0;
    // As the provider's configuration file was last read (off the GUI thread).
    virtual bool hasInstalledHook(AgentProvider provider) const = 0;
    // What would stop installing the provider's hook (its configuration file is read only,
    // another user's, broken, not a regular file, too large or unusable), read alike.
    virtual std::optional<AgentHookProblem> installationProblem(AgentProvider provider) const = 0;
    // Whether any provider has its hook installed.
    bool hasInstalledAgentProvider() const;

    // Starts a detection and returns at once.
    virtual void refreshAgentIntegrationStatus() = 0;
    virtual void updateAgentMonitoringEnabled(bool enabled) = 0;
    virtual void updateAgentProviderMonitoring(AgentProvider provider, bool enabled) = 0;
    virtual void confirmCodexHooksTrusted() = 0;
    virtual QCoro::Task<bool> authorizeAgentMonitoring(QList<AgentProvider> providers) = 0;
    virtual QCoro::Task<void> uninstallAgentMonitoring(QList<AgentProvider> providers) = 0;
    virtual QCoro::Task<bool> testAgentBridge() = 0;

signals:
    void changed();
};

} // namespace vellomark
