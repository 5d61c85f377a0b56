#pragma once

#include <QColor>

namespace vellomark::StatusIslandStyle {

// The island's fixed colours (sRGB).
QColor planeBlue();
QColor alertRed();
QColor overdueRed();
QColor captureBlue();
QColor mediumAmber();
QColor lowGreen();
QColor surfaceBlack();

} // namespace vellomark::StatusIslandStyle
