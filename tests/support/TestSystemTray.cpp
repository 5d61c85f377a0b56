#include "support/TestSystemTray.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vellomark::test {

namespace {

constexpr quint32 kBackground = 0xff00ff;
constexpr quint32 kRequestDock = 0;
constexpr quint32 kEmbeddedNotify = 0;
constexpr int kIconSpacing = 26;

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

TestSystemTray::TestSystemTray(const QString& display)
{
    int screenNumber = 0;
    connection_ = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
        xcb_screen_next(&screens);
    }
    const xcb_screen_t* screen = screens.data;
    const xcb_atom_t selection =
        atom(QByteArray("_NET_SYSTEM_TRAY_S").append(QByteArray::number(screenNumber)));
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t manager = atom("MANAGER");
    if (selection == XCB_ATOM_NONE || opcode_ == XCB_ATOM_NONE || manager == XCB_ATOM_NONE) {
        return;
    }

    window_ = xcb_generate_id(connection_);
    const quint32 values[] = {kBackground, 1,
                              XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 240, 30, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection_, window_);
    xcb_set_selection_owner(connection_, window_, selection, XCB_CURRENT_TIME);
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    if (!owner || owner->owner != window_) {
        return;
    }
    xcb_client_message_event_t announcement{};
    announcement.response_type = XCB_CLIENT_MESSAGE;
    announcement.format = 32;
    announcement.window = screen->root;
    announcement.type = manager;
    announcement.data.data32[0] = XCB_CURRENT_TIME;
    announcement.data.data32[1] = selection;
    announcement.data.data32[2] = window_;
    xcb_send_event(connection_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announcement));
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    running_ = true;
}

TestSystemTray::~TestSystemTray()
{
    if (connection_ == nullptr) {
        return;
    }
    if (window_ != XCB_WINDOW_NONE) {
        // The icons are in the save-set: the server gives them back to the root window.
        xcb_destroy_window(connection_, window_);
    }
    xcb_disconnect(connection_);
}

xcb_atom_t TestSystemTray::atom(const char* name) const
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

void TestSystemTray::handlePendingEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const Reply<xcb_generic_event_t> owned(event);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            continue;
        }
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->type != opcode_ || message->format != 32 || message->data.data32[1] != kRequestDock) {
            continue;
        }
        const xcb_window_t icon = message->data.data32[2];
        xcb_change_save_set(connection_, XCB_SET_MODE_INSERT, icon);
        xcb_reparent_window(connection_, icon, window_,
                            static_cast<int16_t>(4 + kIconSpacing * icons_.size()), 4);
        xcb_map_window(connection_, icon);
        xcb_client_message_event_t embedded{};
        embedded.response_type = XCB_CLIENT_MESSAGE;
        embedded.format = 32;
        embedded.window = icon;
        embedded.type = atom("_XEMBED");
        embedded.data.data32[0] = XCB_CURRENT_TIME;
        embedded.data.data32[1] = kEmbeddedNotify;
        embedded.data.data32[3] = window_;
        xcb_send_event(connection_, 0, icon, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&embedded));
        icons_.append(icon);
    }
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool TestSystemTray::showsIconOf(qint64 pid)
{
    if (!running_) {
        return false;
    }
    handlePendingEvents();
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    for (const xcb_window_t icon : std::as_const(icons_)) {
        const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, icon, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (!property || xcb_get_property_value_length(property.get()) != 4 ||
            *static_cast<const quint32*>(xcb_get_property_value(property.get())) != quint32(pid)) {
            continue;
        }
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, icon), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && isDrawn(icon)) {
            return true;
        }
    }
    return false;
}

bool TestSystemTray::isDrawn(xcb_window_t icon) const
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, icon), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0) {
        return false;
    }
    // The icon's place, read from the tray's window, which shows what its children draw.
    const Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, geometry->x,
                                          geometry->y, geometry->width, geometry->height, ~0U),
                            nullptr));
    const int pixels = int(geometry->width) * int(geometry->height);
    if (!image || xcb_get_image_data_length(image.get()) != pixels * 4) {
        return false;
    }
    const auto* data = reinterpret_cast<const quint32*>(xcb_get_image_data(image.get()));
    for (int index = 0; index < pixels; ++index) {
        if ((data[index] & 0xffffff) != kBackground) {
            return true;
        }
    }
    return false;
}

} // namespace vellomark::test
