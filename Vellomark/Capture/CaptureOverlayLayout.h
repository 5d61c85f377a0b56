#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vellomark {

// The fixed parts of a selection overlay, computed from the overlay's bounds (view space:
// points, origin top-left). Every rectangle is rounded outwards to whole points.
struct CaptureOverlayLayout {
    QRectF bounds;

    // The centred card that tells the user what to do.
    QRectF promptCardRect() const;
    // The cancel button near the bottom-right corner.
    QRectF cancelControlRect() const;
    // The help circle over the cancel button's bottom-right corner.
    QRectF cancelHelpRect() const;
    // Whether the help circle is drawn: its top edge must be above the bottom edge less 4.
    bool showsCancelHelp() const;

    // The card of keyboard instructions, whose text block measures `textSize`: above the
    // cancel button, its right edge on the button's, kept on the screen.
    QRectF keyboardHelpRect(const QSizeF& textSize) const;
    // The widest text block of that card.
    qreal keyboardHelpTextWidth() const;

    // The size badge's rectangle for a selection whose label measures `textSize`.
    QRectF sizeBadgeRect(const QRectF& selection, const QSizeF& textSize) const;
    // The loupe's 84-point square for a selection.
    QRectF loupeRect(const QRectF& selection) const;
};

// The badge label: the selection's size in device pixels, "<width> x <height>", each
// truncated towards zero.
QString selectionPixelSizeLabel(const QRectF& selection, qreal scaleFactor);
// The loupe label: the pointer (or the selection's centre when there is none), truncated
// towards zero, "<x>, <y>".
QString loupeCoordinateLabel(const QRectF& selection, const std::optional<QPointF>& pointer);

} // namespace vellomark
