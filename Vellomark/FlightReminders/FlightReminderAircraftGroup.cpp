/*
 * Paints the pixel aeroplane with its towed banner and works out the group's solid outline for the
 * same moment. Progress goes through sway(), whose values place the banner, tow line and
 * aeroplane; paint() and solidOutline() share those placement helpers, so the outline follows what
 * is drawn. Costly pieces are kept as images: shadows per shape and scale, the last title, and the
 * banner per wave step. The shadow and title caches are shared by all groups without locking, so
 * painting must stay on one thread.
 */
#include "FlightReminders/FlightReminderAircraftGroup.h"

#include "UI/AgentProviderIconResolver.h"
#include "UI/Fonts.h"
#include "UI/PixelPlaneMark.h"
#include "UI/Shadows.h"
#include "UI/Symbols.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace vellomark {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr QSizeF kBannerSize(374, 82);
constexpr QSizeF kTowLineSize(126, 6);
constexpr QSizeF kPlaneSize(310, 145);
// The banner's tilt in the group when its wave is level, in degrees.
constexpr double kBannerRestingAngle = -2.6;

QColor rgb(double r, double g, double b, double alpha = 1.0)
{
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(alpha));
}

QRectF centredRect(const QPointF& centre, const QSizeF& size)
{
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

// A drop shadow drawn once per shape and kept for the process: shapes here never change
// between frames, only their placement does.
struct CachedShadow {
    QImage image;
    QPointF origin;
};

// The key alone decides a hit: shape and spec are not compared, so anything that changes the look
// must be part of the key. The returned reference lasts only until the next insertion, which may
// move the entries.
const CachedShadow& cachedShadow(const QString& key, const QPainterPath& shape, const ui::ShadowSpec& spec)
{
    static QHash<QString, CachedShadow> cache;
    auto found = cache.find(key);
    if (found == cache.end()) {
        // Room for the blur on each side: a radius of 14 gives 23. A smaller margin could cut the
        // soft edge off.
        const double margin = std::ceil(spec.radius * 1.5 + 2);
        const QRectF area =
            shape.boundingRect().translated(spec.offset).adjusted(-margin, -margin, margin, margin);
        const QRect aligned = area.toAlignedRect();
        // A blurred shadow loses nothing at one pixel per point.
        QImage image(aligned.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is moved into the cache.
            QPainter painter(&image);
            painter.translate(-aligned.topLeft());
            ui::paintShadow(painter, shape, spec, QRectF(aligned));
        }
        found = cache.insert(key, CachedShadow{std::move(image), QPointF(aligned.topLeft())});
    }
    return *found;
}

// Pixels per point for pictures drawn on this painter's device.
qreal pictureScale(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    // Rounding up turns a ratio of 1.25 into 2, so a picture is shrunk rather than enlarged when
    // drawn.
    return device ? std::max<qreal>(1, std::ceil(device->devicePixelRatioF())) : 1;
}

// A shape's shadow, drawn upright where the painter's transform puts it. The banner and the
// aeroplane sway a few degrees around a resting angle; the cached picture is tilted by that
// angle and sized by the transform's scale (in steps of 5 %), and a soft blur shows no
// difference for the rest. Pictures drawn untransformed are far cheaper than rotated or
// scaled ones, and shadows are the largest pictures of a frame.
void drawShadow(QPainter& painter, const QString& key, const QPainterPath& shape, const ui::ShadowSpec& spec,
                double restingAngle)
{
    const QTransform world = painter.worldTransform();
    // The root of the determinant is a mean of the two axis scales: 1 across and 0.978 down give
    // about 0.989, which rounds to 1. The floor of 0.05 keeps the shape from shrinking to nothing.
    const double scale = std::max(0.05, std::round(std::sqrt(std::abs(world.determinant())) * 20) / 20);
    const QPointF centre = shape.boundingRect().center();
    // QTransform calls act on a point in reverse order, so the shape is scaled and tilted about
    // its own centre, which stays in place. That is why moving the picture by the centre's travel
    // is enough to position it below.
    QTransform tilt;
    tilt.translate(centre.x(), centre.y());
    tilt.rotate(restingAngle);
    tilt.scale(scale, scale);
    tilt.translate(-centre.x(), -centre.y());
    // The scale is part of the key but the resting angle is not, so a key must always come with
    // the same angle. Radius and offset are scaled here because the picture is drawn without the
    // painter's transform.
    const CachedShadow& shadow = cachedShadow(QStringLiteral("%1@%2").arg(key).arg(scale), tilt.map(shape),
                                              {spec.color, spec.radius * scale, spec.offset * scale});
    const QPointF at = world.map(centre) - centre + shadow.origin;
    painter.save();
    // Only the transform is reset. The opacity stays, so the shadow fades along with the shape
    // drawn over it.
    painter.resetTransform();
    painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), shadow.image);
    painter.restore();
}

