#pragma once

#include "Core/AgentRun.h"
#include "FlightReminders/Core/FlightReminderTypes.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace vellomark {

class AgentProviderIconResolver;

// The badge an agent flag carries for how the agents' turns ended.
enum class AgentFlagOutcomeBadge { Success, Warning };

// One flight's banner drawn once per step of its wave and kept for the flight. Apart from
// where it is placed, the banner's look (cloth, icons, title) depends only on the wave, so
// a frame draws one picture instead of filling its curves and drawing its title again.
class FlightBannerPictures {
public:
    // Steps across the wave's range -1…1, fine enough that no step shows.
    static constexpr int kWaveSteps = 32;
    // Room around the banner's frame in each picture.
    static constexpr double kMargin = 4;

    // The wave value of the step nearest `wave`.
    static double steppedWave(double wave);
    // The picture for the step nearest `wave` at `scale` pixels per point, its top-left
    // corner kMargin above and left of the banner's frame. The first time a step is needed,
    // `paint` draws the banner for the stepped wave into it.
    const QImage& picture(double wave, qreal scale, const std::function<void(QPainter&, double)>& paint);

private:
    QHash<int, QImage> pictures_;
    qreal scale_ = 0;
};

// What the flight moves across the screen: the pixel aeroplane on the right, a dotted tow
// line and, on the left, a waving ribbon banner with the title (and, on agent flags, the
// agents' icons and an outcome badge). Everything sways and bobs with the flight's
// progress; the banner and tow line unfurl between progress 0.05 and 0.18. Stateless: drawn
// afresh from the progress on every frame.
struct FlightReminderAircraftGroup {
    // The group's frame, centred on the point it is drawn at.
    static constexpr double kWidth = 920;
    static constexpr double kHeight = 220;
    // The group's tilt on the screen while the pointer is not over it, in degrees.
    static constexpr double kRestingAngle = -0.8;

    QString title;
    double progress = 0;
    FlightReminderBannerStyle bannerStyle = FlightReminderBannerStyle::Normal;
    FlightReminderFlagTheme flagTheme = FlightReminderFlagTheme::Standard;
    QList<AgentProvider> agentProviders;
    std::optional<AgentFlagOutcomeBadge> agentOutcomeBadge;
    // Keeps the banner's pictures from frame to frame; none draws the banner afresh.
    FlightBannerPictures* bannerPictures = nullptr;
    // Soft shadows under the banner and the aeroplane. A window that cannot blend with the
    // desktop (no compositing manager) goes without: a shadow would show as a dark blot.
    bool drawsShadows = true;

    // The sway values at a progress: u, the unfurl (0 up to progress 0.05, 1 from 0.18, a
    // smooth step between), and the two waves sA = sin(10πp), sB = sin(12πp).
    struct Sway {
        double unfurl = 0;
        double waveA = 0;
        double waveB = 0;
    };
    static Sway sway(double progress);

    struct Colors {
        QColor banner;
        QColor accent;
        QColor title;
        QColor titleShadow;
    };
    static Colors colors(FlightReminderBannerStyle style, FlightReminderFlagTheme theme);

    // Draws the group centred at the painter's origin. `clockSeconds` turns the propeller;
    // `icons` gives the agents' icons (none: no icons).
    void paint(QPainter& painter, double clockSeconds, AgentProviderIconResolver* icons) const;
    // Where `paint` draws solid shapes when the group is drawn at `opacity` at a clock time,
    // in the same coordinates: the banner's ribbon and the tow line's dashes while they show
    // at least half opaque, and the aeroplane's outline while the group does. Shadows and
    // the fades' faint edges are left out.
    QPainterPath solidOutline(double opacity, double clockSeconds) const;
};

// The banner's outline for a rectangle: a closed path of quadratic curves.
QPainterPath wavyRibbonPath(const QRectF& rect);
// The dashes a tow line of this width draws: w / 12, but at least 7; otherwise 6.
int pixelTowLineDashCount(double width);
// The frame (64 × 42 for two or more providers, else 42 × 42) and the icon size and spacing
// of an agent flag's icon row; at most three icons are shown.
struct AgentFlagIconRow {
    int count = 0;
    double iconSize = 0;
    double spacing = 0;
    QSizeF frame;
    static AgentFlagIconRow forProviders(qsizetype providers);
};

} // namespace vellomark
