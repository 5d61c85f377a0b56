#pragma once

#include <QList>
#include <QString>

#include <xcb/xcb.h>

namespace vellomark::test {

// A system tray on an X display, as a desktop panel runs one: on a connection of its own it
// takes the screen's tray selection (_NET_SYSTEM_TRAY_S<screen>), announces itself to every
// client (a MANAGER message on the root window), and embeds each icon that asks to dock
// (XEmbed) in its window, whose background is magenta. Destroying it ends the tray: its
// window goes, and with it the selection; the icons go back to the root window.
class TestSystemTray {
public:
    explicit TestSystemTray(const QString& display);
    ~TestSystemTray();
    TestSystemTray(const TestSystemTray&) = delete;
    TestSystemTray& operator=(const TestSystemTray&) = delete;

    // Whether it owns the tray selection.
    bool isRunning() const { return running_; }

    // Handles the dock requests that came in, then tells whether an icon of the process `pid`
    // (its _NET_WM_PID) is docked here, mapped, and drawn: its place in the tray shows
    // something else than the tray's background.
    bool showsIconOf(qint64 pid);

private:
    void handlePendingEvents();
    xcb_atom_t atom(const char* name) const;
    bool isDrawn(xcb_window_t icon) const;

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t opcode_ = XCB_ATOM_NONE;
    QList<xcb_window_t> icons_;
    bool running_ = false;
};

} // namespace vellomark::test
