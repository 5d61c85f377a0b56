#include "Platform/OverlayWindowSupport.h"

#include "Platform/XcbSupport.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>
#include <QtMath>

#include <xcb/shape.h>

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

} // namespace vellomark
