#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace vellomark {

// The application's own X11 connection, or null when the application does not run on the
// xcb platform (offscreen, Wayland) or Qt has no connection. Every X11 facility of the
// application starts from here and falls back to "unavailable" on null.
xcb_connection_t* applicationXcbConnection();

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

} // namespace vellomark
