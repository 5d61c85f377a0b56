/*
 * Drives the island's hover state machine with a fake clock and hooks that the fixture answers
 * from plain fields, so each delay elapses only when a test advances time. Input arrives in two
 * ways: the 80 ms poll started by startHoverMonitoring reads the pointer hook, while
 * handleHoverState and collapseToCompactIfNeeded push a transition directly. The results are read
 * from the state, the recorded updates and whether the dismiss monitor is held. Tests that only
 * push transitions leave the poll off, so it cannot contradict them.
 */
#include "StatusIsland/Core/StatusIslandExpansion.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace {

using namespace vellomark;
using namespace std::chrono_literals;

// The expansion with a pointer and a panel the test controls, recording what it asks for.
class StatusIslandExpansionTest : public ::testing::Test {
protected:
    StatusIslandExpansionTest()
    {
        StatusIslandExpansion::Hooks hooks;
        // The hook reads the state at the moment of the call, so a recorded update also shows that
        // the state changed before the panel was asked to follow. It goes through expansion, which
        // is still null while the object is being constructed, so the constructor must not call
        // this hook.
        hooks.updateVisibility = [this](std::optional<bool> animated) {
            updates.push_back({expansion->state(), animated});
        };
        hooks.isPanelVisible = [this] { return panelVisible; };
        hooks.isPointerInside = [this] { return pointerInside; };
        hooks.installDismissMonitor = [this] { monitorHeld = true; };
        hooks.removeDismissMonitor = [this] { monitorHeld = false; };
        expansion = std::make_unique<StatusIslandExpansion>(clock, std::move(hooks));
    }

    // Moves the pointer and lets one poll see it.
    void pointerTo(bool inside)
    {
        pointerInside = inside;
        // 80 ms is one poll period. A step queued with no delay by that poll also runs within this
        // advance, which is why entering ends in Expanded and not in Expanding.
        clock.advance(80ms);
    }

    struct Update {
        StatusIslandState state;
        std::optional<bool> animated;
    };

    // Declared before expansion and therefore destroyed after it, as are the flags and the list
    // that the hooks capture by reference through this.
    test::FakeClock clock;
    bool panelVisible = true;
    bool pointerInside = false;
    bool monitorHeld = false;
    std::vector<Update> updates;
    std::unique_ptr<StatusIslandExpansion> expansion;
};

TEST_F(StatusIslandExpansionTest, PollExpandsInTwoStepsAndCollapsesAfterTheDelay)
{
    expansion->startHoverMonitoring();
    EXPECT_TRUE(expansion->isHoverMonitoring());
    EXPECT_EQ(expansion->state(), StatusIslandState::Compact);

    pointerTo(true);
    // The panel has grown; the content follows on the next turn.
    ASSERT_EQ(updates.size(), 2u) << "expanding, then expanded on the next turn";
    EXPECT_EQ(updates[0].state, StatusIslandState::Expanding);
    EXPECT_EQ(updates[0].animated, false);
    EXPECT_EQ(updates[1].state, StatusIslandState::Expanded);
    EXPECT_TRUE(expansion->isExpanded());
    EXPECT_FALSE(expansion->keepsExpandedPanelFrame());
    EXPECT_TRUE(monitorHeld);

    pointerTo(false);
    EXPECT_TRUE(expansion->hasPendingHoverCollapse());
    // The delay counts from the poll that first saw the pointer outside: 300 ms is short of 320,
    // and 20 more completes it. Further polls fall inside that span and also see the pointer
    // outside, so they must not restart the delay.
    clock.advance(300ms);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanded) << "0.32 s have not passed";
    clock.advance(20ms);
    EXPECT_EQ(expansion->state(), StatusIslandState::Collapsing);
    EXPECT_TRUE(expansion->keepsExpandedPanelFrame());
    EXPECT_FALSE(monitorHeld);
    EXPECT_EQ(updates.back().animated, std::nullopt);
    // The shrink takes another 300 ms, during which the panel keeps its expanded frame; only the
    // final step to Compact lets it go.
    clock.advance(300ms);
    EXPECT_EQ(expansion->state(), StatusIslandState::Compact);
    EXPECT_EQ(updates.back().animated, false);
}

