/*
 * Places screens and selections in desktop space and decides which overlay comes first.
 * activeDisplays() flips the screens' Qt frames about the primary screen's bottom edge, and
 * globalSelectionBounds() later uses such a frame to move a finished selection into the same
 * space. The two policies work on plain indices, so their results hold only for the list the
 * caller passed.
 */
#include "Capture/CaptureOverlayDisplay.h"

#include <algorithm>

namespace vellomark {

QRectF desktopRectFromQt(const QRectF& qtRect, const QRect& primaryGeometry)
{
    // Uses y + height because QRect::bottom() is one less. With a 1080 high primary at 0, a
    // rectangle at y 100 with height 200 gets y 1080 - 300 = 780: its lower edge becomes the
    // origin.
    const qreal primaryBottom = primaryGeometry.y() + primaryGeometry.height();
    return {qtRect.x() - primaryGeometry.x(), primaryBottom - (qtRect.y() + qtRect.height()), qtRect.width(),
            qtRect.height()};
}

QPointF desktopPointFromQt(const QPointF& qtPoint, const QRect& primaryGeometry)
{
    const qreal primaryBottom = primaryGeometry.y() + primaryGeometry.height();
    return {qtPoint.x() - primaryGeometry.x(), primaryBottom - qtPoint.y()};
}

QRect primaryScreenGeometry(const std::vector<ScreenDescription>& screens)
{
    const auto primary =
        std::find_if(screens.begin(), screens.end(), [](const auto& s) { return s.isPrimary; });
    if (primary != screens.end()) {
        return primary->geometry;
    }
    return screens.empty() ? QRect() : screens.front().geometry;
}

bool rectContainsPoint(const QRectF& rect, const QPointF& point)
{
    const QRectF r = rect.normalized();
    // With open max edges, a point at x 1920 between two adjoining screens belongs to the right
    // one alone.
    return point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

std::vector<CaptureOverlayDisplay>
CaptureOverlayDisplay::activeDisplays(const std::vector<ScreenDescription>& screens,
                                      std::optional<quint32> mainDisplayID)
{
    // Taken from the full list before any screen is skipped, so a primary screen without an
    // identifier still sets the origin.
    const QRect primary = primaryScreenGeometry(screens);
    std::vector<CaptureOverlayDisplay> displays;
    for (const auto& screen : screens) {
        if (!screen.displayID) {
            continue;
        }
        // Skipped screens never get here, so an empty mainDisplayID equals none of the identifiers
        // and no display is marked main.
        displays.push_back({*screen.displayID, desktopRectFromQt(QRectF(screen.geometry), primary),
                            screen.devicePixelRatio, mainDisplayID == screen.displayID});
    }
    return displays;
}

std::optional<int> CaptureOverlayFocusPolicy::preferredScreenIndex(const std::vector<QRectF>& screenFrames,
                                                                   const QPointF& mouseLocation,
                                                                   std::optional<int> mainScreenIndex)
{
    if (screenFrames.empty()) {
        return std::nullopt;
    }
    // Where frames overlap, the lowest index wins.
    for (std::size_t i = 0; i < screenFrames.size(); ++i) {
        if (rectContainsPoint(screenFrames[i], mouseLocation)) {
            return static_cast<int>(i);
        }
    }
    if (mainScreenIndex && *mainScreenIndex >= 0 &&
        *mainScreenIndex < static_cast<int>(screenFrames.size())) {
        return mainScreenIndex;
    }
    return 0;
}

std::vector<int> CaptureOverlayStartupOrderPolicy::orderedIndices(int displayCount,
                                                                  std::optional<int> preferredScreenIndex)
{
    std::vector<int> indices;
    for (int i = 0; i < displayCount; ++i) {
        indices.push_back(i);
    }
    if (!preferredScreenIndex || *preferredScreenIndex < 0 || *preferredScreenIndex >= displayCount) {
        return indices;
    }
    // For three displays and a preferred index of 2 the order is 2, 0, 1.
    std::vector<int> ordered{*preferredScreenIndex};
    for (int i : indices) {
        if (i != *preferredScreenIndex) {
            ordered.push_back(i);
        }
    }
    return ordered;
}

bool isSelectionLargeEnough(const QRectF& localSelection)
{
    // Both sides have to reach the minimum: 8 by 8 passes, 200 by 7 does not, nor does a rectangle
    // with a negative side.
    return localSelection.width() >= kMinimumSelectionSide &&
           localSelection.height() >= kMinimumSelectionSide;
}

QRectF globalSelectionBounds(const QRectF& displayFrame, const QRectF& localSelection)
{
    // With y upwards, the frame's bottom() is its upper edge on screen. In a 1920 by 1080 frame at
    // the origin, a selection at (10, 20) sized 100 by 50 lands at (10, 1080 - 70 = 1010), its
    // size unchanged.
    return {displayFrame.left() + localSelection.left(), displayFrame.bottom() - localSelection.bottom(),
            localSelection.width(), localSelection.height()};
}

} // namespace vellomark
