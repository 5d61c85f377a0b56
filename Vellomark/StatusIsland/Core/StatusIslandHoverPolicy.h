#pragma once

namespace vellomark {

// How the island follows the pointer. The island uses one constant value.
struct StatusIslandHoverPolicy {
    bool expandsOnMouseEnter = true;
    bool collapsesAfterMouseExit = true;
    // Seconds the pointer must stay outside before the expanded island shrinks.
    double collapseDelay = 0.32;
    // How far the island's rectangle is grown on every side for hit testing.
    double hitTestSlop = 0;
    // Seconds between two reads of the pointer.
    double pollInterval = 0.08;

    bool operator==(const StatusIslandHoverPolicy&) const = default;
};

} // namespace vellomark
