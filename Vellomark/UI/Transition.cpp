#include "UI/Transition.h"

#include <QPointF>

namespace vellomark::ui {

QEasingCurve easeOutCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QColor mixColors(const QColor& from, const QColor& to, qreal t)
{
    QColor a = from.toRgb();
    QColor b = to.toRgb();
    // A fully transparent end takes the other end's hue, so fading in or out never passes
    // through black.
    if (a.alpha() == 0) {
        a = QColor::fromRgbF(b.redF(), b.greenF(), b.blueF(), 0);
    } else if (b.alpha() == 0) {
        b = QColor::fromRgbF(a.redF(), a.greenF(), a.blueF(), 0);
    }
    return QColor::fromRgbF(static_cast<float>(mixReals(a.redF(), b.redF(), t)),
                            static_cast<float>(mixReals(a.greenF(), b.greenF(), t)),
                            static_cast<float>(mixReals(a.blueF(), b.blueF(), t)),
                            static_cast<float>(mixReals(a.alphaF(), b.alphaF(), t)));
}

qreal mixReals(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

} // namespace vellomark::ui
