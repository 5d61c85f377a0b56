#include "UI/Shadows.h"

#include "UI/Shapes.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace vellomark::ui {

namespace {

// Beyond this the box widths are not worked out; a blur that wide reaches everywhere.
constexpr qreal kLargestMeasuredSigma = 1e6;

// Widths of three box blurs whose sequence approximates a Gaussian of `sigma`.
std::array<int, 3> boxesForGauss(qreal sigma)
{
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const qreal mIdeal =
        (12.0 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3.0 * lower - 3.0 * 3.0) / (-4.0 * lower - 4.0);
    const int m = static_cast<int>(std::round(mIdeal));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i) {
        sizes[i] = i < m ? lower : upper;
    }
    return sizes;
}

// One box pass of half-width `r` along the rows of `src` into `dst`; samples past the ends
// count as transparent.
void boxPassRows(const float* src, float* dst, int w, int h, int r)
{
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    for (int line = 0; line < h; ++line) {
        const float* in = src + static_cast<std::size_t>(line) * w;
        float* out = dst + static_cast<std::size_t>(line) * w;
        float sum = 0;
        for (int i = 0; i <= std::min(r, w - 1); ++i) {
            sum += in[i];
        }
        for (int i = 0; i < w; ++i) {
            out[i] = sum * scale;
            const int entering = i + r + 1;
            const int leaving = i - r;
            if (entering < w) {
                sum += in[entering];
            }
            if (leaving >= 0) {
                sum -= in[leaving];
            }
        }
    }
}

// The same along the columns. Every column keeps its own running sum, updated in the same
// order as a column-by-column walk would, but the image is read row after row: the result is
// the same and the memory is read in order.
void boxPassColumns(const float* src, float* dst, int w, int h, int r)
{
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    std::vector<float> sums(static_cast<std::size_t>(w), 0.0f);
    auto row = [src, w](int y) { return src + static_cast<std::size_t>(y) * w; };
    for (int y = 0; y <= std::min(r, h - 1); ++y) {
        const float* in = row(y);
        for (int x = 0; x < w; ++x) {
            sums[x] += in[x];
        }
    }
    for (int y = 0; y < h; ++y) {
        float* out = dst + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            out[x] = sums[x] * scale;
        }
        const int entering = y + r + 1;
        const int leaving = y - r;
        if (entering < h) {
            const float* in = row(entering);
            for (int x = 0; x < w; ++x) {
                sums[x] += in[x];
            }
        }
        if (leaving >= 0) {
            const float* in = row(leaving);
            for (int x = 0; x < w; ++x) {
                sums[x] -= in[x];
            }
        }
    }
}

} // namespace

qreal shadowSigma(qreal radius)
{
    // A blur radius reaches about two standard deviations out from the shape's edge.
    return std::max<qreal>(0, radius) / 2.0;
}

int gaussianBlurReach(qreal sigma)
{
    if (!(sigma > 0) || !std::isfinite(sigma)) {
        return 0;
    }
    if (sigma > kLargestMeasuredSigma) {
        return std::numeric_limits<int>::max();
    }
    int reach = 0;
    for (const int box : boxesForGauss(sigma)) {
        reach += (box - 1) / 2;
    }
    return reach;
}

void gaussianBlurAlpha(QImage& alpha, qreal sigma)
{
    if (alpha.isNull() || !(sigma > 0.2) || !std::isfinite(sigma)) {
        return;
    }
    if (alpha.format() != QImage::Format_Alpha8) {
        alpha = alpha.convertToFormat(QImage::Format_Alpha8);
    }
    const int w = alpha.width();
    const int h = alpha.height();
    // Two working planes for this call only: kept between calls they would hold a sheet's
    // size in memory for the rest of the session. Left uninitialised: the first is filled
    // from the image and every pass writes the whole of its output.
    const std::size_t size = static_cast<std::size_t>(w) * h;
    const std::unique_ptr<float[]> planeA(new float[size]);
    const std::unique_ptr<float[]> planeB(new float[size]);
    float* const a = planeA.get();
    float* const b = planeB.get();
    for (int y = 0; y < h; ++y) {
        const uchar* line = alpha.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            a[static_cast<std::size_t>(y) * w + x] = line[x];
        }
    }
    for (const int box : boxesForGauss(sigma)) {
        const int r = (box - 1) / 2;
        boxPassRows(a, b, w, h, r);
        boxPassColumns(b, a, w, h, r);
    }
    // Rounded half away from zero as lround does, without its call per pixel: values below
    // zero (rounding error) end at 0 either way.
    for (int y = 0; y < h; ++y) {
        uchar* line = alpha.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const float value = a[static_cast<std::size_t>(y) * w + x];
            line[x] = static_cast<uchar>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
        }
    }
}

QImage withShadow(const QImage& layer, const ShadowSpec& shadow)
{
    if (layer.isNull() || !shadow.isVisible()) {
        return layer;
    }
    const qreal dpr = layer.devicePixelRatio();
    QImage coverage = layer.convertToFormat(QImage::Format_Alpha8);
    coverage.setDevicePixelRatio(1.0);
    gaussianBlurAlpha(coverage, shadowSigma(shadow.radius) * dpr);
    QImage tinted(layer.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter painter(&tinted);
        painter.drawImage(QPointF(shadow.offset.x() * dpr, shadow.offset.y() * dpr), coverage);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), shadow.color);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QImage plain = layer;
        plain.setDevicePixelRatio(1.0);
        painter.drawImage(QPoint(0, 0), plain);
    }
    tinted.setDevicePixelRatio(dpr);
    return tinted;
}

