/*
 * Supplies the general text, row and signal colours, each built once inside its function and
 * returned as a const reference. A caller that needs a fainter tone derives its own colour from
 * it, and the shared one stays as it is.
 */
#include "UI/VellomarkTheme.h"

#include "UI/Colors.h"

namespace vellomark {

using ui::blackAt;
using ui::srgb;
using ui::whiteAt;

const QColor& VellomarkTheme::appBackground()
{
    static const QColor color = srgb(0.97, 0.98, 0.98);
    return color;
}

const QColor& VellomarkTheme::primaryText()
{
    static const QColor color = srgb(0.13, 0.14, 0.16);
    return color;
}

const QColor& VellomarkTheme::secondaryText()
{
    static const QColor color = srgb(0.48, 0.51, 0.56);
    return color;
}

const QColor& VellomarkTheme::rowBackground()
{
    static const QColor color = whiteAt(0.86);
    return color;
}

const QColor& VellomarkTheme::rowStroke()
{
    static const QColor color = blackAt(0.045);
    return color;
}

// Also used diluted: at 0.25 for selected text in the editor and at 0.1 behind the quote mark.
const QColor& VellomarkTheme::accent()
{
    static const QColor color = srgb(0.18, 0.42, 1.0);
    return color;
}

const QColor& VellomarkTheme::danger()
{
    static const QColor color = srgb(0.96, 0.15, 0.18);
    return color;
}

const QColor& VellomarkTheme::warning()
{
    static const QColor color = srgb(0.84, 0.35, 0.04);
    return color;
}

} // namespace vellomark
