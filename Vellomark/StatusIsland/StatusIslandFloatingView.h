#pragma once

#include "Core/Clock.h"
#include "StatusIsland/Core/StatusIslandAnimation.h"
#include "StatusIsland/Core/StatusIslandMetrics.h"
#include "StatusIsland/StatusIslandActions.h"
#include "UI/LanguageSource.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace vellomark {

class AgentRunStore;
class StatusIslandSurface;
class TaskStore;

// The island's content in its panel: the surface at the top centre, its shadow while
// expanded, and a clock that moves the surface's "now" on every 3-second slot (the compact
// pill's rotation, deadline colours and the list follow it).
//
// The surface grows and shrinks between its compact and expanded sizes on a spring, its
// list entering and leaving with it; while the desktop asks for reduced motion (asked at
// each change) every change shows at once.
class StatusIslandFloatingView final : public QWidget {
    Q_OBJECT
public:
    StatusIslandFloatingView(TaskStore& taskStore, const AgentRunStore* agentRunStore,
                             StatusIslandActions actions, ui::LanguageSource& language, Clock& clock,
                             const StatusIslandMetrics& metrics, bool drawsShadow, QWidget* parent = nullptr,
                             std::function<bool()> reduceMotion = {});
    ~StatusIslandFloatingView() override;

    // Takes the new state and redraws at once.
    void setState(bool isExpanded, const StatusIslandMetrics& metrics);
    StatusIslandSurface* surface() const { return surface_; }
    // How far the surface is expanded now: 0 compact, 1 expanded (a spring passes a little
    // beyond its end on the way).
    double expansion() const { return expansion_; }
    bool isAnimating() const { return spring_ && spring_->isRunning(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void present();
    void scheduleTick();

    Clock& clock_;
    StatusIslandMetrics metrics_;
    bool isExpanded_ = false;
    bool drawsShadow_;
    std::function<bool()> reduceMotion_;
    double expansion_ = 0;
    // The expanded island's size, from the last expanded metrics.
    QSizeF expandedSize_;
    std::unique_ptr<StatusIslandAnimation> spring_;
    std::unique_ptr<StatusIslandAnimation> finishedSpring_;
    double paintedShadowStrength_ = 0;
    // The shadow as last asked for: whether one shows and around which frame.
    bool paintedShadow_ = false;
    QRect paintedShadowFrame_;
    StatusIslandSurface* surface_ = nullptr;
    std::unique_ptr<ClockTimer> tick_;
    std::unique_ptr<ClockTimer> firedTick_;
};

} // namespace vellomark
