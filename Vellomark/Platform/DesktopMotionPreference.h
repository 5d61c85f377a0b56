#pragma once

#include <optional>

struct xcb_connection_t;

namespace vellomark {

// The XSETTINGS value Gtk/EnableAnimations that the settings manager of screen `screen`
// publishes on the X server of `connection` (GNOME, XFCE, MATE, Cinnamon and others run
// one); nothing when no manager runs or it does not publish the value. Asked of the server
// at every call, so a change made while the application runs is seen at the next call.
std::optional<bool> xsettingsEnableAnimations(xcb_connection_t* connection, int screen);

// The desktop's reduce-motion setting: true when any desktop setting turns animations off
// (the XSETTINGS value on X11, GNOME's enable-animations, KDE's animation speed, GTK's
// settings file). Read afresh at every call; where nothing says so, animations stay on.
bool desktopPrefersReducedMotion();

} // namespace vellomark
