/*
 * Calls a handler whenever the left or right mouse button goes down, wherever on the X11 screens
 * the press lands. The source checks for a connection and the input extension, asks the server for
 * raw presses and hands out a watch, which picks those presses out of the events Qt passes through
 * its native filters. Watches share one server-side selection, counted in selectionUsers: the
 * first install makes it and the end of the last watch drops it. The count has no lock, so watches
 * have to be installed and destroyed on one thread.
 */
#include "Platform/XInputGlobalMouseDownMonitor.h"

#include "Platform/XcbSupport.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xinput.h>

#include <cstdlib>

namespace vellomark {
namespace {

constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kRightButton = 3;

// How many watches want the raw presses now; the selection is dropped with the last one.
int selectionUsers = 0;

// The mask sent replaces this client's earlier one for the same window and device, so an empty
// mask is what ends the selection. Each request is checked, which waits for the server; one
// failing screen makes the result false.
bool selectRawButtonPresses(xcb_connection_t* connection, bool on)
{
    // The mask word must directly follow its header in memory: the request is sent from the
    // address of the head, whose length of 1 announces one 32-bit word.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } request{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u};
    bool ok = true;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) {
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_input_xi_select_events_checked(connection, it.data->root, 1, &request.head));
        if (error) {
            std::free(error);
            ok = false;
        }
    }
    return ok;
}

class XInputMouseDownMonitor final : public GlobalMouseDownMonitor, public QAbstractNativeEventFilter {
public:
    XInputMouseDownMonitor(xcb_connection_t* connection, uint8_t opcode, std::function<void()> handler)
        : connection_(connection), opcode_(opcode), handler_(std::move(handler))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~XInputMouseDownMonitor() override
    {
        if (QCoreApplication::instance()) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
        if (--selectionUsers == 0 && !xcb_connection_has_error(connection_)) {
            selectRawButtonPresses(connection_, false);
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC) {
            return false;
        }
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        // Extensions number their own events, so the event type means something only once the
        // opcode has matched.
        if (generic->extension != opcode_ || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) {
            return false;
        }
        const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        // Wheel steps also arrive as button presses, numbered from 4, and are passed over here.
        if (press->detail == kLeftButton || press->detail == kRightButton) {
            // A copy: the handler may end this watch.
            const auto handler = handler_;
            handler();
        }
        // Qt has no use for raw presses; other filters may still see them.
        return false;
    }

private:
    xcb_connection_t* connection_;
    uint8_t opcode_;
    std::function<void()> handler_;
};

class UnavailableMouseDownMonitorSource final : public GlobalMouseDownMonitorSource {
public:
    std::unique_ptr<GlobalMouseDownMonitor> install(std::function<void()>) override { return nullptr; }
};

} // namespace

std::unique_ptr<GlobalMouseDownMonitorSource> GlobalMouseDownMonitorSource::createForApplication()
{
    if (!applicationXcbConnection()) {
        return std::make_unique<UnavailableMouseDownMonitorSource>();
    }
    return std::make_unique<XInputGlobalMouseDownMonitorSource>();
}

// Null means no watch could be set up. The count rises only once the selection stands, and the
// watch's destructor takes it down again: a second watch moves it from 1 to 2 and sends no
// request.
std::unique_ptr<GlobalMouseDownMonitor>
XInputGlobalMouseDownMonitorSource::install(std::function<void()> handler)
{
    xcb_connection_t* connection = applicationXcbConnection();
    if (!connection || xcb_connection_has_error(connection) || !QCoreApplication::instance()) {
        return nullptr;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present) {
        return nullptr;
    }
    if (selectionUsers == 0 && !selectRawButtonPresses(connection, true)) {
        return nullptr;
    }
    ++selectionUsers;
    return std::make_unique<XInputMouseDownMonitor>(connection, extension->major_opcode, std::move(handler));
}

} // namespace vellomark
