#pragma once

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

} // namespace vellomark::ui
