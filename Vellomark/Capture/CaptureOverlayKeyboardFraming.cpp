/*
 * Works out where a keyboard crosshair or selection stands after an arrow key. moved leaves its
 * own object unchanged and returns the next state, so the caller has to store the result. Whether
 * anchor is set decides if a plain arrow key shifts the crosshair alone or both corners together.
 */
#include "Capture/CaptureOverlayKeyboardFraming.h"

#include <algorithm>
#include <cmath>

namespace vellomark {

namespace {

QPointF offsetOf(CaptureOverlayKeyboardFraming::Direction direction, qreal step)
{
    switch (direction) {
    case CaptureOverlayKeyboardFraming::Direction::left:
        return {-step, 0};
    case CaptureOverlayKeyboardFraming::Direction::right:
        return {step, 0};
    case CaptureOverlayKeyboardFraming::Direction::up:
        return {0, -step};
    case CaptureOverlayKeyboardFraming::Direction::down:
        return {0, step};
    }
    return {};
}

QPointF clampedTo(const QRectF& bounds, const QPointF& point)
{
    return {std::clamp(point.x(), bounds.left(), bounds.right()),
            std::clamp(point.y(), bounds.top(), bounds.bottom())};
}

// An offset kept between `lowest` and `highest`; none when the two leave no room.
qreal clampedOffset(qreal offset, qreal lowest, qreal highest)
{
    return lowest > highest ? 0 : std::clamp(offset, lowest, highest);
}

} // namespace

CaptureOverlayKeyboardFraming CaptureOverlayKeyboardFraming::centredIn(const QRectF& bounds)
{
    const QPointF centre = bounds.center();
    // Rounding down keeps the crosshair on a whole point: a width of 1365 gives 682, not 682.5.
    return {QPointF(std::floor(centre.x()), std::floor(centre.y())), std::nullopt};
}

CaptureOverlayKeyboardFraming CaptureOverlayKeyboardFraming::moved(Direction direction, bool resize,
                                                                   qreal step, const QRectF& bounds) const
{
    const QPointF offset = offsetOf(direction, std::max<qreal>(0, step));
    if (resize) {
        // The first Shift step fixes the anchor where the crosshair stood, and later steps keep
        // it. From (100, 100), Right by 4 gives a 4 by 0 frame, which is still empty until a
        // vertical step.
        return {clampedTo(bounds, point + offset), anchor.value_or(clampedTo(bounds, point))};
    }
    if (!anchor) {
        return {clampedTo(bounds, point + offset), std::nullopt};
    }
    // The whole selection moves as far as its edges stay on the screen.
    const QRectF frame = selection();
    // With the frame's right edge at 980 of 1000, a step of 40 to the right is cut to 20. Both
    // corners shift alike, so the size holds.
    const qreal dx = clampedOffset(offset.x(), bounds.left() - frame.left(), bounds.right() - frame.right());
    const qreal dy = clampedOffset(offset.y(), bounds.top() - frame.top(), bounds.bottom() - frame.bottom());
    return {point + QPointF(dx, dy), *anchor + QPointF(dx, dy)};
}

QRectF CaptureOverlayKeyboardFraming::selection() const
{
    if (!anchor) {
        return {};
    }
    return {std::min(anchor->x(), point.x()), std::min(anchor->y(), point.y()),
            std::abs(anchor->x() - point.x()), std::abs(anchor->y() - point.y())};
}

} // namespace vellomark
