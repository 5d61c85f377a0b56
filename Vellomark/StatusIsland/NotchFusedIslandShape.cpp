/*
 * Traces the outline clockwise from the top-left corner, bending each lower corner with a
 * quadratic curve whose control point is the corner itself.
 */
#include "StatusIsland/NotchFusedIslandShape.h"

#include <algorithm>

namespace vellomark {

QPainterPath NotchFusedIslandShape::path(const QRectF& rect) const
{
    // Half the width and half the height cap the radius, so the two curves cannot overlap: a 20 ×
    // 8 rectangle with radius 10 gets 4.
    const double r = std::min({rect.width() / 2, radius, rect.height() / 2});
    QPainterPath path;
    path.moveTo(rect.topLeft());
    path.lineTo(rect.topRight());
    path.lineTo(rect.right(), rect.bottom() - r);
    path.quadTo(rect.bottomRight(), QPointF(rect.right() - r, rect.bottom()));
    path.lineTo(rect.left() + r, rect.bottom());
    path.quadTo(rect.bottomLeft(), QPointF(rect.left(), rect.bottom() - r));
    path.lineTo(rect.topLeft());
    path.closeSubpath();
    return path;
}

} // namespace vellomark
