#pragma once

#include "Core/Clock.h"
#include "Core/DelayedWorkQueue.h"
#include "StatusIsland/Core/StatusIslandHoverPolicy.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellomark {

// The four visible states of a shown island.
enum class StatusIslandState { Compact, Expanding, Expanded, Collapsing };

// The island's hover behaviour without any window: the pointer poll, the expansion and
// collapse with their deferred second steps, and when the click-elsewhere monitor is held.
//
// Expanding takes two steps: the panel grows first (while the content stays compact), and
// the content grows on the next turn of the event loop. Collapsing is the reverse: the
// content shrinks at once and the panel 0.3 s later. While one of the two is in progress the
// panel keeps its expanded frame. Every deferred step belongs to the transition that
// scheduled it: a later transition cancels it, and a step that still runs finds the state
// changed and does nothing.
//
// GUI thread only. Timers run on the injected clock.
class StatusIslandExpansion {
public:
    struct Hooks {
        // Rebuild and place the island; no value: animate when the panel is visible.
        std::function<void(std::optional<bool> animated)> updateVisibility;
        // Whether the panel is on the screen now.
        std::function<bool()> isPanelVisible;
        // Whether the pointer lies inside the island's hit-test frame now.
        std::function<bool()> isPointerInside;
        // Take and drop the global mouse-down monitor (it calls collapseToCompactIfNeeded()).
        std::function<void()> installDismissMonitor;
        std::function<void()> removeDismissMonitor;
    };

    StatusIslandExpansion(Clock& clock, Hooks hooks, StatusIslandHoverPolicy policy = {});
    ~StatusIslandExpansion();
    StatusIslandExpansion(const StatusIslandExpansion&) = delete;
    StatusIslandExpansion& operator=(const StatusIslandExpansion&) = delete;

    const StatusIslandHoverPolicy& policy() const { return policy_; }
    bool isExpanded() const { return isExpanded_; }
    bool isExpanding() const { return isExpanding_; }
    bool isCollapsing() const { return isCollapsing_; }
    StatusIslandState state() const;
    // The panel keeps its expanded frame while a transition is in progress.
    bool keepsExpandedPanelFrame() const { return isExpanding_ || isCollapsing_; }

    void handleHoverState(bool isInside);
    void expandFromCompactIfNeeded();
    void collapseToCompactIfNeeded();

    // The pointer poll: a no-op when it runs already. The first read is made at once when
    // the panel is visible.
    void startHoverMonitoring();
    void stopHoverMonitoring();
    bool isHoverMonitoring() const { return pollStep_ != nullptr; }
    bool hasPendingHoverCollapse() const { return hoverCollapseStep_ != nullptr; }

    // The island is taken down: back to compact, every deferred step and the poll stopped.
    // The dismiss monitor is dropped through its hook.
    void reset();

private:
    using StepHandle = DelayedWorkQueue::Handle;

    StepHandle runAfter(double seconds, std::function<void()> work);
    static void cancel(StepHandle& step);
    void cancelWorkItems();
    void scheduleExpandContent();
    void scheduleCollapsePanelShrink();
    void scheduleHoverCollapseIfNeeded();
    void schedulePoll();
    void poll();

    Hooks hooks_;
    StatusIslandHoverPolicy policy_;
    bool isExpanded_ = false;
    bool isExpanding_ = false;
    bool isCollapsing_ = false;
    StepHandle hoverCollapseStep_;
    StepHandle expandContentStep_;
    StepHandle collapsePanelShrinkStep_;
    StepHandle pollStep_;
    // Every step's timer, kept until it has finished running (never destroyed from inside
    // its own callback).
    DelayedWorkQueue steps_;
};

} // namespace vellomark
