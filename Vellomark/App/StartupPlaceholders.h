#pragma once

#include "AgentMonitoring/AgentBridgeServer.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <memory>

namespace vellomark {

class AppEnvironment;

class AgentCompletionReminderQueuePlaceholder {};

class AgentMonitorCoordinatorPlaceholder {
public:
    explicit AgentMonitorCoordinatorPlaceholder(std::unique_ptr<AgentBridgeServer> bridgeServer)
        : bridgeServer_(std::move(bridgeServer))
    {
    }
    AgentBridgeServer& bridgeServer() { return *bridgeServer_; }
    void recoverAfterUnexpectedTermination(const QDateTime&) {}
    void start() {}
    void stop(bool, const QDateTime&) {}
    bool isListening() const { return false; }

private:
    std::unique_ptr<AgentBridgeServer> bridgeServer_;
};

struct AgentHookInstallerPlaceholder {
    QString homeDirectory;
    QString applicationSupportDirectory;
    QString helperSourcePath;
};

class FriendReminderClientPlaceholder {};

class FriendReminderStorePlaceholder {
public:
    void refreshAll() {}
};

class FriendReminderPollingSchedulerPlaceholder {
public:
    void start() { running_ = true; }
    bool isRunning() const { return running_; }

private:
    bool running_ = false;
};

class FloatingCapturePipelineControllerPlaceholder {
public:
    void start(AppEnvironment&, const QString&) {}
};

struct DiagnosticsReporterPlaceholder {};

class StatusIslandWindowControllerPlaceholder {
public:
    void configure(AppEnvironment& environment) { environment_ = &environment; }
    AppEnvironment* environment() const { return environment_; }

private:
    AppEnvironment* environment_ = nullptr;
};

} // namespace vellomark
