#pragma once

#include <QRegion>

class QWindow;

namespace vellomark {

// Window-system help for windows drawn over the desktop (the flight panel, the status
// island).

// Whether a see-through window shows what lies beneath it: on X11 only while a compositing
// manager runs (it owns the _NET_WM_CM_S<screen> selection); on other platforms always.
bool desktopCompositingAvailable();

// Limits where `window` receives pointer input to `region` (in the window's logical
// coordinates); clicks elsewhere go to the windows below. An empty region lets every click
// through. Does nothing off X11 or without the SHAPE extension.
void setWindowInputRegion(QWindow* window, const QRegion& region);

// Marks a top-level window, before it is first shown, as a desktop panel: a dock window
// that stays above others on every workspace and is left out of task bars and pagers
// (_NET_WM_WINDOW_TYPE_DOCK; _NET_WM_STATE_ABOVE, _STICKY, _SKIP_TASKBAR, _SKIP_PAGER;
// _NET_WM_DESKTOP all). Does nothing off X11.
void setDesktopPanelWindowHints(QWindow* window);

// Where the application's windows over the desktop lie relative to each other, lowest first.
// Ordinary windows are at 0; an unmarked window that stays on top counts as above them all.
enum class DesktopWindowLevel : int {
    Ordinary = 0,
    Flight = 25,
    StatusIsland = 39,
};

// Marks a window with its level among the application's windows.
void setDesktopWindowLevel(QWindow* window, DesktopWindowLevel level);
// The level a window was marked with; unmarked windows as described above.
int desktopWindowLevel(const QWindow* window);

// Puts `upper` above `lower` in the window stack. A window that bypasses the window
// manager is moved directly below `upper` (its top-level frame, when a window manager
// framed it); otherwise `upper` is raised, through the window manager when there is one.
// Does nothing off X11 or when either window has no native window.
void stackWindowAbove(QWindow* upper, QWindow* lower);

} // namespace vellomark
