/*
 * Builds the island's fixed colours from components between 0 and 1; the surface black has an
 * opacity of 0.985, so a trace of what lies beneath shows through.
 */
#include "StatusIsland/StatusIslandStyle.h"

#include "UI/Colors.h"

namespace vellomark::StatusIslandStyle {

QColor planeBlue()
{
    return ui::srgb(0.18, 0.42, 1.0);
}

QColor alertRed()
{
    return ui::srgb(1.0, 0.3, 0.31);
}

QColor overdueRed()
{
    return ui::srgb(1.0, 0.42, 0.44);
}

QColor captureBlue()
{
    return ui::srgb(0.27, 0.5, 1.0);
}

QColor mediumAmber()
{
    return ui::srgb(1.0, 0.68, 0.08);
}

QColor lowGreen()
{
    return ui::srgb(0.22, 0.78, 0.18);
}

QColor surfaceBlack()
{
    return ui::blackAt(0.985);
}

} // namespace vellomark::StatusIslandStyle
