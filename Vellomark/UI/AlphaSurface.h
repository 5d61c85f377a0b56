#pragma once

class QWidget;

namespace vellomark::ui {

// Gives a top-level window drawn over the desktop (a floating panel, the status island), before
// it is first shown, a surface with an alpha channel, whether or not it shows anything through
// it. A compositing manager that casts window shadows shadows the whole rectangle of an opaque
// window, whatever its shape cuts away (xcompmgr -c does, and a window manager's frame is
// shadowed alike): the transparent margins of a panel cut to its card would show as a dark or
// grey box. It casts no shadow from a window with an alpha channel (and a window manager frames
// such a window with a surface of the same kind), and one that follows shapes shadows only the
// shape. So such a window is cut to what it shows, and casts no rectangle.
//
// With `opaque`, the window draws over its palette's window colour wherever nothing blends its
// surface with the screen (no compositing manager when it was shown): there the screen shows a
// clear or partly clear pixel dark, and the anti-aliased rounded corner of a card cut to its shape
// with a mask would show a dark, jagged fringe; over the colour it is clean. With a compositing
// manager the corner's edge is blended with the desktop, smooth. Without `opaque`, the window
// starts every repaint from nothing, and what it leaves clear shows the desktop only while a
// compositing manager runs (cut it away with a mask otherwise).
void useAlphaSurface(QWidget* window, bool opaque);

} // namespace vellomark::ui
