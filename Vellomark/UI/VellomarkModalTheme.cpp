/*
 * Supplies the fixed colours of the modal views, each from a function-local static that is built
 * on the first call and then handed out by reference. Callers may keep the reference, and no
 * start-up order between source files matters.
 */
#include "UI/VellomarkModalTheme.h"

#include "UI/Colors.h"

namespace vellomark {

using ui::blackAt;
using ui::srgb;

const QColor& VellomarkModalTheme::surface()
{
    static const QColor color(Qt::white);
    return color;
}

const QColor& VellomarkModalTheme::contentBackground()
{
    static const QColor color = srgb(0.987, 0.99, 0.996);
    return color;
}

const QColor& VellomarkModalTheme::footerBackground()
{
    static const QColor color = srgb(0.99, 0.992, 0.997);
    return color;
}

const QColor& VellomarkModalTheme::floatingHairline()
{
    static const QColor color = srgb(0.56, 0.6, 0.68);
    return color;
}

const QColor& VellomarkModalTheme::floatingAmbientShadow()
{
    static const QColor color = srgb(0.25, 0.29, 0.36);
    return color;
}

const QColor& VellomarkModalTheme::floatingKeyShadow()
{
    static const QColor color = srgb(0.1, 0.12, 0.16);
    return color;
}

const QColor& VellomarkModalTheme::controlBackground()
{
    static const QColor color = srgb(0.955, 0.965, 0.982);
    return color;
}

// Outlines both the white text editor card and the tinted source excerpt card, so a change here
// shows on both.
const QColor& VellomarkModalTheme::controlStroke()
{
    static const QColor color = blackAt(0.06);
    return color;
}

const QColor& VellomarkModalTheme::elevatedStroke()
{
    static const QColor color = blackAt(0.07);
    return color;
}

} // namespace vellomark
