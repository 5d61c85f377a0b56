#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

namespace vellomark::ui {

// A rounded rectangle with continuous corners: each corner eases out of the straight edge
// over about 1.53 × radius instead of switching to a circular arc. When the rectangle is too
// small for that, the corners fall back to circular arcs of at most half the shorter side.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// A rounded rectangle with circular corners (radius clamped to half the shorter side).
QPainterPath circularRoundedRect(const QRectF& rect, qreal radius);

// A capsule: the ends are half circles of half the shorter side.
QPainterPath capsule(const QRectF& rect);

// Draws a card: `bounds` filled as a continuous rounded rectangle and outlined by a line of
// `strokeWidth` on the same shape, kept inside the bounds. A transparent colour skips its part.
void paintRoundedCard(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill,
                      const QColor& stroke, qreal strokeWidth = 1);

} // namespace vellomark::ui
