/*
 * Gives a test a window controller and the world around it, with time, pointer, screens and mouse
 * presses all in the test's hands. The controller gets them in two steps: makeController() passes
 * the surroundings when it is built, and services() passes the stores and two callbacks for its
 * configure call. Both hand out pointers into this struct or lambdas that capture it, so the
 * struct must stay in place and outlive the controller.
 */
#pragma once

#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/LocalSettingsStore.h"
#include "Core/TaskStore.h"
#include "Platform/UserDefaults.h"
#include "StatusIsland/StatusIslandScreenSource.h"
#include "StatusIsland/StatusIslandWindowController.h"
#include "UI/LanguageSource.h"
#include "support/FakeClock.h"
#include "support/FakeGlobalMouseDownMonitorSource.h"

#include <QTemporaryDir>

#include <memory>

namespace vellomark::test {

// Screens set by a test.
class FakeStatusIslandScreenSource final : public StatusIslandScreenSource {
public:
    QList<StatusIslandScreen> screens() const override { return screens_; }
    void setScreens(QList<StatusIslandScreen> screens)
    {
        // Stored before the signal goes out, so a slot that calls screens() during the signal
        // reads the new list.
        screens_ = std::move(screens);
        emit screensChanged();
    }

private:
    QList<StatusIslandScreen> screens_;
};

inline StatusIslandScreen plainScreen(const QString& name, QRectF frame, bool isMain = true)
{
    StatusIslandScreenGeometry geometry;
    geometry.frame = frame;
    // Takes a 28-pixel strip off the top: a 900-high frame at y 0 leaves a visible frame from y
    // 28, 872 high.
    geometry.visibleFrame = frame.adjusted(0, 28, 0, 0);
    return {name, geometry, isMain};
}

inline TodoTask islandTask(const QString& title, const QDateTime& createdAt,
                           std::optional<QDateTime> dueAt = std::nullopt,
                           TodoTaskPriority priority = TodoTaskPriority::Medium)
{
    TodoTask task;
    task.id = QUuid::createUuid();
    task.title = title;
    task.priority = priority;
    task.dueAt = dueAt;
    task.createdAt = createdAt;
    task.updatedAt = createdAt;
    return task;
}

// The island's stores and fakes: a task store in memory, settings in a temporary file, a
// run store in memory, one 1440 × 900 screen, a pointer the test moves and a click-elsewhere
// watch it fires.
struct StatusIslandTestWorld {
    StatusIslandTestWorld()
        : defaults(std::make_shared<UserDefaults>(directory.filePath(QStringLiteral("defaults.json")))),
          settings(defaults), tasks(TodoTaskList(), nullptr, {}, clock)
    {
        screens.setScreens({plainScreen(QStringLiteral("main"), QRectF(0, 0, 1440, 900))});
        language.setLanguage(AppLanguage::English);
    }

    std::unique_ptr<StatusIslandWindowController> makeController()
    {
        StatusIslandWindowController::Dependencies dependencies;
        dependencies.clock = &clock;
        // The lambdas read the fields when called, so a test can change pointer, compositing or
        // reduceMotion after the controller is made.
        dependencies.pointerLocation = [this] { return pointer; };
        dependencies.screens = &screens;
        dependencies.mouseDownMonitors = &monitors;
        dependencies.language = &language;
        dependencies.compositingAvailable = [this] { return compositing; };
        dependencies.prefersReducedMotion = [this] { return reduceMotion; };
        return std::make_unique<StatusIslandWindowController>(std::move(dependencies));
    }

    StatusIslandServices services()
    {
        return {&tasks, &settings, &runs, [this] { ++captureRequests; },
                [this](const QString& name) { openedWith << name; }};
    }

    // Members are built in this order and destroyed in reverse. The directory must come before
    // defaults, which takes its path from it, and clock and settings before what is built from
    // them.
    QTemporaryDir directory;
    FakeClock clock;
    std::shared_ptr<UserDefaults> defaults;
    LocalSettingsStore settings;
    TaskStore tasks;
    AgentRunStore runs;
    FakeStatusIslandScreenSource screens;
    FakeGlobalMouseDownMonitorSource monitors;
    ui::LanguageSource language;
    // Near the bottom left corner, far from the island, so nothing is hovered until a test moves
    // it.
    QPoint pointer{5, 890};
    // Whether see-through windows show the desktop beneath (a compositing manager runs).
    bool compositing = true;
    // The desktop's reduce-motion setting.
    bool reduceMotion = false;
    int captureRequests = 0;
    QStringList openedWith;
};

} // namespace vellomark::test
