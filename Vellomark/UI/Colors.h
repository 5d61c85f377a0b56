#pragma once

#include <QColor>

namespace vellomark::ui {

// An opaque colour from sRGB components between 0 and 1.
QColor srgb(double red, double green, double blue);
// White or black at an opacity.
QColor whiteAt(double opacity);
QColor blackAt(double opacity);
// The system's orange (warnings, items that need a look).
const QColor& systemOrange();
// `color` with its opacity multiplied by `opacity` (the views' "colour at opacity").
QColor withOpacity(const QColor& color, double opacity);

} // namespace vellomark::ui