TEST_F(StatusIslandExpansionTest, PointerBackWithinTheDelayKeepsTheIslandOpen)
{
    expansion->startHoverMonitoring();
    pointerTo(true);
    pointerTo(false);
    pointerTo(true);
    EXPECT_FALSE(expansion->hasPendingHoverCollapse());
    clock.advance(2s);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanded);

    // Outside when the delay starts, inside again by the time it ends: still open.
    expansion->handleHoverState(false);
    // The call above reports outside through its argument alone, while this hook answers inside.
    // At 320 ms the delayed check has to ask the hook again instead of relying on what started it.
    pointerInside = true;
    panelVisible = false; // no poll sees it; only the delayed check does
    clock.advance(400ms);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanded);
}

TEST_F(StatusIslandExpansionTest, StaleStepsNeverActOnANewerTransition)
{
    // Enter, leave at once (collapse requested while only expanding), enter again: the first
    // expansion's content step must not run against the second.
    expansion->handleHoverState(true);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanding);
    expansion->collapseToCompactIfNeeded();
    EXPECT_EQ(expansion->state(), StatusIslandState::Compact) << "the panel shrinks at once";
    EXPECT_FALSE(expansion->keepsExpandedPanelFrame());
    expansion->handleHoverState(true);
    // Taken after the second expansion has reported Expanding, so only the content steps are
    // counted. Both expansions have queued one with no delay, and the advance by 0 ms makes both
    // due; the stale one must add no update.
    const size_t before = updates.size();
    clock.advance(0ms);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanded);
    EXPECT_EQ(updates.size(), before + 1) << "one content step, not two";

    // Collapse from expanded, then the pointer returns during the 0.3 s shrink.
    expansion->collapseToCompactIfNeeded();
    EXPECT_EQ(expansion->state(), StatusIslandState::Collapsing);
    // Re-entering at 100 ms leaves the old shrink step due at 300 ms. The one-second advance below
    // passes that moment, where a step still alive would force the open island back to Compact.
    clock.advance(100ms);
    expansion->handleHoverState(true);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanding);
    clock.advance(0ms);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanded);
    clock.advance(1s);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanded) << "the old shrink step was dropped";
    EXPECT_TRUE(monitorHeld);
}

TEST_F(StatusIslandExpansionTest, OutsideWhileTransitioningDoesNothingAndResetClearsEverything)
{
    expansion->startHoverMonitoring();
    expansion->handleHoverState(true);
    expansion->handleHoverState(false);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanding);
    EXPECT_FALSE(expansion->hasPendingHoverCollapse());
    // Runs the content step without reaching the first 80 ms poll. The same outside report that
    // was ignored while expanding now starts the collapse delay.
    clock.advance(0ms);
    expansion->handleHoverState(false);
    EXPECT_TRUE(expansion->hasPendingHoverCollapse());

    expansion->reset();
    EXPECT_EQ(expansion->state(), StatusIslandState::Compact);
    EXPECT_FALSE(expansion->isHoverMonitoring());
    EXPECT_FALSE(expansion->hasPendingHoverCollapse());
    EXPECT_FALSE(monitorHeld);
    const size_t before = updates.size();
    // With the pointer inside, a surviving poll would expand the island and add an update, so the
    // unchanged count over five seconds shows that polling has ended.
    pointerInside = true;
    clock.advance(5s);
    EXPECT_EQ(updates.size(), before) << "no poll and no step after a reset";
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(StatusIslandExpansionTest, HiddenPanelIsNotPolled)
{
    panelVisible = false;
    pointerInside = true;
    expansion->startHoverMonitoring();
    clock.advance(1s);
    EXPECT_EQ(expansion->state(), StatusIslandState::Compact);
    panelVisible = true;
    expansion->startHoverMonitoring(); // already running: no second poll
    // Polls counted from the first start fall at multiples of 80 ms, so after one second the next
    // is due at 1040 ms, within this advance to 1080.
    clock.advance(80ms);
    EXPECT_EQ(expansion->state(), StatusIslandState::Expanded);
}

} // namespace
