/*
 * Lists client windows from the root window's property and asks the window manager to activate one
 * of them. Both operations use the first screen's root, so a request goes to the same root the
 * list came from. The window ID stored in each listed entry is what activate later needs; an entry
 * without one is refused.
 */
#include "Platform/XcbRunningApplicationSource.h"

#include "Platform/XcbSupport.h"

#include <cstring>

namespace vellomark {

namespace {

// The EWMH source indication of a request that relays a user's action (as pagers and
// task bars send), which window managers honour without focus-stealing checks.
constexpr quint32 kSourceIndicationPager = 2;

const xcb_screen_t* firstScreen(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

} // namespace

std::unique_ptr<RunningApplicationSource> RunningApplicationSource::createForApplication()
{
    xcb_connection_t* connection = applicationXcbConnection();
    if (!connection) {
        return std::make_unique<NoRunningApplicationSource>();
    }
    return std::make_unique<XcbRunningApplicationSource>(connection);
}

XcbRunningApplicationSource::XcbRunningApplicationSource(xcb_connection_t* connection)
    : connection_(connection)
{
}

QList<RunningApplication> XcbRunningApplicationSource::runningApplications() const
{
    if (!connection_ || xcb_connection_has_error(connection_)) {
        return {};
    }
    const xcb_screen_t* screen = firstScreen(connection_);
    if (!screen) {
        return {};
    }
    const auto list =
        xcbPropertyValue(connection_, screen->root, existingXcbAtom(connection_, "_NET_CLIENT_LIST"),
                         XCB_ATOM_WINDOW, kMaximumClients);
    if (!list) {
        return {};
    }
    QList<RunningApplication> applications;
    // The property arrives as raw bytes holding four-byte window IDs, so 40 bytes give ten
    // windows. Each is copied out with memcpy, which needs no particular alignment of the buffer.
    const qsizetype count = list->size() / qsizetype(sizeof(quint32));
    applications.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        quint32 window = 0;
        std::memcpy(&window, list->constData() + i * qsizetype(sizeof(quint32)), sizeof window);
        if (window == XCB_WINDOW_NONE) {
            continue;
        }
        RunningApplication application;
        application.windowID = window;
        std::tie(application.wmClassInstance, application.wmClassName) = xcbWindowClass(connection_, window);
        // The process ID of a remote client could match an unrelated process here, so it is left
        // unset while the window itself is still listed.
        if (xcbWindowIsLocal(connection_, window)) {
            application.processID = xcbWindowProcessID(connection_, window);
        }
        applications.append(std::move(application));
    }
    return applications;
}

bool XcbRunningApplicationSource::activate(const RunningApplication& application)
{
    if (!connection_ || xcb_connection_has_error(connection_) || application.windowID == XCB_WINDOW_NONE) {
        return false;
    }
    const xcb_screen_t* screen = firstScreen(connection_);
    const xcb_atom_t activeWindow = existingXcbAtom(connection_, "_NET_ACTIVE_WINDOW");
    if (!screen || activeWindow == XCB_ATOM_NONE) {
        return false;
    }
    // Zero initialisation clears the data words that are not set below.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = application.windowID;
    message.type = activeWindow;
    message.data.data32[0] = kSourceIndicationPager;
    message.data.data32[1] = XCB_CURRENT_TIME;
    message.data.data32[2] = XCB_WINDOW_NONE;
    // The event goes to the root with both substructure masks because the window manager listens
    // there, not on the target window.
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection_, 0, screen->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&message));
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    // Success means the server accepted the event; the window manager may still decline to
    // activate the window. Freeing a null error does nothing.
    const bool delivered = error == nullptr;
    std::free(error);
    return delivered;
}

} // namespace vellomark
