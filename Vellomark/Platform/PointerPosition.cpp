/*
 * Finds the pointer by asking the X server directly where its answer can be used unchanged, and
 * through QCursor otherwise. connect() sets connection_ and root_ together or leaves both
 * untouched, so a null connection_ means there is no server to ask. current() chooses between the
 * two sources afresh at each call.
 */
#include "Platform/PointerPosition.h"

#include "Platform/XcbSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

namespace vellomark {

namespace {

// Device pixels and the application's pixels are the same on every screen.
bool screensAreUnscaled()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        // One scaled screen is enough to rule out the server's coordinates for the whole desktop.
        if (screen->devicePixelRatio() != 1.0) {
            return false;
        }
    }
    return true;
}

} // namespace

PointerPosition::PointerPosition()
{
    // The application's own connection answers too, but through the GUI library's event
    // thread; a second one to the same display ($DISPLAY) is asked directly.
    if (applicationXcbConnection() != nullptr) {
        connect(nullptr);
    }
}

PointerPosition::PointerPosition(const QByteArray& display)
{
    connect(display.constData());
}

PointerPosition::~PointerPosition()
{
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

void PointerPosition::connect(const char* display)
{
    int screenNumber = 0;
    // xcb_connect returns an object even when it fails, and that object must be disconnected too.
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Moves to the screen the display name selects: ":0.1" gives screenNumber 1, so the iterator
    // advances once.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = screens.data->root;
}

std::optional<QPoint> PointerPosition::fromServer() const
{
    if (connection_ == nullptr || xcb_connection_has_error(connection_) != 0) {
        return std::nullopt;
    }
    xcb_generic_error_t* error = nullptr;
    const auto reply = takeXcbReply(
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), &error), error);
    // With the pointer on another X screen, the coordinates would be relative to a different root.
    if (!reply || reply->same_screen == 0) {
        return std::nullopt;
    }
    return QPoint(reply->root_x, reply->root_y);
}

QPoint PointerPosition::current() const
{
    // A query that gives no position falls through to QCursor for this call.
    if (connection_ != nullptr && screensAreUnscaled()) {
        if (const std::optional<QPoint> position = fromServer()) {
            return *position;
        }
    }
    return QCursor::pos();
}

} // namespace vellomark
