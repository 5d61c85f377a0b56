#pragma once

#include <QRectF>

namespace vellomark {

// What the island reads from one screen. Rectangles are in the desktop's coordinates
// (origin at the top-left of the virtual screen, y downwards); the auxiliary areas are the
// strips beside a camera housing, zero where the screen has none (every X11 screen).
struct StatusIslandScreenGeometry {
    QRectF frame{0, 0, 1440, 900};
    // The frame without the top bar and docks.
    QRectF visibleFrame{0, 0, 1440, 900};
    QRectF auxiliaryTopLeftArea;
    QRectF auxiliaryTopRightArea;
    double safeAreaTopInset = 0;
    bool isBuiltInDisplay = false;

    // The value used when there is no screen at all: 1440 × 900 at the origin.
    static StatusIslandScreenGeometry fallback() { return {}; }

    // How far the visible frame's top lies below the frame's top, never negative.
    double menuBarInset() const;
    // The frame's width less both auxiliary areas.
    double gap() const;
    // Both auxiliary areas are there and leave more than 80 between them.
    bool bothAreasMeasured() const;

    bool hasUsableCameraHousing() const;
    double cameraHousingWidth() const;
    double cameraHousingHeight() const;

    bool operator==(const StatusIslandScreenGeometry&) const = default;
};

} // namespace vellomark
