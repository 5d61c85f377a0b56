/*
 * Draws a small pixel plane, either from a resource picture with a spinner painted over its nose
 * or, when no picture loads, from coloured blocks on a grid. Both ways derive the animation frame
 * from the clock value the caller passes, so no timer or animation state is kept here. A partly
 * transparent painter is first sent through a layer, on which the same paint method runs again at
 * full opacity. The outline methods make the same choice between picture and blocks as the
 * painting does. The picture is shared by all marks and looked up once.
 */
#include "UI/PixelPlaneMark.h"

#include "UI/Shapes.h"

#include <QFile>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace vellomark {
namespace {

// Position and size are in grid units, not pixels. Blocks are painted in list order, so a later
// block covers an earlier one.
struct Block {
    double x, y, width, height;
    QColor color;
};

const QColor kBlack(0, 0, 0);
QColor rgb(double r, double g, double b, double alpha = 1.0)
{
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(alpha));
}
const QColor kCream = rgb(0.98, 0.98, 0.95);

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The fallback drawing's blocks in its 92 × 54 unit grid, the propeller in the given frame
// included.
std::vector<Block> fallbackBlocks(const QColor& color, int propellerFrame)
{
    // withAlpha() replaces the alpha, so the colour's own alpha is multiplied in here: a colour at
    // 0.5 gives a tint at 0.48.
    const QColor tint = withAlpha(color, 0.96 * color.alphaF());
    // The black blocks must come first, because the outline is what the body leaves uncovered: the
    // 42 × 12 cream block at (20, 26) lies on the 48 × 16 black one at (18, 24) and leaves 2 units
    // of black at the left, top and bottom.
    std::vector<Block> blocks{// outline
                              {18, 24, 48, 16, kBlack},
                              {65, 27, 10, 10, kBlack},
                              {8, 18, 13, 17, kBlack},
                              {4, 10, 9, 12, kBlack},
                              {36, 15, 26, 9, kBlack},
                              {35, 39, 28, 9, kBlack},
                              {50, 12, 15, 13, kBlack},
                              // body
                              {20, 26, 42, 12, kCream},
                              {62, 29, 9, 6, kCream},
                              {56, 26, 8, 12, color},
                              {22, 30, 28, 3, rgb(0.48, 0.86, 1.0)},
                              {10, 20, 10, 13, rgb(1.0, 0.28, 0.3)},
                              {6, 12, 7, 8, rgb(1.0, 0.28, 0.3)},
                              {39, 17, 22, 5, tint},
                              {37, 41, 24, 5, tint},
                              {44, 43, 10, 5, kCream},
                              // pilot
                              {43, 7, 13, 10, rgb(0.98, 0.63, 0.25)},
                              {40, 4, 5, 6, rgb(0.98, 0.63, 0.25)},
                              {53, 4, 5, 6, rgb(0.98, 0.63, 0.25)},
                              {47, 12, 7, 5, rgb(1.0, 0.84, 0.58)},
                              {46, 10, 2, 2, kBlack},
                              {54, 10, 2, 2, kBlack},
                              {50, 15, 2, 1, kBlack},
                              {57, 10, 4, 7, rgb(0.44, 0.62, 1.0)}};
    // The two-frame pixel propeller, 18 × 30 units from (74, 15).
    const auto propeller = [&](std::initializer_list<Block> parts) {
        for (Block part : parts) {
            part.x += 74;
            part.y += 15;
            blocks.push_back(part);
        }
    };
    propeller({{0, 12, 4, 6, kBlack}, {2, 14, 3, 2, kCream}});
    if (propellerFrame == 0) {
        propeller({{5, 0, 2, 30, kBlack},
                   {3, 0, 6, 3, withAlpha(Qt::white, 0.86)},
                   {3, 27, 6, 3, withAlpha(Qt::white, 0.86)}});
    } else {
        propeller({{-3, 6, 15, 3, kBlack},
                   {-3, 21, 15, 3, kBlack},
                   {-1, 7, 10, 1, withAlpha(Qt::white, 0.7)},
                   {-1, 22, 10, 1, withAlpha(Qt::white, 0.7)}});
    }
    return blocks;
}

