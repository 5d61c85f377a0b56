#include "Platform/OverlayWindowSupport.h"

#include "Platform/XcbSupport.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>
#include <QtMath>

#include <xcb/shape.h>

#include <cstring>
#include <vector>

namespace vellomark {

bool desktopCompositingAvailable()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
    xcb_connection_t* connection = applicationXcbConnection();
    if (!connection || xcb_connection_has_error(connection)) {
        return false;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(0);
    xcb_generic_error_t* error = nullptr;
    const auto atom = takeXcbReply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
            &error),
        error);
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const auto owner = takeXcbReply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), &error),
        error);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void setWindowInputRegion(QWindow* window, const QRegion& region)
{
    xcb_connection_t* connection = applicationXcbConnection();
    if (!window || !connection || xcb_connection_has_error(connection)) {
        return;
    }
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    if (!shape || !shape->present) {
        return;
    }
    const qreal ratio = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : region) {
        const QRect device(
            QPoint(qFloor(rect.x() * ratio), qFloor(rect.y() * ratio)),
            QPoint(qCeil((rect.right() + 1) * ratio) - 1, qCeil((rect.bottom() + 1) * ratio) - 1));
        rectangles.push_back({static_cast<int16_t>(device.x()), static_cast<int16_t>(device.y()),
                              static_cast<uint16_t>(device.width()), static_cast<uint16_t>(device.height())});
    }
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0,
                         static_cast<uint32_t>(rectangles.size()), rectangles.data());
    xcb_flush(connection);
}

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_generic_error_t* error = nullptr;
    const auto reply = takeXcbReply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              &error),
        error);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void setAtomListProperty(xcb_connection_t* connection, xcb_window_t window, const char* property,
                         const std::vector<xcb_atom_t>& values)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, property),
                        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(values.size()), values.data());
}

} // namespace

void setDesktopPanelWindowHints(QWindow* window)
{
    xcb_connection_t* connection = applicationXcbConnection();
    if (!window || !connection || xcb_connection_has_error(connection)) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->winId());
    setAtomListProperty(connection, id, "_NET_WM_WINDOW_TYPE",
                        {internAtom(connection, "_NET_WM_WINDOW_TYPE_DOCK")});
    // Qt adds its own states to these when it maps the window; it keeps what is set here.
    setAtomListProperty(connection, id, "_NET_WM_STATE",
                        {internAtom(connection, "_NET_WM_STATE_ABOVE"),
                         internAtom(connection, "_NET_WM_STATE_STICKY"),
                         internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                         internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")});
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, internAtom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection);
}

} // namespace vellomark
