#pragma once

#include <functional>
#include <memory>

namespace vellomark {

// A running watch on mouse-button presses anywhere on the desktop; destroying it stops the
// watch.
class GlobalMouseDownMonitor {
public:
    virtual ~GlobalMouseDownMonitor() = default;
};

// Watches the left and right mouse buttons going down anywhere on the desktop, in any
// application's window, without grabbing the pointer (the press still goes where it was
// going). The handler runs on the GUI thread, after the press.
class GlobalMouseDownMonitorSource {
public:
    virtual ~GlobalMouseDownMonitorSource() = default;

    // Starts a watch; null when the window system offers none (no X11, no XInput 2).
    virtual std::unique_ptr<GlobalMouseDownMonitor> install(std::function<void()> handler) = 0;

    // The X11 watch (XInput 2 raw button events on the root window) for the application's
    // display; without X11 every install answers null.
    static std::unique_ptr<GlobalMouseDownMonitorSource> createForApplication();
};

} // namespace vellomark