// The aeroplane's silhouette for its shadow and the group's outline: the outline blocks of
// the block drawing, in its frame centred on the origin.
const QPainterPath& planeSilhouette()
{
    static const QPainterPath silhouette = [] {
        const QRectF frame = centredRect(QPointF(), kPlaneSize);
        // The blocks lie on a 92 × 54 grid. The height decides the unit here, 145 / 54 ≈ 2.69
        // against 310 / 92 ≈ 3.37, so the drawing is about 247 wide and centred in the frame.
        const double u = std::min(frame.width() / 92, frame.height() / 54);
        const QPointF origin(frame.center().x() - 46 * u, frame.center().y() - 27 * u);
        QPainterPath path;
        // The blocks overlap: their union, not their even-odd parity.
        path.setFillRule(Qt::WindingFill);
        for (const QRectF& block : {QRectF(18, 24, 48, 16), QRectF(65, 27, 10, 10), QRectF(8, 18, 13, 17),
                                    QRectF(4, 10, 9, 12), QRectF(36, 15, 26, 9), QRectF(35, 39, 28, 9),
                                    QRectF(50, 12, 15, 13), QRectF(40, 4, 18, 13), QRectF(74, 15, 12, 30)}) {
            path.addRect(QRectF(origin.x() + block.x() * u, origin.y() + block.y() * u, block.width() * u,
                                block.height() * u));
        }
        return path.simplified();
    }();
    return silhouette;
}

const QPainterPath& bannerSilhouette()
{
    static const QPainterPath silhouette = wavyRibbonPath(QRectF(QPointF(), kBannerSize));
    return silhouette;
}

// Where the banner's frame (its top-left corner at the origin) lies in the group.
QTransform bannerTransform(const FlightReminderAircraftGroup::Sway& s, bool standard)
{
    // Unfurling widens the banner from 94 % to full width. On the standard flag the height swings
    // between 0.942 and 0.978 with the wave; on the others it follows the width, so icons keep
    // their proportions.
    const double scaleX = 0.94 + 0.06 * s.unfurl;
    const double scaleY = standard ? 0.96 + 0.018 * s.waveB : scaleX;
    QTransform transform;
    // Set first, the scale acts last and also stretches the distance from the group's centre: the
    // offset of -260 starts out at about -244.
    transform.scale(scaleX, scaleY);
    transform.translate(-260, 4 * s.waveB - 38);
    transform.rotate(1.4 * s.waveB + kBannerRestingAngle);
    // Puts the frame's centre at the origin first, so that the turn above pivots on it.
    transform.translate(-kBannerSize.width() / 2, -kBannerSize.height() / 2);
    return transform;
}

PixelPlaneMark flightPlane()
{
    return PixelPlaneMark(rgb(0.18, 0.42, 1.0), true, PixelPlaneMarkVariant::Flight);
}

// Where the aeroplane's frame (centred on the origin) lies in the group.
QTransform planeTransform(const FlightReminderAircraftGroup::Sway& s)
{
    QTransform transform;
    transform.translate(206, 5 * s.waveA - 48);
    transform.rotate(2.2 * s.waveA);
    return transform;
}

void paintBadge(QPainter& painter, const QRectF& frame, AgentFlagOutcomeBadge badge)
{
    const QColor fill =
        badge == AgentFlagOutcomeBadge::Success ? rgb(0.13, 0.79, 0.59) : rgb(1.0, 0.52, 0.12);
    QPainterPath circle;
    circle.addEllipse(frame);
    ui::paintShadow(painter, circle, {rgb(0, 0, 0, 0.28), 2, QPointF(0, 1)}, frame.adjusted(-6, -6, 6, 8));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(circle, fill);
    painter.setPen(QPen(rgb(0, 0, 0, 0.68), 1.25));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(frame);
    painter.restore();
    ui::paintSymbol(painter, frame,
                    badge == AgentFlagOutcomeBadge::Success ? QStringLiteral("checkmark")
                                                            : QStringLiteral("exclamationmark"),
                    8, Qt::white, ui::FontWeight::black);
}

