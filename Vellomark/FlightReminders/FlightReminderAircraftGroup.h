#pragma once

#include "Core/AgentRun.h"
#include "FlightReminders/FlightReminderTypes.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace vellomark {

class AgentProviderIconResolver;

// The badge an agent flag carries for how the agents' turns ended.
enum class AgentFlagOutcomeBadge { Success, Warning };

// What the flight moves across the screen: the pixel aeroplane on the right, a dotted tow
// line and, on the left, a waving ribbon banner with the title (and, on agent flags, the
// agents' icons and an outcome badge). Everything sways and bobs with the flight's
// progress; the banner and tow line unfurl between progress 0.05 and 0.18. Stateless: drawn
// afresh from the progress on every frame.
struct FlightReminderAircraftGroup {
    // The group's frame, centred on the point it is drawn at.
    static constexpr double kWidth = 920;
    static constexpr double kHeight = 220;

    QString title;
    double progress = 0;
    FlightReminderBannerStyle bannerStyle = FlightReminderBannerStyle::Normal;
    FlightReminderFlagTheme flagTheme = FlightReminderFlagTheme::Standard;
    QList<AgentProvider> agentProviders;
    std::optional<AgentFlagOutcomeBadge> agentOutcomeBadge;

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