// The grid's unit and origin for the fallback drawing centred in `frame`.
std::pair<double, QPointF> fallbackGrid(const QRectF& frame)
{
    // The smaller ratio keeps the drawing whole and undistorted. A 184 × 162 frame at (0, 0) gives
    // min(2, 3) = 2, and the origin lands at (0, 27), which centres the 108 high drawing.
    const double u = std::min(frame.width() / 92, frame.height() / 54);
    return {u, QPointF(frame.center().x() - 46 * u, frame.center().y() - 27 * u)};
}

QRectF blockRect(const Block& block, const QPointF& origin, double unit)
{
    return QRectF(origin.x() + block.x * unit, origin.y() + block.y * unit, block.width * unit,
                  block.height * unit);
}

// The spinner drawn over the picture's nose, centred in `rect`.
void paintSpinner(QPainter& painter, const QRectF& rect, int frame)
{
    // The lower limits keep the blades visible in a tiny mark. The upright blade is a × c and the
    // flat one b × d: a 10 × 40 rect gives 1.6 × 36.8 and 9.6 × 1.6.
    const double w = std::max(rect.width(), 5.0);
    const double h = std::max(rect.height(), 8.0);
    const double a = std::max(0.16 * w, 1.0);
    const double b = std::max(0.86 * w, 0.24 * h);
    const double c = 0.92 * h;
    const double d = std::max(0.04 * h, 1.0);
    const QPointF centre = rect.center();
    const auto centred = [&](double width, double height) {
        return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // Frame 0, also used when the mark stands still, is the upright blade; frame 1 is the flat
    // blade, and frame 2 adds two faint tilted blades to it.
    if (frame == 0) {
        painter.fillPath(ui::capsule(centred(a, c)), withAlpha(kBlack, 0.86));
        painter.fillPath(ui::capsule(centred(std::max(0.34 * a, 1.0), 0.88 * c)), withAlpha(Qt::white, 0.54));
    } else {
        painter.fillPath(ui::capsule(centred(b, d)), withAlpha(kBlack, 0.86));
        painter.fillPath(ui::capsule(centred(0.86 * b, std::max(0.34 * d, 1.0))), withAlpha(Qt::white, 0.54));
        if (frame == 2) {
            for (double angle : {22.0, -22.0}) {
                painter.save();
                // Moves the centre to the origin, turns, and moves back, so the blade spins in
                // place. The save and restore inside the loop keep the second angle from adding to
                // the first.
                painter.translate(centre);
                painter.rotate(angle);
                painter.translate(-centre);
                painter.fillPath(ui::capsule(centred(1.24 * a, 0.82 * c)), withAlpha(kBlack, 0.54));
                painter.restore();
            }
        }
    }
    // Drawn last so that the hub covers the point where the blades cross.
    const double hub = std::max(2.1 * a, 2.0);
    const double hubHighlight = std::max(0.9 * a, 1.0);
    painter.setBrush(withAlpha(kBlack, 0.88));
    painter.drawEllipse(centred(hub, hub));
    painter.setBrush(withAlpha(Qt::white, 0.58));
    painter.drawEllipse(centred(hubHighlight, hubHighlight));
    painter.restore();
}

// Both factors are shares of the plane's height, the width factor too, so the propeller keeps its
// proportions as the mark grows until the minimum sizes apply.
struct VariantValues {
    double opacity, widthFactor, heightFactor;
};

VariantValues valuesOf(PixelPlaneMarkVariant variant)
{
    switch (variant) {
    case PixelPlaneMarkVariant::Compact:
        return {0.88, 0.14, 0.58};
    case PixelPlaneMarkVariant::StatusIsland:
        return {0.82, 0.13, 0.56};
    case PixelPlaneMarkVariant::Flight:
        break;
    }
    return {1.0, 0.15, 0.6};
}

} // namespace

