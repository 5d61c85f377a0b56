#pragma once

#include "Core/AgentHookProblem.h"
#include "Core/AgentRun.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace vellomark {

// What the first-launch guide uses of agent monitoring: the published detection result,
// the operation in progress, the outcome code of the last installation, and the two
// operations the user can choose. Installing happens only through
// authorizeAgentMonitoring(), which the guide calls on the user's explicit consent.
class OnboardingAgentOperations : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // How many agents have a published detection result (all three once detection has run).
    virtual int integrationSnapshotCount() const = 0;
    // The agents found on this machine, in the order Claude Code, Codex, Cursor.
    virtual QList<AgentProvider> detectedAgentProviders() const = 0;
    // Whether an installation of hooks is running now (whoever started it).
    virtual bool isInstalling() const = 0;
    // The code of the last integration outcome ("installing", "installed", "install_failed",
    // "upgrade_required", ...).
    virtual std::optional<QString> integrationMessage() const = 0;
    // Why the last installation did not do all it was asked (the reason and the file); none
    // when it did.
    virtual std::optional<AgentHookProblem> integrationProblem() const = 0;
    // Installs the hooks of `providers` and switches monitoring on; true on success. Returns
    // false at once while another agent operation runs.
    virtual QCoro::Task<bool> authorizeAgentMonitoring(QList<AgentProvider> providers) = 0;
    // Records that the user declined the agent step.
    virtual void skipAgentOnboarding() = 0;

signals:
    // Any of the values above changed.
    void changed();
};

} // namespace vellomark
