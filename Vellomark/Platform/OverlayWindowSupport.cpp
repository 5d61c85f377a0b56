/*
 * Asks the X server about compositing, and shapes, hints and stacks windows over the desktop
 * through the application's own xcb connection. The functions that send window requests return
 * quietly when there is no usable connection, and flush at the end because xcb only queues
 * requests. A window's level is kept apart from this, as a property on the QWindow.
 * stackWindowAbove does not read levels, so its caller decides which window is the upper one.
 */
#include "Platform/OverlayWindowSupport.h"

#include "Platform/XcbSupport.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QVariant>
#include <QWindow>
#include <QtMath>

#include <xcb/shape.h>

#include <climits>
#include <cstring>
#include <optional>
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
    // Interning creates the name when it does not exist yet, so having an atom proves nothing
    // about a compositor. Only an owner of the selection does, and a failed reply counts as none.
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
    // The server counts in device pixels. Left and top round down and right and bottom round up,
    // so a partly covered pixel still takes input. QRect's corners are inclusive, hence the + 1
    // before scaling and the - 1 after. At ratio 1.5, a rectangle with x 1 and width 3 has right()
    // 3, so it runs from floor(1.5) = 1 to ceil(6) - 1 = 5 and is 5 pixels wide.
    const qreal ratio = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : region) {
        const QRect device(
            QPoint(qFloor(rect.x() * ratio), qFloor(rect.y() * ratio)),
            QPoint(qCeil((rect.right() + 1) * ratio) - 1, qCeil((rect.bottom() + 1) * ratio) - 1));
        rectangles.push_back({static_cast<int16_t>(device.x()), static_cast<int16_t>(device.y()),
                              static_cast<uint16_t>(device.width()), static_cast<uint16_t>(device.height())});
    }
    // Only the input shape is replaced; what the window draws stays as it was. Rounding can make
    // neighbouring rectangles overlap, so no ordering is promised to the server.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0,
                         static_cast<uint32_t>(rectangles.size()), rectangles.data());
    xcb_flush(connection);
}

namespace {

// Waits for the server's answer, so each name costs a round trip. A failed request gives
// XCB_ATOM_NONE.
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
    // Replaces the whole list instead of adding to it. The length counts 32-bit items, not bytes.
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
    // winId() creates the native window when there is none yet, which lets the hints be set before
    // the first show. That order matters: once a window is mapped, EWMH has clients change its
    // state by a message to the root window, not by writing the property.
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

namespace {

// The setter and the reader must use the same name, since a dynamic property is found by its text
// alone.
const char* const kLevelProperty = "vellomarkDesktopWindowLevel";

// The child of the root window that holds `window`: the window itself, or the frame a
// window manager put it in. Nothing when the window is gone.
std::optional<xcb_window_t> topLevelAncestor(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_window_t current = window;
    // A frame is a few windows deep at most; the bound only guards against a broken server.
    for (int depth = 0; depth < 32; ++depth) {
        xcb_generic_error_t* error = nullptr;
        const auto tree = takeXcbReply(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, current), &error), error);
        if (!tree) {
            return std::nullopt;
        }
        // For a client inside a frame, the first query gives the frame as parent and the second
        // gives the root, so the frame is returned. A window without a parent is the root itself.
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            return current;
        }
        current = tree->parent;
    }
    return std::nullopt;
}

bool bypassesWindowManager(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_generic_error_t* error = nullptr;
    const auto attributes = takeXcbReply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), &error),
        error);
    // A failed query answers false, so such a window is treated as a managed one.
    return attributes && attributes->override_redirect;
}

} // namespace

void setDesktopWindowLevel(QWindow* window, DesktopWindowLevel level)
{
    if (window) {
        window->setProperty(kLevelProperty, static_cast<int>(level));
    }
}

int desktopWindowLevel(const QWindow* window)
{
    if (!window) {
        return 0;
    }
    // Tells a stored 0 from no mark at all. A window marked Ordinary stays at 0 even with the
    // stay-on-top flag, while an unmarked one with that flag gets INT_MAX, above StatusIsland's
    // 39.
    bool marked = false;
    const int level = window->property(kLevelProperty).toInt(&marked);
    if (marked) {
        return level;
    }
    return window->flags().testFlag(Qt::WindowStaysOnTopHint) ? INT_MAX : 0;
}

void stackWindowAbove(QWindow* upper, QWindow* lower)
{
    xcb_connection_t* connection = applicationXcbConnection();
    // The handles are tested before winId() is called below, because winId() would create a
    // missing native window.
    if (!upper || !lower || !upper->handle() || !lower->handle() || !connection ||
        xcb_connection_has_error(connection)) {
        return;
    }
    const auto upperWindow = static_cast<xcb_window_t>(upper->winId());
    const auto lowerWindow = static_cast<xcb_window_t>(lower->winId());
    const std::optional<xcb_window_t> upperTop = topLevelAncestor(connection, upperWindow);
    const std::optional<xcb_window_t> lowerTop = topLevelAncestor(connection, lowerWindow);
    // Windows that share one top-level ancestor cannot be ordered by moving top-level windows.
    if (!upperTop || !lowerTop || *upperTop == *lowerTop) {
        return;
    }
    if (*lowerTop == lowerWindow && bypassesWindowManager(connection, lowerWindow)) {
        // Nobody else stacks this window: it goes right below the upper one's frame.
        const uint32_t values[] = {*upperTop, XCB_STACK_MODE_BELOW};
        // X accepts only a real sibling here, so the upper window's frame is named, not the window
        // inside it. The values follow the order of the mask bits, sibling before mode. With upper
        // window 5 in frame 9 and lower window 7, window 7 is placed below 9.
        xcb_configure_window(connection, lowerWindow,
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else if (*upperTop == upperWindow && !bypassesWindowManager(connection, lowerWindow) &&
               *lowerTop == lowerWindow) {
        // No window manager frames either window: raise the upper one over the lower.
        const uint32_t values[] = {lowerWindow, XCB_STACK_MODE_ABOVE};
        // Both windows are direct children of the root here, so the lower one can be named as the
        // sibling.
        xcb_configure_window(connection, upperWindow,
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        // A window manager stacks the upper window: ask it to raise it (within its layer).
        const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        // No sibling is named, since the two windows need not share a parent.
        xcb_configure_window(connection, upperWindow, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(connection);
}

} // namespace vellomark
