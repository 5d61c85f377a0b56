/*
 * Supplies the fixed measurements and the state-dependent colours of the review sheet's two footer
 * buttons. The ghost look is built here in full, while the primary look starts from the
 * confirmation sheet's and replaces only its opacity.
 */
#include "Capture/OCRReviewFooterButtonStyles.h"

#include "Confirmation/ConfirmationFooterButtonStyles.h"
#include "UI/Colors.h"
#include "UI/VellomarkModalTheme.h"
#include "UI/VellomarkTheme.h"

namespace vellomark {

VellomarkModalButtonMetrics OCRReviewFooterGhostButtonStyle::metrics()
{
    return {14, ui::FontWeight::bold, 0, 44, 12, 0, 0};
}

VellomarkModalButtonLook OCRReviewFooterGhostButtonStyle::look(const VellomarkModalButtonState& state)
{
    VellomarkModalButtonLook look;
    look.labelColor = ui::withOpacity(VellomarkTheme::secondaryText(), state.enabled ? 1.0 : 0.42);
    look.fill = ui::whiteAt(state.enabled ? 0.86 : 0.58);
    look.outline = VellomarkModalTheme::controlStroke();
    look.shadowColor = Qt::transparent;
    // A disabled button is dimmed through its ink and fill above, so the whole-button opacity
    // stays at 1.0 then, even if the state still says pressed.
    look.opacity = state.enabled && state.pressed ? 0.72 : 1.0;
    return look;
}

VellomarkModalButtonMetrics OCRReviewFooterPrimaryButtonStyle::metrics()
{
    return {16, ui::FontWeight::bold, 0, 50, 16, 0, 0};
}

VellomarkModalButtonLook OCRReviewFooterPrimaryButtonStyle::look(const VellomarkModalButtonState& state)
{
    // The confirmation sheet's main button, pressed a little lighter.
    VellomarkModalButtonLook look = ConfirmationFooterPrimaryButtonStyle::look(state);
    look.opacity = state.enabled && state.pressed ? 0.72 : 1.0;
    return look;
}

} // namespace vellomark
