#pragma once

#include "UI/VellomarkModalButtonStyles.h"

namespace vellomark {

// The review sheet's two footer button styles. Neither reacts to hover.

// Cancel and local review: 14-point bold grey on a white rounded card, 44 points tall.
struct OCRReviewFooterGhostButtonStyle {
    static VellomarkModalButtonMetrics metrics();
    static VellomarkModalButtonLook look(const VellomarkModalButtonState& state);
    static VellomarkModalButtonStyle style() { return {metrics(), &look}; }
};

// Extraction: 16-point bold white on the accent, 50 points tall, with an accent shadow
// while enabled.
struct OCRReviewFooterPrimaryButtonStyle {
    static VellomarkModalButtonMetrics metrics();
    static VellomarkModalButtonLook look(const VellomarkModalButtonState& state);
    static VellomarkModalButtonStyle style() { return {metrics(), &look}; }
};

} // namespace vellomark
