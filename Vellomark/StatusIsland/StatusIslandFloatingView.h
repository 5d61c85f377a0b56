#pragma once

#include "Core/Clock.h"
#include "StatusIsland/StatusIslandActions.h"
#include "StatusIsland/StatusIslandMetrics.h"
#include "UI/LanguageSource.h"

#include <QWidget>

#include <memory>

namespace vellomark {

class AgentRunStore;
class StatusIslandSurface;
class TaskStore;

// The island's content in its panel: the surface at the top centre, its shadow while
// expanded, and a clock that moves the surface's "now" on every 3-second slot (the compact
// pill's rotation, deadline colours and the list follow it).
class StatusIslandFloatingView final : public QWidget {
    Q_OBJECT
public:
    StatusIslandFloatingView(TaskStore& taskStore, const AgentRunStore* agentRunStore,
                             StatusIslandActions actions, ui::LanguageSource& language, Clock& clock,
                             const StatusIslandMetrics& metrics, bool drawsShadow, QWidget* parent = nullptr);
    ~StatusIslandFloatingView() override;

    // Takes the new state and redraws at once.
    void setState(bool isExpanded, const StatusIslandMetrics& metrics);
    StatusIslandSurface* surface() const { return surface_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void scheduleTick();

    Clock& clock_;
    StatusIslandMetrics metrics_;
    bool isExpanded_ = false;
    bool drawsShadow_;
    // The shadow as last asked for: whether one shows and around which frame.
    bool paintedShadow_ = false;
    QRect paintedShadowFrame_;
    StatusIslandSurface* surface_ = nullptr;
    std::unique_ptr<ClockTimer> tick_;
    std::unique_ptr<ClockTimer> firedTick_;
};

} // namespace vellomark
