#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSize>

#include "UI/NinePatch.h"

namespace vellomark::ui {

// One drop shadow as the views give it: a colour (its alpha is the shadow's opacity), a blur
// radius in points and an offset in points.
struct ShadowSpec {
    QColor color;
    qreal radius = 0;
    QPointF offset;

    bool operator==(const ShadowSpec&) const = default;
    bool isVisible() const { return color.alpha() > 0; }
};

// The standard deviation, in points, of the Gaussian that a shadow of this blur radius uses.
qreal shadowSigma(qreal radius);

// Blurs the alpha channel of an Alpha8 image in place with a Gaussian of `sigma` pixels
// (three box passes; edges are treated as transparent).
void gaussianBlurAlpha(QImage& alpha, qreal sigma);

// How far, in pixels, `gaussianBlurAlpha` with this `sigma` spreads alpha: each pixel of its
// result depends only on the pixels no further than that from it along each axis.
int gaussianBlurReach(qreal sigma);

// `layer` (premultiplied ARGB, any device pixel ratio) with its shadow drawn beneath it: the
// layer's own coverage, blurred, tinted and offset. The result has the layer's size; what
// falls outside is cut off, as it would be by a window of that size.
QImage withShadow(const QImage& layer, const ShadowSpec& shadow);

// Paints the shadow that `shape` (in the painter's coordinates) casts, limited to `clip`.
void paintShadow(QPainter& painter, const QPainterPath& shape, const ShadowSpec& shadow, const QRectF& clip);

// The shadow that a continuous rounded rectangle of `size` points with corners of
// `cornerRadius` casts, on a transparent layer reaching `margin` points past each of its
// edges (what falls further is cut off).
QImage roundedRectShadowImage(QSize size, qreal cornerRadius, const ShadowSpec& shadow, int margin,
                              qreal dpr);

// The same shadow as a nine-patch to draw over the rectangle's place grown by `margin`: the
// shadow of the smallest such rectangle whose middle rows and columns are those of every
// larger one, so that a wide card keeps a small image and is blurred once for every size;
// the whole image when the rectangle is smaller than that or the ratio is fractional.
NinePatch roundedRectShadow(QSize size, qreal cornerRadius, const ShadowSpec& shadow, int margin, qreal dpr);

// The same two for a capsule of `size` points, as `capsule` draws it.
QImage capsuleShadowImage(QSize size, const ShadowSpec& shadow, int margin, qreal dpr);
NinePatch capsuleShadow(QSize size, const ShadowSpec& shadow, int margin, qreal dpr);

} // namespace vellomark::ui