void paintShadow(QPainter& painter, const QPainterPath& shape, const ShadowSpec& shadow, const QRectF& clip)
{
    if (!shadow.isVisible() || shape.isEmpty() || clip.isEmpty()) {
        return;
    }
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QRect area = clip.toAlignedRect();
    QImage coverage(area.size() * dpr, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(-area.topLeft() + shadow.offset);
        p.fillPath(shape, Qt::black);
    }
    gaussianBlurAlpha(coverage, shadowSigma(shadow.radius) * dpr);
    QImage tinted(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        p.drawImage(0, 0, coverage);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), shadow.color);
    }
    tinted.setDevicePixelRatio(dpr);
    painter.drawImage(area.topLeft(), tinted);
}

namespace {

// Draws a shadow's shape in a rectangle.
using ShapePath = std::function<QPainterPath(const QRectF&)>;

QImage shapeShadowImage(QSize size, const ShapePath& shape, const ShadowSpec& shadow, int margin, qreal dpr)
{
    const QSize area = size.grownBy(QMargins(margin, margin, margin, margin));
    QImage image(area * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintShadow(painter, shape(QRectF(QPointF(margin, margin), QSizeF(size))), shadow,
                QRectF(QPointF(0, 0), QSizeF(area)));
    return image;
}

// `cornerRadius` is that of the shape's corners, at `size` and at every smaller size the
// nine-patch may be made at.
NinePatch shapeShadow(QSize size, const ShapePath& shape, qreal cornerRadius, const ShadowSpec& shadow,
                      int margin, qreal dpr)
{
    auto whole = [&] { return NinePatch(shapeShadowImage(size, shape, shadow, margin, dpr), {}); };
    if (!(dpr >= 1) || dpr != std::floor(dpr) || !shadow.isVisible()) {
        return whole();
    }
    // Each half of the small rectangle holds a corner (continuous corners ease over about one
    // and a half radii: two are counted), the blur's reach, in the vertical the offset, and a
    // pixel to spare; its sides are odd, so that one middle point lies between the halves.
    const double corner = std::ceil(2 * std::max<qreal>(0, cornerRadius) * dpr) + 1;
    const double reach = gaussianBlurReach(shadowSigma(shadow.radius) * dpr);
    const double across = corner + reach + 1 + std::ceil(std::abs(shadow.offset.x()) * dpr);
    const double down = corner + reach + 1 + std::ceil(std::abs(shadow.offset.y()) * dpr);
    constexpr double kLargestHalf = 1 << 16; // beyond any screen: drawn whole
    if (!(across <= kLargestHalf) || !(down <= kLargestHalf)) {
        return whole();
    }
    // A side too short to hold both halves is drawn at its own length, unstretched.
    const int smallWidth = 2 * static_cast<int>(std::ceil(across / dpr)) + 1;
    const int smallHeight = 2 * static_cast<int>(std::ceil(down / dpr)) + 1;
    const bool stretchesAcross = smallWidth <= size.width();
    const bool stretchesDown = smallHeight <= size.height();
    if (!stretchesAcross && !stretchesDown) {
        return whole();
    }
    const QSize small(stretchesAcross ? smallWidth : size.width(),
                      stretchesDown ? smallHeight : size.height());
    // All of the small layer but its middle point, in pixels (the ratio is whole here).
    const int ratio = static_cast<int>(dpr);
    const int side = stretchesAcross ? (margin + (small.width() - 1) / 2) * ratio : 0;
    const int end = stretchesDown ? (margin + (small.height() - 1) / 2) * ratio : 0;
    return NinePatch(shapeShadowImage(small, shape, shadow, margin, dpr), QMargins(side, end, side, end));
}

ShapePath roundedRect(qreal cornerRadius)
{
    return [cornerRadius](const QRectF& rect) { return continuousRoundedRect(rect, cornerRadius); };
}

// A capsule's corners are half its shorter side; the small layer of its nine-patch is longer
// than that side both ways, so it keeps the same ends.
qreal capsuleCornerRadius(QSize size)
{
    return std::min(size.width(), size.height()) / 2.0;
}

} // namespace

QImage roundedRectShadowImage(QSize size, qreal cornerRadius, const ShadowSpec& shadow, int margin, qreal dpr)
{
    return shapeShadowImage(size, roundedRect(cornerRadius), shadow, margin, dpr);
}

NinePatch roundedRectShadow(QSize size, qreal cornerRadius, const ShadowSpec& shadow, int margin, qreal dpr)
{
    return shapeShadow(size, roundedRect(cornerRadius), cornerRadius, shadow, margin, dpr);
}

QImage capsuleShadowImage(QSize size, const ShadowSpec& shadow, int margin, qreal dpr)
{
    return shapeShadowImage(size, &capsule, shadow, margin, dpr);
}

NinePatch capsuleShadow(QSize size, const ShadowSpec& shadow, int margin, qreal dpr)
{
    return shapeShadow(size, &capsule, capsuleCornerRadius(size), shadow, margin, dpr);
}

} // namespace vellomark::ui
