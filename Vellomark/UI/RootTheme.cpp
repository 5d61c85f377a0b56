/*
 * Gives each colour role one QColor held in a function-local static. Initialising at the first
 * call means that static objects in other files can ask for a colour without depending on
 * initialisation order, and the returned reference stays valid until static destruction.
 */
#include "UI/RootTheme.h"

#include "UI/Colors.h"

namespace vellomark {

using ui::blackAt;
using ui::srgb;
using ui::whiteAt;

const QColor& RootTheme::appBackground()
{
    static const QColor color = srgb(0.97, 0.98, 0.98);
    return color;
}

const QColor& RootTheme::sidebarBackground()
{
    // Each component is 0.005 below that of appBackground, so the two need changing together to
    // keep their slight contrast.
    static const QColor color = srgb(0.965, 0.975, 0.975);
    return color;
}

const QColor& RootTheme::hoverFill()
{
    static const QColor color = blackAt(0.045);
    return color;
}

const QColor& RootTheme::divider()
{
    static const QColor color = blackAt(0.08);
    return color;
}

const QColor& RootTheme::panel()
{
    static const QColor color = whiteAt(0.92);
    return color;
}

const QColor& RootTheme::panelStroke()
{
    static const QColor color = blackAt(0.11);
    return color;
}

const QColor& RootTheme::softStroke()
{
    // The blackAt values step up from hoverFill at 0.045 through this 0.065 and divider at 0.08 to
    // panelStroke at 0.11.
    static const QColor color = blackAt(0.065);
    return color;
}

const QColor& RootTheme::primaryText()
{
    static const QColor color = srgb(0.13, 0.14, 0.16);
    return color;
}

const QColor& RootTheme::secondaryText()
{
    static const QColor color = srgb(0.48, 0.51, 0.56);
    return color;
}

const QColor& RootTheme::accent()
{
    static const QColor color = srgb(0.18, 0.42, 1.0);
    return color;
}

const QColor& RootTheme::warning()
{
    static const QColor color = srgb(0.84, 0.35, 0.04);
    return color;
}

const QColor& RootTheme::success()
{
    static const QColor color = srgb(0.12, 0.62, 0.34);
    return color;
}

const QColor& RootTheme::destructive()
{
    static const QColor color = srgb(0.95, 0.2, 0.2);
    return color;
}

} // namespace vellomark