PixelPlaneMarkLayout::PixelPlaneMarkLayout(QSizeF containerSize, PixelPlaneMarkVariant variant, bool animated)
{
    const double W = containerSize.width();
    const double H = containerSize.height();
    // Written as negations so that a NaN size is turned away as well as zero or less; the division
    // by H below relies on it.
    if (!(W > 0) || !(H > 0)) {
        return;
    }
    const double aspect = VellomarkVisualAssets::kFlightPlaneAspect;
    double width = W;
    double height = W / aspect;
    // The width limits the picture unless the container is relatively wider than it. Were the
    // aspect 2, a 300 × 100 container would give a 200 × 100 picture, 50 in from the left.
    if (W / H > aspect) {
        width = H * aspect;
        height = H;
    }
    planeImageRect = QRectF((W - width) / 2, (H - height) / 2, width, height);
    planeRect = planeImageRect;
    // StatusIsland has a propeller even when still; the other variants get one only while
    // animated, and a still one shows the bare picture.
    if (variant == PixelPlaneMarkVariant::StatusIsland || animated) {
        const VariantValues values = valuesOf(variant);
        // At least 4 × 8: for Flight, a height of 100 gives 15 × 60, while a height of 20 gives 4
        // × 12 instead of 3 × 12.
        const QSizeF size(std::max(height * values.widthFactor, 4.0),
                          std::max(height * values.heightFactor, 8.0));
        const QPointF centre(planeRect.left() + 0.961 * width, planeRect.top() + 0.63 * height);
        propellerRect = QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
        propellerOpacity = values.opacity;
    }
}

namespace VellomarkVisualAssets {
// The search runs on the first call and its result is kept for the life of the process, a failed
// search included. The returned reference therefore stays valid.
const std::optional<QImage>& flightPlaneDog()
{
    static const std::optional<QImage> picture = []() -> std::optional<QImage> {
        for (const char* location : {":/FlightPlaneDog.png", ":/VisualAssets/FlightPlaneDog.png",
                                     ":/Resources/VisualAssets/FlightPlaneDog.png"}) {
            const QString path = QString::fromLatin1(location);
            if (QFile::exists(path)) {
                QImage image(path);
                // The first location that exists decides: if its image can't be read, the later
                // locations are not tried and the blocks are drawn.
                return image.isNull() ? std::nullopt : std::optional<QImage>(std::move(image));
            }
        }
        return std::nullopt;
    }();
    return picture;
}
} // namespace VellomarkVisualAssets

// Steps 18 times a second through three frames: 0.12 s gives floor(2.16) = 2, and 0.2 s gives 3 %
// 3 = 0. The clock should not be negative, since % keeps the sign. The 64-bit step leaves room for
// large clock values, such as seconds since 1970.
int PixelPlaneMark::spinnerFrame(bool animated, double clockSeconds)
{
    return animated ? static_cast<int>(static_cast<qint64>(std::floor(clockSeconds * 18)) % 3) : 0;
}

// Ten steps a second over two frames: 0.25 s gives frame 0 and 0.37 s gives frame 1.
int PixelPlaneMark::fallbackPropellerFrame(bool animated, double clockSeconds)
{
    return animated ? static_cast<int>(static_cast<qint64>(std::floor(clockSeconds * 10)) % 2) : 0;
}

namespace {

// Paints through `paint` as one picture: while the painter is partly transparent the
// drawing is made opaque in a layer of its own and the layer is then faded as a whole, so
// parts that lie on each other never show through each other.
void paintFlattened(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& paint)
{
    const double opacity = painter.opacity();
    if (opacity >= 1) {
        paint(painter);
        return;
    }
    if (!(opacity > 0)) {
        return;
    }
    const QTransform device = painter.deviceTransform();
    // The layer is measured in device pixels, so it is as sharp as direct drawing. The rounding
    // goes outwards, with one pixel more on each side for soft edges.
    const QRect area = device.mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (area.isEmpty()) {
        return;
    }
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        // The left transform applies first: a point goes to device pixels, then shifts so that the
        // area's corner is the layer's (0, 0). With the area starting at 99, device x 100 lands on
        // 1.
        layerPainter.setTransform(device * QTransform::fromTranslate(-area.left(), -area.top()));
        // A new painter starts at opacity 1, so a paint method that calls itself through here
        // takes its direct path and the recursion ends after one step.
        paint(layerPainter);
    }
    painter.save();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Replaces the caller's transform, which the layer already contains. The device's pixel ratio
    // still applies, so it is cancelled: at ratio 2 the scale is 0.5 and one layer pixel fills one
    // device pixel. The painter's own opacity now fades the layer.
    painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}

} // namespace

