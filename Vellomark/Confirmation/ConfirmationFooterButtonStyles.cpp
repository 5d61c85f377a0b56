/*
 * Maps a button's enabled and pressed flags to colours, shadow and opacity for the two footer
 * styles, and builds buttons from them. The look functions keep no state: a style carries a
 * pointer to one of them, and each call fills a new look from the flags and the theme. Disabled is
 * tested before pressed, so a disabled button never gets the pressed look.
 */
#include "Confirmation/ConfirmationFooterButtonStyles.h"

#include "UI/Colors.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

namespace vellomark {

using ui::whiteAt;
using ui::withOpacity;

VellomarkModalButtonMetrics ConfirmationFooterGhostButtonStyle::metrics()
{
    return {14, ui::FontWeight::bold, 0, 44, 12, 0, 0};
}

VellomarkModalButtonLook ConfirmationFooterGhostButtonStyle::look(const VellomarkModalButtonState& state)
{
    VellomarkModalButtonLook look;
    if (!state.enabled) {
        look.labelColor = withOpacity(VellomarkTheme::secondaryText(), 0.44);
        look.fill = whiteAt(0.58);
    } else if (state.pressed) {
        look.labelColor = VellomarkTheme::accent();
        look.fill = withOpacity(VellomarkTheme::accent(), 0.08);
    } else {
        look.labelColor = withOpacity(VellomarkTheme::primaryText(), 0.78);
        look.fill = whiteAt(0.92);
    }
    look.outline = VellomarkModalTheme::controlStroke();
    look.shadowColor = Qt::transparent;
    // Both flags are needed here to match the branches above; a button that is disabled while held
    // down stays at 1.0.
    look.opacity = state.enabled && state.pressed ? 0.76 : 1.0;
    look.scale = 1;
    return look;
}

VellomarkModalButtonMetrics ConfirmationFooterPrimaryButtonStyle::metrics()
{
    return {16, ui::FontWeight::bold, 0, 50, 14, 0, 0};
}

VellomarkModalButtonLook ConfirmationFooterPrimaryButtonStyle::look(const VellomarkModalButtonState& state)
{
    VellomarkModalButtonLook look;
    look.labelColor = Qt::white;
    double fill = 1.0;
    if (!state.enabled) {
        fill = 0.42;
    } else if (state.pressed) {
        fill = 0.86;
    }
    look.fill = withOpacity(VellomarkTheme::accent(), fill);
    look.outline = Qt::transparent;
    // Radius and offset are set in every state, so the disabled button loses its shadow through
    // the zero alpha alone.
    look.shadowColor = withOpacity(VellomarkTheme::accent(), state.enabled ? 0.2 : 0.0);
    look.shadowRadius = 13;
    look.shadowY = 8;
    look.opacity = state.enabled && state.pressed ? 0.9 : 1.0;
    look.scale = 1;
    return look;
}

VellomarkModalButton* makeConfirmationFooterButton(const VellomarkModalButtonStyle& style, int width,
                                                   ui::TextProvider text, const QString& symbol,
                                                   ui::LanguageSource& language, QWidget* parent)
{
    auto* button = new VellomarkModalButton(style, QString(), parent);
    button->setLocalizedText(std::move(text), language);
    button->setSymbol(symbol);
    // The height comes from the style, 44 or 50, and the size is fixed, so a longer translation
    // has to fit in `width`.
    button->setFixedSize(width, static_cast<int>(style.metrics.minHeight));
    return button;
}

} // namespace vellomark
