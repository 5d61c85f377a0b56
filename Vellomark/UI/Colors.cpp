/*
 * Builds QColor values from double components, narrowing them to the floats Qt takes; opacities
 * are clamped to 0 to 1, while the components given to srgb() pass unclamped.
 */
#include "UI/Colors.h"

#include <algorithm>

namespace vellomark::ui {

QColor srgb(double red, double green, double blue)
{
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                            1.0f);
}

QColor whiteAt(double opacity)
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

QColor blackAt(double opacity)
{
    return QColor::fromRgbF(0.0f, 0.0f, 0.0f, static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

QColor withOpacity(const QColor& color, double opacity)
{
    QColor result = color;
    // Scales the alpha already there: a colour at 0.5 with opacity 0.5 ends at 0.25.
    result.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return result;
}

const QColor& systemOrange()
{
    static const QColor color = srgb(1.0, 0.584, 0.0);
    return color;
}

} // namespace vellomark::ui
