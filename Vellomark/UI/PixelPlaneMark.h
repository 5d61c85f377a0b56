#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace vellomark {

// Which layout row of the aeroplane mark applies.
enum class PixelPlaneMarkVariant { Compact, StatusIsland, Flight };

// Where the aeroplane picture and its propeller go in a container of a given size.
struct PixelPlaneMarkLayout {
    PixelPlaneMarkLayout(QSizeF containerSize, PixelPlaneMarkVariant variant, bool animated);

    QRectF planeImageRect;
    // The clipped frame the picture is placed in (the same rectangle).
    QRectF planeRect;
    // Absent when no propeller is drawn.
    std::optional<QRectF> propellerRect;
    double propellerOpacity = 0;
};

namespace VellomarkVisualAssets {
// Width over height of the aeroplane picture.
inline constexpr double kFlightPlaneAspect = 1155.0 / 646.0;
// The aeroplane picture, loaded once per process from "FlightPlaneDog.png" in the
// application's resources (":/VisualAssets/"); absent when there is none.
const std::optional<QImage>& flightPlaneDog();
} // namespace VellomarkVisualAssets

// The small pixel-art aeroplane of the reminders. Draws the picture with a spinning
// propeller at its nose, or, without the picture, a fallback aeroplane of flat blocks on a
// 92 × 54 grid with its own two-frame propeller. Crisp pixel art: no smoothing anywhere.
class PixelPlaneMark {
public:
    PixelPlaneMark(QColor color, bool animated, PixelPlaneMarkVariant variant)
        : color_(color), animated_(animated), variant_(variant)
    {
    }

    // Fills `frame`. `clockSeconds` is the time that picks the propeller's frame.
    void paint(QPainter& painter, const QRectF& frame, double clockSeconds) const;

    // The fallback drawing alone, as it is drawn without the picture.
    static void paintFallback(QPainter& painter, const QRectF& frame, const QColor& color, bool animated,
                              double clockSeconds);
    // Where `paint` draws solidly in `frame` at a clock time: the picture's frame, or the
    // fallback drawing's outline.
    QPainterPath outline(const QRectF& frame, double clockSeconds) const;
    // Where the fallback drawing in `frame` is solid with its propeller in `propellerFrame`:
    // the union of its blocks, every one of which is at least half opaque.
    static QPainterPath fallbackOutline(const QRectF& frame, int propellerFrame);
    // The frame number of each propeller at a clock time.
    static int spinnerFrame(bool animated, double clockSeconds);
    static int fallbackPropellerFrame(bool animated, double clockSeconds);

private:
    QColor color_;
    bool animated_;
    PixelPlaneMarkVariant variant_;
};

} // namespace vellomark
