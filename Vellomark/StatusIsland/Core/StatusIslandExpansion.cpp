/*
 * Moves the island between compact and expanded, driven by pointer reads and direct calls. The
 * poll feeds handleHoverState(), which expands at once or starts a delayed collapse; a transition
 * sets the flags, calls updateVisibility for its first step and queues the second through
 * runAfter(). Flags change before the hooks run, so a hook that asks for the state sees the new
 * one. The poll renews itself until stopHoverMonitoring() or reset().
 */
#include "StatusIsland/Core/StatusIslandExpansion.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vellomark {

namespace {

constexpr double kCollapsePanelShrinkDelay = 0.3;

std::chrono::milliseconds toMilliseconds(double seconds)
{
    // Rounded, not cut off, so a product that lands just under a whole millisecond does not lose
    // one.
    return std::chrono::milliseconds(std::llround(std::max(0.0, seconds) * 1000));
}

} // namespace

StatusIslandExpansion::StatusIslandExpansion(Clock& clock, Hooks hooks, StatusIslandHoverPolicy policy)
    : hooks_(std::move(hooks)), policy_(policy), steps_(clock)
{
}

StatusIslandExpansion::~StatusIslandExpansion() = default;

StatusIslandState StatusIslandExpansion::state() const
{
    // No two of the three flags are ever set together; none set means compact.
    if (isExpanded_) {
        return StatusIslandState::Expanded;
    }
    if (isExpanding_) {
        return StatusIslandState::Expanding;
    }
    return isCollapsing_ ? StatusIslandState::Collapsing : StatusIslandState::Compact;
}

StatusIslandExpansion::StepHandle StatusIslandExpansion::runAfter(double seconds, std::function<void()> work)
{
    return steps_.runAfter(toMilliseconds(seconds), std::move(work));
}

void StatusIslandExpansion::cancel(StepHandle& step)
{
    DelayedWorkQueue::cancel(step);
}

void StatusIslandExpansion::cancelWorkItems()
{
    // The poll is not cancelled here, so the pointer is still followed during a transition.
    cancel(hoverCollapseStep_);
    cancel(expandContentStep_);
    cancel(collapsePanelShrinkStep_);
}

void StatusIslandExpansion::handleHoverState(bool isInside)
{
    if (isInside) {
        // A pointer that comes back drops the pending collapse, so the time outside must be
        // unbroken.
        cancel(hoverCollapseStep_);
        if (!isExpanded_ && policy_.expandsOnMouseEnter) {
            expandFromCompactIfNeeded();
        }
    } else if (isExpanded_ && policy_.collapsesAfterMouseExit) {
        scheduleHoverCollapseIfNeeded();
    }
}

void StatusIslandExpansion::expandFromCompactIfNeeded()
{
    // A collapse in progress does not stop this: entering the pill while it shrinks turns the
    // movement round.
    if (isExpanding_ || (isExpanded_ && !isCollapsing_)) {
        return;
    }
    cancelWorkItems();
    isCollapsing_ = false;
    isExpanded_ = false;
    isExpanding_ = true;
    hooks_.installDismissMonitor();
    hooks_.updateVisibility(false);
    scheduleExpandContent();
}

void StatusIslandExpansion::scheduleExpandContent()
{
    expandContentStep_ = runAfter(0, [this] {
        if (!isExpanding_ || isExpanded_) {
            return;
        }
        isExpanded_ = true;
        isExpanding_ = false;
        expandContentStep_.reset();
        hooks_.updateVisibility(false);
    });
}

void StatusIslandExpansion::collapseToCompactIfNeeded()
{
    // Also returns during a collapse, which leaves its pending panel shrink in place.
    if (!isExpanded_ && !isExpanding_) {
        return;
    }
    cancelWorkItems();
    const bool wasExpanded = isExpanded_;
    // An expansion interrupted before its content grew has nothing to shrink, so it goes straight
    // to compact without the 0.3 s wait.
    isCollapsing_ = wasExpanded;
    isExpanded_ = false;
    isExpanding_ = false;
    hooks_.removeDismissMonitor();
    hooks_.updateVisibility(std::nullopt);
    if (wasExpanded) {
        scheduleCollapsePanelShrink();
    }
}

void StatusIslandExpansion::scheduleCollapsePanelShrink()
{
    collapsePanelShrinkStep_ = runAfter(kCollapsePanelShrinkDelay, [this] {
        if (isExpanded_ || !isCollapsing_) {
            return;
        }
        isCollapsing_ = false;
        collapsePanelShrinkStep_.reset();
        hooks_.updateVisibility(false);
    });
}

void StatusIslandExpansion::scheduleHoverCollapseIfNeeded()
{
    // The poll gets here every 80 ms while the pointer is outside. Restarting the wait each time
    // would keep the default 320 ms from ever running out.
    if (hoverCollapseStep_) {
        return;
    }
    hoverCollapseStep_ = runAfter(policy_.collapseDelay, [this] {
        // Released before the collapse, whose cancelWorkItems() would otherwise cancel the step
        // now running. The pointer is read afresh because it may have returned since the last
        // poll.
        hoverCollapseStep_.reset();
        if (isExpanded_ && !hooks_.isPointerInside()) {
            collapseToCompactIfNeeded();
        }
    });
}

void StatusIslandExpansion::startHoverMonitoring()
{
    if (pollStep_) {
        return;
    }
    schedulePoll();
    if (hooks_.isPanelVisible()) {
        handleHoverState(hooks_.isPointerInside());
    }
}

void StatusIslandExpansion::schedulePoll()
{
    pollStep_ = runAfter(policy_.pollInterval, [this] {
        // The next read is queued before this one, so a hook that stops the monitoring during
        // poll() cancels it as well.
        schedulePoll();
        poll();
    });
}

void StatusIslandExpansion::poll()
{
    // A hidden panel skips the read but the poll goes on, so hovering works again once it is
    // shown.
    if (hooks_.isPanelVisible()) {
        handleHoverState(hooks_.isPointerInside());
    }
}

void StatusIslandExpansion::stopHoverMonitoring()
{
    cancel(pollStep_);
    cancel(hoverCollapseStep_);
}

void StatusIslandExpansion::reset()
{
    // updateVisibility is not called here, so redrawing or hiding the panel is up to the caller.
    isExpanded_ = false;
    isExpanding_ = false;
    isCollapsing_ = false;
    cancelWorkItems();
    hooks_.removeDismissMonitor();
    stopHoverMonitoring();
}

} // namespace vellomark
