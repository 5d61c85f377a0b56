#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace vellomark {

// The application's own X11 connection, or null when the application does not run on the
// xcb platform (offscreen, Wayland) or Qt has no connection. Every X11 facility of the
// application starts from here and falls back to "unavailable" on null.
xcb_connection_t* applicationXcbConnection();

// A round trip: returns once the X server has carried out every request sent on
// `connection` before, so that every other client sees their effects (a flush only sends
// them). Does nothing on null.
void xcbRoundTrip(xcb_connection_t* connection);

struct XcbFreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
// A reply of the X server, freed with the pointer.
template <typename T> using XcbReply = std::unique_ptr<T, XcbFreeDeleter>;

// Takes a reply and frees the error the same call reported, if any: a failed request
// reads as no reply. `error` is read only here, after the reply call has set it.
template <typename T> XcbReply<T> takeXcbReply(T* reply, xcb_generic_error_t*& error)
{
    std::free(std::exchange(error, nullptr));
    return XcbReply<T>(reply);
}

// The atom named `name`, or XCB_ATOM_NONE when the server has none by that name (or the
// request failed); never creates one.
xcb_atom_t existingXcbAtom(xcb_connection_t* connection, const char* name);

// The value of one window property of `type` (any type with XCB_ATOM_ANY), reading at
// most `maxLongs` 32-bit units; nothing when the window has no such property or is gone.
std::optional<QByteArray> xcbPropertyValue(xcb_connection_t* connection, xcb_window_t window,
                                           xcb_atom_t property, xcb_atom_t type, quint32 maxLongs);

// The first 32-bit value of a property, or nothing when it is shorter.
std::optional<quint32> xcbCardinalValue(const std::optional<QByteArray>& value);

// The _NET_WM_PID of `window` when it is set and positive.
std::optional<qint64> xcbWindowProcessID(xcb_connection_t* connection, xcb_window_t window);
// Whether the window's client runs on this machine (its WM_CLIENT_MACHINE is this host or
// unset): a process id of a remote X client names nothing here.
bool xcbWindowIsLocal(xcb_connection_t* connection, xcb_window_t window);

// The two strings of the window's WM_CLASS (instance and class name), empty when unset.
std::pair<QString, QString> xcbWindowClass(xcb_connection_t* connection, xcb_window_t window);

// Splits a WM_CLASS value (instance and class, each ended by a NUL) into its two strings;
// a missing second string reads as empty.
std::pair<QString, QString> splitWmClass(const QByteArray& value);

} // namespace vellomark
