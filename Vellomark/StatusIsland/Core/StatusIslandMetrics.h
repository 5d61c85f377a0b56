#pragma once

#include "StatusIsland/Core/StatusIslandScreenGeometry.h"

#include <QRectF>
#include <QSizeF>

namespace vellomark {

// Every size of one state of the island on one screen. The panel is the island's window:
// exactly the pill when compact, and a larger frame with transparent margins for the
// shadow while the island is expanded, expanding or collapsing.
struct StatusIslandMetrics {
    StatusIslandMetrics(const StatusIslandScreenGeometry& screenGeometry, bool isExpanded,
                        bool keepsExpandedPanelFrame);

    bool isNotchedScreen = false;
    double notchHeight = 0;
    double notchWidth = 0;
    QSizeF panelSize;
    QSizeF islandSize;
    double compactHeight = 0;
    // The island's rectangle inside the panel (panel coordinates, y downwards).
    QRectF hitTestFrame;
    double cornerRadius = 0;
    double headerRowHeight = 0;
    double horizontalContentInset = 0;
    double bottomShadowInset = 0;
    double compactWidth = 0;
    double expandedWidth = 0;
    double sideShadowInset = 26;

    double expandedIslandHeight() const { return isNotchedScreen ? 304 : 322; }

    bool operator==(const StatusIslandMetrics&) const = default;
};

// Where the panel goes: centred on the whole screen frame, its top edge on the screen's top
// edge (over any top bar).
struct StatusIslandPlacement {
    StatusIslandPlacement(const StatusIslandScreenGeometry& screen, const StatusIslandMetrics& metrics);

    QRectF panelFrame;
};

} // namespace vellomark
