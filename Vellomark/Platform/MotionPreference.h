#pragma once

#include <initializer_list>
#include <optional>

namespace vellomark {

// The desktops' animation switches that are kept in files. Each answers whether animations
// are on, or nothing when that desktop says nothing (no file, no key, a value it cannot
// mean). Read afresh at every call.

// GTK's settings file: $XDG_CONFIG_HOME/gtk-3.0/settings.ini, [Settings] gtk-enable-animations.
std::optional<bool> gtkSettingsEnableAnimations();
// KDE Plasma's animation speed: kdeglobals, [KDE] AnimationDurationFactor; 0 is "instant",
// Plasma's way of turning animations off. The user's file first, then the system's.
std::optional<bool> kdeEnablesAnimations();

// Motion is reduced when any desktop that says something turns animations off.
bool reducedMotionFrom(std::initializer_list<std::optional<bool>> animationSwitches);

} // namespace vellomark
