#pragma once

#include <QColor>

namespace vellomark {

// The colours of the modal kit: surfaces, bands, the floating outline and shadows, controls.
// Made once, on first use; independent of the desktop's appearance.
struct VellomarkModalTheme {
    static const QColor& surface();
    static const QColor& contentBackground();
    static const QColor& footerBackground();
    static const QColor& floatingHairline();
    static const QColor& floatingAmbientShadow();
    static const QColor& floatingKeyShadow();
    static const QColor& controlBackground();
    static const QColor& controlStroke();
    static const QColor& elevatedStroke();
};

} // namespace vellomark