void paintIconStack(QPainter& painter, const QRectF& frame, const QList<AgentProvider>& providers,
                    std::optional<AgentFlagOutcomeBadge> badge, AgentProviderIconResolver* icons)
{
    const AgentFlagIconRow row = AgentFlagIconRow::forProviders(providers.size());
    // Three icons take 3 × 30 - 2 × 10 = 70, which is 6 more than their frame. The row is aligned
    // at the right, so the excess reaches out to the left.
    const double rowWidth = row.count * row.iconSize + std::max(0, row.count - 1) * row.spacing;
    double x = frame.right() - rowWidth;
    const double y = frame.bottom() - row.iconSize;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < row.count; ++i) {
        if (icons) {
            if (const auto image = icons->image(providers.at(i))) {
                const QSizeF fitted =
                    QSizeF(image->size()).scaled(row.iconSize, row.iconSize, Qt::KeepAspectRatio);
                painter.drawImage(centredRect(QPointF(x + row.iconSize / 2, y + row.iconSize / 2), fitted),
                                  *image);
            }
        }
        // x moves on even without an image, so a missing icon leaves its place empty and the
        // others keep theirs.
        x += row.iconSize + row.spacing;
    }
    painter.restore();
    // The badge overhangs the corner by 2 and is painted last, so it lies over the last icon.
    if (badge) {
        paintBadge(painter, QRectF(frame.right() - 16 + 2, frame.bottom() - 16 + 2, 16, 16), *badge);
    }
}

// The title drawn once into an image (with its shadow) and kept while it stays the same:
// text under a transform that changes every frame would otherwise be laid out and filled
// as outlines on every frame.
struct TitleImage {
    QString title;
    QSizeF area;
    QRgb color = 0;
    QRgb shadow = 0;
    QImage image;
};