void PixelPlaneMark::paint(QPainter& painter, const QRectF& frame, double clockSeconds) const
{
    if (painter.opacity() < 1) {
        // The propeller reaches a little past the frame.
        const QRectF bounds =
            frame.adjusted(-frame.width() / 4, -frame.height() / 4, frame.width() / 4, frame.height() / 4);
        paintFlattened(painter, bounds, [&](QPainter& layer) { paint(layer, frame, clockSeconds); });
        return;
    }
    const auto& picture = VellomarkVisualAssets::flightPlaneDog();
    if (!picture) {
        paintFallback(painter, frame, color_, animated_, clockSeconds);
        return;
    }
    const PixelPlaneMarkLayout layout(frame.size(), variant_, animated_);
    if (layout.planeRect.isEmpty()) {
        return;
    }
    painter.save();
    // Without smoothing the picture's pixels keep hard edges when scaled. paintSpinner() turns
    // antialiasing on for itself and restores it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(layout.planeImageRect.translated(frame.topLeft()), *picture);
    if (layout.propellerRect) {
        // The opacity is 1 by this point, so the product is the variant's own value, 0.82 for
        // StatusIsland. It applies to the spinner alone, as the picture is already drawn.
        painter.setOpacity(painter.opacity() * layout.propellerOpacity);
        paintSpinner(painter, layout.propellerRect->translated(frame.topLeft()),
                     spinnerFrame(animated_, clockSeconds));
    }
    painter.restore();
}

void PixelPlaneMark::paintFallback(QPainter& painter, const QRectF& frame, const QColor& color, bool animated,
                                   double clockSeconds)
{
    if (painter.opacity() < 1) {
        // The frame needs no margin here, unlike in paint(): the blocks, propeller included, stay
        // inside the 92 × 54 grid, with the blades reaching x = 86 at most.
        paintFlattened(painter, frame,
                       [&](QPainter& layer) { paintFallback(layer, frame, color, animated, clockSeconds); });
        return;
    }
    const auto [u, origin] = fallbackGrid(frame);
    if (!(u > 0)) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (const Block& block : fallbackBlocks(color, fallbackPropellerFrame(animated, clockSeconds))) {
        painter.fillRect(blockRect(block, origin, u), block.color);
    }
    painter.restore();
}

QPainterPath PixelPlaneMark::outline(const QRectF& frame, double clockSeconds) const
{
    // With the picture the outline is simply its rectangle, without the spinner, so the clock
    // matters only for the blocks.
    if (VellomarkVisualAssets::flightPlaneDog()) {
        QPainterPath outline;
        outline.addRect(PixelPlaneMarkLayout(frame.size(), variant_, animated_)
                            .planeImageRect.translated(frame.topLeft()));
        return outline;
    }
    return fallbackOutline(frame, fallbackPropellerFrame(animated_, clockSeconds));
}

QPainterPath PixelPlaneMark::fallbackOutline(const QRectF& frame, int propellerFrame)
{
    const auto [u, origin] = fallbackGrid(frame);
    QPainterPath outline;
    // The blocks overlap: their union, not their even-odd parity.
    outline.setFillRule(Qt::WindingFill);
    if (!(u > 0)) {
        return outline;
    }
    // Only the rectangles count here, so the colour passed is arbitrary.
    for (const Block& block : fallbackBlocks(kBlack, propellerFrame)) {
        outline.addRect(blockRect(block, origin, u));
    }
    // Merges the overlapping rectangles into one shape, so a stroke along the path follows the
    // silhouette and not the inner block edges.
    return outline.simplified();
}

} // namespace vellomark
