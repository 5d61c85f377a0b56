#pragma once

#include "UI/VellomarkModalButtonStyles.h"

namespace vellomark {

// The two button styles of the confirmation sheet's footer. Both draw their label on one
// line at a fixed width and have no hover look.

// The secondary footer buttons: 14-point bold on a white rounded card, 44 points tall.
struct ConfirmationFooterGhostButtonStyle {
    static VellomarkModalButtonMetrics metrics();
    static VellomarkModalButtonLook look(const VellomarkModalButtonState& state);
    static VellomarkModalButtonStyle style() { return {metrics(), &look}; }
};

// The main footer button: 16-point bold white on the accent, 50 points tall, with a soft
// accent shadow while enabled.
struct ConfirmationFooterPrimaryButtonStyle {
    static VellomarkModalButtonMetrics metrics();
    static VellomarkModalButtonLook look(const VellomarkModalButtonState& state);
    static VellomarkModalButtonStyle style() { return {metrics(), &look}; }
};

// A footer button in one of the two styles, `width` points wide, with an optional symbol
// before its text.
VellomarkModalButton* makeConfirmationFooterButton(const VellomarkModalButtonStyle& style, int width,
                                                   ui::TextProvider text, const QString& symbol,
                                                   ui::LanguageSource& language, QWidget* parent = nullptr);

} // namespace vellomark