const QImage& titleImage(const QSizeF& area, const QString& title, const QColor& color, const QColor& shadow)
{
    // Only one title is kept, so two groups painted in turn with different titles would redraw it
    // each time. The returned reference holds this title until a call with other values.
    static TitleImage cached;
    if (!cached.image.isNull() && cached.title == title && cached.area == area &&
        cached.color == color.rgba() && cached.shadow == shadow.rgba()) {
        return cached.image;
    }
    QFont font = ui::systemFont(18, ui::FontWeight::heavy, ui::FontDesign::rounded);
    const double natural = QFontMetricsF(font).horizontalAdvance(title);
    if (natural > area.width() && natural > 0) {
        // In the standard flag's area, 302 wide, a title with a natural width of 400 gets the
        // factor 0.755 and a size of about 13.6. Beyond a width of about 487 the factor stops at
        // 0.62 and the text is cut with an ellipsis.
        const double factor = std::max(0.62, area.width() / natural);
        font = ui::systemFont(18 * factor, ui::FontWeight::heavy, ui::FontDesign::rounded);
    }
    const QString shown = QFontMetricsF(font).elidedText(title, Qt::ElideRight, area.width());
    // Twice the resolution leaves detail to spare for the turning and scaling that follow.
    constexpr qreal kScale = 2;
    QImage image((area * kScale).toSize() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        const QRectF local(0, 0, area.width(), area.height());
        painter.setPen(shadow);
        painter.drawText(local.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, shown);
        painter.setPen(color);
        painter.drawText(local, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    cached = TitleImage{title, area, color.rgba(), shadow.rgba(), std::move(image)};
    return cached.image;
}

void paintTitle(QPainter& painter, const QRectF& area, const QString& title, const QColor& color,
                const QColor& shadow, double angle)
{
    const QImage& image = titleImage(area.size(), title, color, shadow);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.translate(area.center());
    painter.rotate(angle);
    // The offset is half the area, not half the image, because the image's few extra pixels lie on
    // the right and bottom only.
    painter.drawImage(QPointF(-area.width() / 2, -area.height() / 2), image);
    painter.restore();
}

// The banner's cloth, icons and title at one wave value, in a W × H frame whose top-left
// corner is the painter's origin.
void paintBannerCloth(QPainter& painter, const FlightReminderAircraftGroup& group,
                      const FlightReminderAircraftGroup::Colors& colors, AgentProviderIconResolver* icons,
                      double wave)
{
    const double W = kBannerSize.width();
    const double H = kBannerSize.height();
    const bool standard = group.flagTheme == FlightReminderFlagTheme::Standard;
    const double k = standard ? 0.54 : 0.68;

    painter.setRenderHint(QPainter::Antialiasing, true);
    // The full-size dark ribbon keeps its place while the smaller cloth shifts inside it, so it
    // shows as a rim of changing width.
    painter.fillPath(bannerSilhouette(), rgb(0, 0, 0, 0.96));
    painter.fillPath(wavyRibbonPath(centredRect(QPointF(W / 2 + 3 * wave, H / 2 + 2 * wave - 0.04 * H),
                                                QSizeF(0.9 * W, k * H))),
                     colors.banner);
    if (!standard) {
        const bool several = group.agentProviders.size() >= 2;
        const QSizeF frame = AgentFlagIconRow::forProviders(group.agentProviders.size()).frame;
        const QPointF centre = several ? QPointF(0.18 * W + 2 * wave, 0.46 * H + wave)
                                       : QPointF(0.15 * W + 2 * wave, 0.46 * H + wave);
        paintIconStack(painter, centredRect(centre, frame), group.agentProviders, group.agentOutcomeBadge,
                       icons);
    }
    // The highlight moves against the cloth: at wave 1 the cloth goes 3 right and 2 down, the
    // highlight 2 left and 1.5 up.
    painter.fillPath(wavyRibbonPath(centredRect(QPointF(W / 2 - 2 * wave, H / 2 - 0.1 * H - 1.5 * wave),
                                                QSizeF(0.82 * W, 0.2 * H))),
                     rgb(1, 1, 1, 0.16));
    const double leading = standard ? 36 : 78;
    const double trailing = standard ? 36 : 30;
    paintTitle(painter, QRectF(leading, 0, W - leading - trailing, H), group.title, colors.title,
               colors.titleShadow, 0.9 * wave - 2);
}

// The ribbon banner in a W × H frame whose top-left corner is the painter's origin.
void paintBanner(QPainter& painter, const FlightReminderAircraftGroup& group,
                 const FlightReminderAircraftGroup::Colors& colors, AgentProviderIconResolver* icons)
{
    // The shadow is drawn apart from the kept pictures, whose margin of 4 could not hold its blur.
    // The angle adds the group's tilt to the banner's: -2.6 - 0.8 = -3.4 degrees.
    if (group.drawsShadows) {
        drawShadow(painter, QStringLiteral("banner"), bannerSilhouette(),
                   {rgb(0, 0, 0, 0.24), 14, QPointF(0, 8)},
                   kBannerRestingAngle + FlightReminderAircraftGroup::kRestingAngle);
    }
    const double wave = std::sin(9 * kPi * group.progress);
    if (!group.bannerPictures) {
        paintBannerCloth(painter, group, colors, icons, wave);
        return;
    }
    const QImage& picture = group.bannerPictures->picture(
        wave, pictureScale(painter), [&](QPainter& pictured, double steppedWave) {
            // This must use the stepped value, not wave: the picture will serve every wave that
            // rounds to the same step.
            paintBannerCloth(pictured, group, colors, icons, steppedWave);
        });
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QPointF(-FlightBannerPictures::kMargin, -FlightBannerPictures::kMargin), picture);
    painter.restore();
}

// The tow line's dashes in its frame: 5 × 3 each, 12 apart from the top-left corner.
QList<QRectF> towLineDashes(const QRectF& frame)
{
    QList<QRectF> dashes;
    // A width of 126 gives 10 dashes, the last one ending at 113.
    const int count = pixelTowLineDashCount(frame.width());
    for (int i = 0; i < count; ++i) {
        dashes.append(QRectF(frame.left() + i * 12, frame.top(), 5, 3));
    }
    return dashes;
}

void paintTowLine(QPainter& painter, const QRectF& frame)
{
    for (const QRectF& dash : towLineDashes(frame)) {
        painter.fillRect(dash, rgb(0, 0, 0, 0.34));
    }
}

// Where the tow line lies in the group at a moment of the sway.
QRectF towLineFrame(const FlightReminderAircraftGroup::Sway& s)
{
    return centredRect(QPointF(-46, 2 * s.waveB - 32), kTowLineSize);
}

} // namespace

FlightReminderAircraftGroup::Sway FlightReminderAircraftGroup::sway(double progress)
{
    // At progress 0.0825 h is 0.25 and the unfurl 0.0625 × 2.5 ≈ 0.156. The curve is flat at both
    // ends, so the banner appears and settles without a jerk, and the clamp holds it at 0 or 1
    // outside that span.
    const double h = std::clamp((progress - 0.05) / 0.13, 0.0, 1.0);
    return {h * h * (3 - 2 * h), std::sin(10 * kPi * progress), std::sin(12 * kPi * progress)};
}

