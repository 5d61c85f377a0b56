#pragma once

#include <QRegion>

class QWindow;

namespace vellomark {

// Window-system help for windows drawn over the desktop (the flight panel).

// Whether a see-through window shows what lies beneath it: on X11 only while a compositing
// manager runs (it owns the _NET_WM_CM_S<screen> selection); on other platforms always.
bool desktopCompositingAvailable();

// Limits where `window` receives pointer input to `region` (in the window's logical
// coordinates); clicks elsewhere go to the windows below. An empty region lets every click
// through. Does nothing off X11 or without the SHAPE extension.
void setWindowInputRegion(QWindow* window, const QRegion& region);

} // namespace vellomark
