#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

namespace vellomark {

// Framing a selection with the keyboard, in an overlay's view space (points, origin at the
// top-left of its screen). A crosshair stands at `point`; Shift with an arrow key fixes the
// crosshair as the anchor and moves the free corner, so the selection grows or shrinks as a
// drag would; a plain arrow key moves the crosshair, or the whole selection once there is one.
// The crosshair and both corners always stay on the screen.
struct CaptureOverlayKeyboardFraming {
    enum class Direction { left, right, up, down };

    // The points one arrow key moves, and with Control held.
    static constexpr qreal kStep = 4;
    static constexpr qreal kLargeStep = 40;

    // The crosshair, or the free corner of the selection.
    QPointF point;
    // The fixed corner of the selection; none before Shift was first held.
    std::optional<QPointF> anchor;

    bool operator==(const CaptureOverlayKeyboardFraming&) const = default;

    // The crosshair in the middle of `bounds`, without a selection.
    static CaptureOverlayKeyboardFraming centredIn(const QRectF& bounds);
    // After one arrow key: `resize` with Shift held, `step` points far.
    CaptureOverlayKeyboardFraming moved(Direction direction, bool resize, qreal step,
                                        const QRectF& bounds) const;
    // The rectangle framed so far; empty before Shift was first held.
    QRectF selection() const;
};

} // namespace vellomark
