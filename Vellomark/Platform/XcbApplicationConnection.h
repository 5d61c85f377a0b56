#pragma once

#include <xcb/xcb.h>

namespace vellomark {

// The application's own X11 connection, or null when the application does not run on the
// xcb platform (offscreen, Wayland) or Qt has no connection. Every X11 facility of the
// application starts from here and falls back to "unavailable" on null.
xcb_connection_t* applicationXcbConnection();

} // namespace vellomark
