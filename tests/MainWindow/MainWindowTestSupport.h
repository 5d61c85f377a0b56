#pragma once

#include "Core/TelemetryClient.h"
#include "Core/TodoTask.h"
#include "MainWindow/Core/OnboardingAgentOperations.h"
#include "support/RecordingTelemetry.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QUuid>

#include <QCoroSignal>

#include <functional>
#include <vector>

namespace vellomark::test {

inline QDateTime mainWindowReferenceTime()
{
    return QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
}

// A MEDIUM, undated, MANUAL TODO task created at the reference time, changed by `tweak`.
inline TodoTask historyTask(const QString& title, const std::function<void(TodoTask&)>& tweak = {})
{
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.createdAt = mainWindowReferenceTime();
    task.updatedAt = mainWindowReferenceTime();
    if (tweak) {
        tweak(task);
    }
    return task;
}

// Agent operations driven by the test: it publishes detection results and messages, and an
// installation stays running until the test ends it with finishInstall().
class FakeOnboardingAgentOperations final : public OnboardingAgentOperations {
    Q_OBJECT

public:
    int integrationSnapshotCount() const override { return snapshots; }
    QList<AgentProvider> detectedAgentProviders() const override { return detected; }
    bool isInstalling() const override { return installing; }
    std::optional<QString> integrationMessage() const override { return message; }
    std::optional<AgentHookProblem> integrationProblem() const override { return problem; }

    QCoro::Task<bool> authorizeAgentMonitoring(QList<AgentProvider> providers) override
    {
        ++authorizeCalls;
        lastProviders = providers;
        if (installing) {
            co_return false;
        }
        installing = true;
        message = QStringLiteral("installing");
        emit changed();
        auto finished = qCoro(this, &FakeOnboardingAgentOperations::installFinished);
        const bool succeeded = co_await std::move(finished);
        installing = false;
        message = succeeded ? QStringLiteral("installed") : QStringLiteral("install_failed");
        emit changed();
        co_return succeeded;
    }

    void skipAgentOnboarding() override { ++skipCalls; }

    // Publishes a detection result for all three agents.
    void finishDetection(QList<AgentProvider> found)
    {
        snapshots = 3;
        detected = std::move(found);
        emit changed();
    }
    // Ends the running installation; returns once its callers have seen the outcome (the
    // awaiting side resumes from the event loop).
    void finishInstall(bool succeeded)
    {
        emit installFinished(succeeded);
        waitUntil([this] { return !installing; });
    }

    int snapshots = 0;
    QList<AgentProvider> detected;
    bool installing = false;
    std::optional<QString> message;
    std::optional<AgentHookProblem> problem;
    int authorizeCalls = 0;
    int skipCalls = 0;
    QList<AgentProvider> lastProviders;

signals:
    void installFinished(bool succeeded);
};

} // namespace vellomark::test
