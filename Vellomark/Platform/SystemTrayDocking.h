#pragma once

namespace vellomark {

// Whether a tray icon shown while the desktop has no system tray yet is docked as soon as a
// tray starts, and again after the tray restarts. On X11 it is: Qt's tray icon follows the
// owner of the tray's selection (_NET_SYSTEM_TRAY_S<screen>) and docks a shown icon in every
// new tray, so a panel that comes up after the application (at login, or after a restart of
// the panel) gets the icon. Elsewhere (offscreen, Wayland) only a tray present when the icon
// is shown can hold it.
bool trayIconDocksInLaterTrays();

} // namespace vellomark