// The style sets the banner and accent first and the theme then replaces some colours, so the two
// switches cannot change places. No theme touches the accent, so the aeroplane's shadow keeps the
// style's colour even under a dark themed banner.
FlightReminderAircraftGroup::Colors FlightReminderAircraftGroup::colors(FlightReminderBannerStyle style,
                                                                        FlightReminderFlagTheme theme)
{
    Colors colors;
    switch (style) {
    case FlightReminderBannerStyle::Normal:
        colors.banner = rgb(0.1, 0.78, 0.93);
        colors.accent = rgb(0.18, 0.42, 1.0);
        break;
    case FlightReminderBannerStyle::Deadline:
        colors.banner = colors.accent = rgb(1.0, 0.18, 0.22);
        break;
    case FlightReminderBannerStyle::AgentSuccess:
        colors.banner = rgb(0.13, 0.79, 0.59);
        colors.accent = rgb(0.1, 0.58, 0.36);
        break;
    case FlightReminderBannerStyle::AgentWarning:
        colors.banner = rgb(1.0, 0.52, 0.12);
        colors.accent = rgb(0.9, 0.3, 0.08);
        break;
    }
    colors.title = rgb(0.98, 0.98, 0.97);
    colors.titleShadow = rgb(0, 0, 0, 0.3);
    switch (theme) {
    case FlightReminderFlagTheme::Standard:
        colors.title = Qt::white;
        colors.titleShadow = rgb(0, 0, 0, 0.18);
        break;
    case FlightReminderFlagTheme::ClaudeCode:
        colors.banner = rgb(0.85, 0.47, 0.34);
        colors.title = rgb(0.14, 0.08, 0.06);
        colors.titleShadow = rgb(1, 1, 1, 0.2);
        break;
    case FlightReminderFlagTheme::Codex:
        colors.banner = rgb(0.1, 0.11, 0.13);
        break;
    case FlightReminderFlagTheme::Cursor:
        colors.banner = rgb(0.08, 0.08, 0.07);
        break;
    case FlightReminderFlagTheme::MixedAgents:
        colors.banner = rgb(0.1, 0.3, 0.82);
        break;
    }
    return colors;
}

void FlightReminderAircraftGroup::paint(QPainter& painter, double clockSeconds,
                                        AgentProviderIconResolver* icons) const
{
    const Sway s = sway(progress);
    const Colors c = colors(bannerStyle, flagTheme);
    const bool standard = flagTheme == FlightReminderFlagTheme::Standard;
    // setOpacity replaces the current value, so the caller's own fade has to be multiplied in.
    const double baseOpacity = painter.opacity();

    if (s.unfurl > 0) {
        painter.save();
        painter.setOpacity(baseOpacity * s.unfurl);
        painter.setTransform(bannerTransform(s, standard), true);
        paintBanner(painter, *this, c, icons);
        painter.restore();

        // The tow line is placed in the group's coordinates, so the banner's transform must be
        // undone first. Its left end overlaps the banner and is drawn on top.
        painter.save();
        painter.setOpacity(baseOpacity * s.unfurl);
        paintTowLine(painter, towLineFrame(s));
        painter.restore();
    }

    painter.save();
    painter.setTransform(planeTransform(s), true);
    if (drawsShadows) {
        QColor shadowColor = c.accent;
        shadowColor.setAlphaF(0.28f);
        // The colour varies with the style and the shadow cache does not compare colours, so it
        // has to be in the key. The banner's shadow has one fixed colour and needs no such part.
        drawShadow(painter, QStringLiteral("plane-%1").arg(shadowColor.rgba()), planeSilhouette(),
                   {shadowColor, 18, QPointF(0, 8)}, FlightReminderAircraftGroup::kRestingAngle);
    }
    flightPlane().paint(painter, centredRect(QPointF(), kPlaneSize), clockSeconds);
    painter.restore();
}

