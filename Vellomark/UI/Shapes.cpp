/*
 * Builds the outlines of rounded rectangles as painter paths and paints a card from one of them.
 * continuousRoundedRect() traces a closed path clockwise from the constants below and hands over
 * to circularRoundedRect() when its corners need more room than the sides have. paintRoundedCard()
 * fills and strokes the same path. Nothing keeps state between calls, and an empty rectangle gives
 * an empty path.
 */
#include "UI/Shapes.h"

#include <QPainter>

#include <algorithm>

namespace vellomark::ui {

namespace {

// Control points of one continuous corner, in units of the radius, measured from the corner
// along the two edges (the curve is symmetric about the corner's diagonal).
constexpr qreal kReach = 1.52866483;
constexpr qreal kA = 1.08849296;
constexpr qreal kB = 0.86840694;
constexpr qreal kC = 0.66993427;
constexpr qreal kD = 0.06549600;
constexpr qreal kE = 0.37282392;
constexpr qreal kF = 0.16906013;

} // namespace

QPainterPath circularRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    if (rect.isEmpty()) {
        return path;
    }
    // The rectangle is not empty here, so the upper bound is above 0 and the clamp is valid. A 40
    // × 20 rectangle with radius 15 gets r = 10.
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    return circularRoundedRect(rect, std::min(rect.width(), rect.height()) / 2);
}

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    if (rect.isEmpty()) {
        return {};
    }
    const qreal r = std::max<qreal>(0, radius);
    if (r == 0) {
        QPainterPath path;
        path.addRect(rect);
        return path;
    }
    // Two corners share each side, so each may take up at most half of the shorter one. Radius 10
    // needs 15.29 per corner: a rectangle 30 high has only 15 and gets circular arcs of radius 10.
    if (r * kReach > std::min(rect.width(), rect.height()) / 2) {
        return circularRoundedRect(rect, r);
    }
    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal ri = rect.right();
    const qreal b = rect.bottom();
    QPainterPath p;
    p.moveTo(l + kReach * r, t);
    // top edge, top-right corner
    p.lineTo(ri - kReach * r, t);
    // Three curves make a corner. The first keeps its control points on the edge, so it leaves the
    // straight line without a kink; the second crosses the diagonal; the third mirrors the first.
    // For radius 10 the corner starts 15.29 before the edge's end.
    p.cubicTo(ri - kA * r, t, ri - kB * r, t, ri - kC * r, t + kD * r);
    p.cubicTo(ri - kE * r, t + kF * r, ri - kF * r, t + kE * r, ri - kD * r, t + kC * r);
    p.cubicTo(ri, t + kB * r, ri, t + kA * r, ri, t + kReach * r);
    // right edge, bottom-right corner
    p.lineTo(ri, b - kReach * r);
    p.cubicTo(ri, b - kA * r, ri, b - kB * r, ri - kD * r, b - kC * r);
    p.cubicTo(ri - kF * r, b - kE * r, ri - kE * r, b - kF * r, ri - kC * r, b - kD * r);
    p.cubicTo(ri - kB * r, b, ri - kA * r, b, ri - kReach * r, b);
    // bottom edge, bottom-left corner
    p.lineTo(l + kReach * r, b);
    p.cubicTo(l + kA * r, b, l + kB * r, b, l + kC * r, b - kD * r);
    p.cubicTo(l + kE * r, b - kF * r, l + kF * r, b - kE * r, l + kD * r, b - kC * r);
    p.cubicTo(l, b - kB * r, l, b - kA * r, l, b - kReach * r);
    // left edge, top-left corner
    p.lineTo(l, t + kReach * r);
    p.cubicTo(l, t + kA * r, l, t + kB * r, l + kD * r, t + kC * r);
    p.cubicTo(l + kF * r, t + kE * r, l + kE * r, t + kF * r, l + kC * r, t + kD * r);
    p.cubicTo(l + kB * r, t, l + kA * r, t, l + kReach * r, t);
    // The last curve already ends at the starting point; closing makes the stroke join there
    // instead of ending in two caps.
    p.closeSubpath();
    return p;
}

void paintRoundedCard(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& fill,
                      const QColor& stroke, qreal strokeWidth)
{
    // A stroke is centred on its path. With a width of 1 the path moves in by 0.5, so the line
    // covers exactly the outermost unit of the bounds.
    const qreal inset = strokeWidth / 2;
    const QPainterPath shape =
        continuousRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0) {
        painter.fillPath(shape, fill);
    }
    if (stroke.alpha() > 0 && strokeWidth > 0) {
        painter.setPen(QPen(stroke, strokeWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    painter.restore();
}

} // namespace vellomark::ui
