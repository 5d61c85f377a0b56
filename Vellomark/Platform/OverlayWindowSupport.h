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

} // namespace vellomark