QPainterPath FlightReminderAircraftGroup::solidOutline(double opacity, double clockSeconds) const
{
    const Sway s = sway(progress);
    QPainterPath outline;
    // Overlapping parts, such as the tow line's start on the banner, must stay filled rather than
    // cancel each other out.
    outline.setFillRule(Qt::WindingFill);
    // At opacity 1 the banner joins the outline at a progress of about 0.115; at opacity 0.6 it
    // waits until the unfurl reaches about 0.83. Below an opacity of 0.5 the whole path stays
    // empty.
    if (opacity * s.unfurl >= 0.5) {
        outline.addPath(
            bannerTransform(s, flagTheme == FlightReminderFlagTheme::Standard).map(bannerSilhouette()));
        // Half a pixel more on each side, so that every pixel a dash covers stays inside the
        // window's shape however the sway places it between pixels.
        for (const QRectF& dash : towLineDashes(towLineFrame(s))) {
            outline.addRect(dash.adjusted(-0.5, -0.5, 0.5, 0.5));
        }
    }
    if (opacity >= 0.5) {
        outline.addPath(
            planeTransform(s).map(flightPlane().outline(centredRect(QPointF(), kPlaneSize), clockSeconds)));
    }
    return outline;
}

double FlightBannerPictures::steppedWave(double wave)
{
    // Steps lie 1/16 apart: 0.3 × 16 = 4.8 rounds to 5 and gives 0.3125.
    return std::round(std::clamp(wave, -1.0, 1.0) * kWaveSteps / 2) / (kWaveSteps / 2);
}

// One store must serve one look: a new step or scale is noticed, but not a changed title, theme or
// icon list. The returned reference should not be kept past the next call, which may clear or move
// the pictures.
const QImage& FlightBannerPictures::picture(double wave, qreal scale,
                                            const std::function<void(QPainter&, double)>& paint)
{
    if (scale != scale_) {
        pictures_.clear();
        scale_ = scale;
    }
    // A whole number from -16 to 16 serves as the key, which avoids comparing doubles and limits
    // the store to 33 pictures.
    const int step = static_cast<int>(std::lround(steppedWave(wave) * kWaveSteps / 2));
    auto found = pictures_.find(step);
    if (found == pictures_.end()) {
        const QSizeF area = kBannerSize + QSizeF(2 * kMargin, 2 * kMargin);
        QImage image((area * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.translate(kMargin, kMargin);
            paint(painter, static_cast<double>(step) / (kWaveSteps / 2));
        }
        found = pictures_.insert(step, std::move(image));
    }
    return *found;
}

QPainterPath wavyRibbonPath(const QRectF& rect)
{
    const double x0 = rect.left();
    const double y0 = rect.top();
    const double w = rect.width();
    const double h = rect.height();
    QPainterPath path;
    // The outline runs from the middle of the left side along the top, down the right end and back
    // along the bottom. The insets of 10 and 2 are fixed and do not shrink with the rectangle.
    path.moveTo(x0 + 10, rect.center().y());
    path.quadTo(QPointF(x0 + 0.28 * w, y0), QPointF(rect.center().x(), y0 + 0.24 * h));
    path.quadTo(QPointF(x0 + 0.73 * w, y0 + 0.36 * h), QPointF(rect.right() - 10, y0 + 0.3 * h));
    path.lineTo(rect.right() - 2, rect.bottom() - 0.2 * h);
    // The 5 is fixed as well: the middle of the lower edge sits 11.4 above the bottom at a height
    // of 82, but about 1.7 below it at the highlight's 16.4.
    path.quadTo(QPointF(x0 + 0.72 * w, rect.bottom()),
                QPointF(rect.center().x(), rect.bottom() - 0.2 * h + 5));
    path.quadTo(QPointF(x0 + 0.28 * w, rect.bottom() - 0.38 * h), QPointF(x0 + 10, rect.bottom() - 0.28 * h));
    path.closeSubpath();
    return path;
}

int pixelTowLineDashCount(double width)
{
    const int n = static_cast<int>(width / 12);
    // Six dashes span 65, so they overrun a narrower line: a width of 60 gives 5, which is raised
    // to 6.
    return n >= 7 ? n : 6;
}

AgentFlagIconRow AgentFlagIconRow::forProviders(qsizetype providers)
{
    AgentFlagIconRow row;
    row.count = static_cast<int>(std::min<qsizetype>(providers, 3));
    const bool several = providers >= 2;
    row.iconSize = several ? 30 : 40;
    // The negative spacing makes each icon cover 10 of the one before it, so two icons take 50 of
    // the 64 wide frame.
    row.spacing = several ? -10 : 0;
    row.frame = several ? QSizeF(64, 42) : QSizeF(42, 42);
    return row;
}

} // namespace vellomark
