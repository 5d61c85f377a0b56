#pragma once

#include "Platform/ScreenSnapshotSource.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace vellomark {

// Selection geometry uses two global coordinate spaces:
// - Qt's: points, origin at the top-left of the virtual desktop, y downwards (window
//   placement, the pointer);
// - the desktop space that captured regions are reported in: points, origin at the
//   bottom-left of the primary screen, y upwards.
// Each overlay works in its own view space: points, origin at the top-left of its screen.

// The desktop-space rectangle of a Qt-space rectangle, given the primary screen's Qt geometry.
QRectF desktopRectFromQt(const QRectF& qtRect, const QRect& primaryGeometry);
// The desktop-space position of a Qt-space point.
QPointF desktopPointFromQt(const QPointF& qtPoint, const QRect& primaryGeometry);
// The primary screen's Qt geometry: the screen flagged primary, else the first one, else empty.
QRect primaryScreenGeometry(const std::vector<ScreenDescription>& screens);
// Half-open containment as the selection policies use it: min edges in, max edges out.
bool rectContainsPoint(const QRectF& rect, const QPointF& point);

// One screen that can take a selection overlay.
struct CaptureOverlayDisplay {
    quint32 id = 0;
    // The screen in desktop space (bottom-left origin, points).
    QRectF frame;
    // Device pixels per point.
    qreal backingScaleFactor = 1;
    // The display is the primary one.
    bool isMain = false;

    bool operator==(const CaptureOverlayDisplay&) const = default;

    // The screens that have a display identifier, in the given order.
    static std::vector<CaptureOverlayDisplay> activeDisplays(const std::vector<ScreenDescription>& screens,
                                                             std::optional<quint32> mainDisplayID);
};

// Which screen gets the first, focused overlay: the one under the pointer.
struct CaptureOverlayFocusPolicy {
    // The first frame holding the pointer; else the main screen's index when it is valid;
    // else 0. Nothing for no frames.
    static std::optional<int> preferredScreenIndex(const std::vector<QRectF>& screenFrames,
                                                   const QPointF& mouseLocation,
                                                   std::optional<int> mainScreenIndex);
};

// The order in which the overlays are shown.
struct CaptureOverlayStartupOrderPolicy {
    // 0..count-1 ascending, with a valid preferred index moved to the front.
    static std::vector<int> orderedIndices(int displayCount, std::optional<int> preferredScreenIndex);
};

// The smallest selection that is captured, in points; anything narrower or lower cancels.
inline constexpr qreal kMinimumSelectionSide = 8;
bool isSelectionLargeEnough(const QRectF& localSelection);

// A selection in an overlay's view space moved into desktop space.
QRectF globalSelectionBounds(const QRectF& displayFrame, const QRectF& localSelection);

} // namespace vellomark
