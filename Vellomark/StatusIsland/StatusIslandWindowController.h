#pragma once

#include "Core/Clock.h"
#include "StatusIsland/Core/StatusIslandAnimation.h"
#include "StatusIsland/Core/StatusIslandExpansion.h"
#include "StatusIsland/Core/StatusIslandMetrics.h"
#include "StatusIsland/StatusIslandScreenSource.h"

#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellomark {

class AgentRunStore;
class GlobalMouseDownMonitor;
class GlobalMouseDownMonitorSource;
class LocalSettingsStore;
class StatusIslandHostingView;
class StatusIslandPanel;
class TaskStore;

namespace ui {
class LanguageSource;
}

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

// Keeps the status island at the top of the screen while the island mode is "centered":
// one panel, created at the first show and reused, rebuilt when tasks, settings or agent
// runs change, moved at once when screens change. The pointer is read every 0.08 s while the
// island is shown; resting on the island expands it, leaving it (for 0.32 s) or a click
// elsewhere on the desktop collapses it. The island writes nothing and logs nothing.
//
// A refresh of a visible island moves its panel in 0.25 s (ease-in-out) when only its place
// changes; sizes change at once, and nothing moves while the desktop asks for reduced motion.
//
// GUI thread only; one controller for the application.
class StatusIslandWindowController final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // The system clock when absent.
        Clock* clock = nullptr;
        // The pointer's position on the desktop; the window system's when absent.
        std::function<QPoint()> pointerLocation;
        // The desktop's screens; the application's screens when absent.
        StatusIslandScreenSource* screens = nullptr;
        // The click-elsewhere watch; the window system's when absent.
        GlobalMouseDownMonitorSource* mouseDownMonitors = nullptr;
        // The interface language; the shared source when absent.
        ui::LanguageSource* language = nullptr;
        // Whether see-through windows show what lies beneath; asked once, when the panel is
        // created. The window system is asked when absent.
        std::function<bool()> compositingAvailable;
        // The desktop's reduce-motion setting, asked at each transition; the desktop's own
        // settings when absent.
        std::function<bool()> prefersReducedMotion;
    };

    StatusIslandWindowController();
    explicit StatusIslandWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~StatusIslandWindowController() override;

    // Connects the island to its services and shows or hides it. Called again with the same
    // stores it only refreshes.
    void configure(StatusIslandServices services);

    // The services of the last configure(), none before the first.
    const std::optional<StatusIslandServices>& services() const { return services_; }
    // What the island shows now.
    bool isShown() const;
    StatusIslandState state() const { return expansion_->state(); }
    StatusIslandPanel* panel() const;
    StatusIslandHostingView* hostingView() const;
    const std::optional<StatusIslandMetrics>& lastMetrics() const { return lastMetrics_; }
    bool isHoverMonitoring() const { return expansion_->isHoverMonitoring(); }
    bool holdsDismissMonitor() const { return dismissMonitor_ != nullptr; }
    // How many store and screen connections the controller holds.
    int connectionCount() const { return static_cast<int>(connections_.size()); }

private:
    void updateVisibility(std::optional<bool> animated);
    void updateSoon();
    void reposition(bool animated);
    void dismiss();
    void ensureHostingView(const StatusIslandMetrics& metrics);
    bool isMouseInsideIslandHitTestFrame() const;
    std::optional<StatusIslandScreen> targetScreen() const;
    void installDismissMonitor();
    void removeDismissMonitor();
    bool sameServices(const StatusIslandServices& services) const;

    Dependencies dependencies_;
    Clock& clock_;
    std::unique_ptr<StatusIslandScreenSource> ownedScreens_;
    std::unique_ptr<GlobalMouseDownMonitorSource> ownedMonitors_;
    std::optional<StatusIslandServices> services_;
    std::unique_ptr<StatusIslandExpansion> expansion_;
    QPointer<StatusIslandPanel> panel_;
    QPointer<StatusIslandHostingView> hostingView_;
    std::vector<QMetaObject::Connection> connections_;
    std::unique_ptr<GlobalMouseDownMonitor> dismissMonitor_;
    std::optional<StatusIslandMetrics> lastMetrics_;
    std::optional<QString> lastScreenName_;
    std::unique_ptr<ClockTimer> pendingUpdate_;
    // An animated move of the panel to `moveTarget_`, and the one before it.
    std::unique_ptr<StatusIslandAnimation> move_;
    std::unique_ptr<StatusIslandAnimation> finishedMove_;
    QPoint moveTarget_;
    bool updatePending_ = false;
    std::shared_ptr<StatusIslandWindowController*> self_;
};

} // namespace vellomark
