/*
 * Builds the settings window's button styles, each pairing a set of metrics with a function that
 * maps the button's state to colours and opacity. The two borderless styles share their metrics
 * and their look and differ only in label colour. The prominent style takes its metrics from the
 * bordered one, so both have the same measurements.
 */
#include "Settings/SettingsButtonStyles.h"

#include "Settings/SettingsTheme.h"
#include "UI/Colors.h"

namespace vellomark {

namespace {

VellomarkModalButtonMetrics borderlessMetrics()
{
    return {14, ui::FontWeight::bold, 4, 30, 6, 0, 0};
}

qreal disabledOpacity(const VellomarkModalButtonState& state)
{
    return state.enabled ? 1.0 : VellomarkBorderedButtonStyle::kDisabledOpacity;
}

VellomarkModalButtonLook prominentLook(const VellomarkModalButtonState& state)
{
    VellomarkModalButtonLook look;
    look.labelColor = Qt::white;
    // Pressed wins over hovering: a button held down under the pointer is filled at 0.8, not 0.92.
    look.fill = ui::withOpacity(SettingsTheme::accent(), state.pressed ? 0.8 : (state.hovering ? 0.92 : 1.0));
    look.outline = Qt::transparent;
    look.shadowColor = Qt::transparent;
    look.opacity = disabledOpacity(state);
    return look;
}

VellomarkModalButtonLook borderlessLook(const VellomarkModalButtonState& state, const QColor& label)
{
    VellomarkModalButtonLook look;
    // Pressing fades the label and hovering tints the fill, so a button pressed under the pointer
    // shows both.
    look.labelColor = ui::withOpacity(label, state.pressed ? 0.7 : 1.0);
    look.fill = state.hovering ? ui::blackAt(0.04) : QColor(Qt::transparent);
    look.outline = Qt::transparent;
    look.shadowColor = Qt::transparent;
    look.opacity = disabledOpacity(state);
    return look;
}

// A look receives only the button's state, so the label colour is bound in a small function per
// colour.
VellomarkModalButtonLook accentBorderlessLook(const VellomarkModalButtonState& state)
{
    return borderlessLook(state, SettingsTheme::accent());
}

VellomarkModalButtonLook destructiveBorderlessLook(const VellomarkModalButtonState& state)
{
    return borderlessLook(state, SettingsTheme::destructive());
}

} // namespace

VellomarkModalButtonStyle SettingsButtonStyles::bordered()
{
    return VellomarkModalButtonStyle::bordered();
}

VellomarkModalButtonStyle SettingsButtonStyles::borderedProminent()
{
    return {VellomarkBorderedButtonStyle::metrics(), &prominentLook};
}

VellomarkModalButtonStyle SettingsButtonStyles::borderless()
{
    return {borderlessMetrics(), &accentBorderlessLook};
}

VellomarkModalButtonStyle SettingsButtonStyles::borderlessDestructive()
{
    return {borderlessMetrics(), &destructiveBorderlessLook};
}

} // namespace vellomark
