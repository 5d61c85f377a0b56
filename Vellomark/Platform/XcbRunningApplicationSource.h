#pragma once

#include "Platform/RunningApplicationSource.h"

#include <xcb/xcb.h>

namespace vellomark {

// The running applications on X11: the windows of the root window's EWMH _NET_CLIENT_LIST,
// each with its WM_CLASS and local _NET_WM_PID; activation sends the window manager a
// _NET_ACTIVE_WINDOW request (as a pager would for a user's click). Without an EWMH window
// manager (no client list on the root) no application is listed.
class XcbRunningApplicationSource final : public RunningApplicationSource {
public:
    // `connection` is not owned and must outlive the source.
    explicit XcbRunningApplicationSource(xcb_connection_t* connection);

    QList<RunningApplication> runningApplications() const override;
    bool activate(const RunningApplication& application) override;

    // The longest client list read (windows).
    static constexpr quint32 kMaximumClients = 4096;

private:
    xcb_connection_t* connection_;
};

} // namespace vellomark
