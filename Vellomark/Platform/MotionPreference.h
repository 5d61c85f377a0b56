#pragma once

namespace vellomark {

// The desktop's reduce-motion setting: true when the GTK settings of the user
// ($XDG_CONFIG_HOME/gtk-3.0/settings.ini, [Settings] gtk-enable-animations) turn animations
// off. Read afresh at every call; a missing or unreadable file means animations stay on.
bool desktopPrefersReducedMotion();

} // namespace vellomark
