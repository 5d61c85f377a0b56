#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vellomark {

// The island's outline: a straight, square-cornered top edge (it continues the screen's edge)
// and two rounded lower corners.
struct NotchFusedIslandShape {
    double radius = 0;

    QPainterPath path(const QRectF& rect) const;
};

} // namespace vellomark
