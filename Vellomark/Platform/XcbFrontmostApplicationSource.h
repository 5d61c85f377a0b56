#pragma once

#include "Platform/FrontmostApplicationSource.h"

#include <QByteArray>

#include <xcb/xcb.h>

namespace vellomark {

// The frontmost application on X11: the window named by the root window's EWMH
// _NET_ACTIVE_WINDOW, its WM_CLASS, and the executable of the process its _NET_WM_PID
// names (read from /proc, and only when the window's WM_CLIENT_MACHINE is this machine
// or unset). Without an EWMH window manager (no _NET_ACTIVE_WINDOW on the root) the
// answer is "unknown"; with no active window it is "no application".
class XcbFrontmostApplicationSource final : public FrontmostApplicationSource {
public:
    // `connection` is not owned and must outlive the source.
    explicit XcbFrontmostApplicationSource(xcb_connection_t* connection);

    FrontmostApplicationReading frontmostApplication() const override;

    // Splits a WM_CLASS value (instance and class, each ended by a NUL) into its two
    // strings; a missing second string reads as empty.
    static std::pair<QString, QString> splitWmClass(const QByteArray& value);
    // The executable's file name of process `processID`, under `procRoot` ("/proc").
    static std::optional<QString> executableName(qint64 processID, const QString& procRoot);

private:
    xcb_connection_t* connection_;
};

} // namespace vellomark
