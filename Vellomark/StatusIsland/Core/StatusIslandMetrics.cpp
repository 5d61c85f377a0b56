/*
 * Computes the sizes of one island state, then the panel's place on the screen. Compact and
 * expanded sizes are settled first, separately for screens with and without a camera housing,
 * because the panel, the island and the hit-test frame are derived from them in that order. Either
 * flag makes the panel large but only isExpanded makes the island large, so in a transition a
 * compact pill sits inside an expanded panel.
 */
#include "StatusIsland/Core/StatusIslandMetrics.h"

#include <algorithm>

namespace vellomark {
namespace {

double clampTo(double value, double low, double high)
{
    return std::max(std::min(value, high), low);
}

} // namespace

StatusIslandMetrics::StatusIslandMetrics(const StatusIslandScreenGeometry& screenGeometry, bool isExpanded,
                                         bool keepsExpandedPanelFrame)
{
    const bool housing = screenGeometry.hasUsableCameraHousing();
    // The expanded panel adds 26 on each side, which the 96 held back here covers. The width never
    // drops below 260, however narrow the screen.
    const double availableWidth = std::max(screenGeometry.frame.width() - 96, 260.0);
    // Must be set before the panel is sized: expandedIslandHeight() reads it to choose 304 or 322.
    isNotchedScreen = housing;
    if (housing) {
        notchHeight = clampTo(screenGeometry.cameraHousingHeight(), 30, 38);
        // A housing of unknown width arrives as 0 and is treated as 150 wide.
        notchWidth = clampTo(screenGeometry.cameraHousingWidth(), 150, 236);
        compactHeight = clampTo(notchHeight, 32, 38);
        cornerRadius = std::min(compactHeight / 2, 18.0);
        horizontalContentInset = 16;
        bottomShadowInset = 30;
        // A 200 wide notch on a wide screen gives 318 - 4 = 314 here and 510 for the expanded
        // width.
        compactWidth = std::min({std::max(118 + notchWidth, 270.0), availableWidth, 332.0}) - 4;
        expandedWidth = std::min({560.0, availableWidth, std::max(500.0, 310 + notchWidth)});
    } else {
        compactHeight = 42;
        cornerRadius = 22;
        horizontalContentInset = 18;
        bottomShadowInset = 26;
        compactWidth = std::min(availableWidth, 340.0) - 4;
        expandedWidth = std::min(500.0, availableWidth);
    }
    headerRowHeight = compactHeight;

    if (isExpanded || keepsExpandedPanelFrame) {
        panelSize = QSizeF(expandedWidth + 2 * sideShadowInset, expandedIslandHeight() + bottomShadowInset);
    } else {
        panelSize = QSizeF(compactWidth, compactHeight);
    }
    islandSize =
        isExpanded ? QSizeF(expandedWidth, expandedIslandHeight()) : QSizeF(compactWidth, compactHeight);
    // Centred across the panel and flush with its top. A 336 wide pill in a 552 wide panel starts
    // at 108.
    hitTestFrame =
        QRectF((panelSize.width() - islandSize.width()) / 2, 0, islandSize.width(), islandSize.height());
}

// Both side margins are equal, so centring the panel centres the island too and the pill does not
// shift sideways when the panel grows.
StatusIslandPlacement::StatusIslandPlacement(const StatusIslandScreenGeometry& screen,
                                             const StatusIslandMetrics& metrics)
    : panelFrame(screen.frame.center().x() - metrics.panelSize.width() / 2, screen.frame.top(),
                 metrics.panelSize.width(), metrics.panelSize.height())
{
}

} // namespace vellomark
