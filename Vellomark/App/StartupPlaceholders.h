#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

class AgentRunStore;
class AppEnvironment;
class LocalSettingsStore;
class TaskStore;

// What the status island reads and what it asks the environment for.
struct StatusIslandServices {
    TaskStore* taskStore = nullptr;
    LocalSettingsStore* settingsStore = nullptr;
    AgentRunStore* agentRunStore = nullptr;
    // The island's capture control ("status_island").
    std::function<void()> requestCapture;
    // Brings the main window forward, then posts the notification name.
    std::function<void(const QString& notificationName)> openMainWindow;
};

class StatusIslandWindowControllerPlaceholder {
public:
    void configure(StatusIslandServices services) { services_ = std::move(services); }
    const std::optional<StatusIslandServices>& services() const { return services_; }

private:
    std::optional<StatusIslandServices> services_;
};

} // namespace vellomark
