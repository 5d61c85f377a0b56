/*
 * Times a window's answers to pings over an X connection that serves nothing else. The constructor
 * interns the atoms and selects the root window's events, since the answer arrives there; each
 * ping then sends a numbered message and reads events until the one with its number comes, time
 * runs out, the connection fails or the stop flag is set. WindowPinger repeats this on a thread
 * and hands its results to readers through atomics.
 */
#include "support/WindowPing.h"

#include "support/Waits.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vellomark::test {

namespace {

// Waits for the server's reply, which the caller of xcb has to free. The 0 lets the server create
// an unknown name, so XCB_ATOM_NONE means that the request failed.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

struct WindowPing::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t ping = XCB_ATOM_NONE;

    // xcb_connect gives an object even when connecting failed, and that object needs the
    // disconnect too.
    ~Connection()
    {
        if (xcb != nullptr) {
            xcb_disconnect(xcb);
        }
    }
};

// An early return leaves `root` and `ping` at their none values, from which isConnected() tells
// that the setup did not finish.
WindowPing::WindowPing(const QString& display) : connection_(std::make_unique<Connection>())
{
    connection_->xcb = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection_->xcb)) {
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_->xcb)).data;
    if (screen == nullptr) {
        return;
    }
    connection_->root = screen->root;
    connection_->protocols = atomNamed(connection_->xcb, "WM_PROTOCOLS");
    connection_->ping = atomNamed(connection_->xcb, "_NET_WM_PING");
    // Qt sends its answer to the root window for the listeners of the root's structure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The check waits until the server has handled the request, so the events are selected before
    // the first ping. The mask belongs to this client alone and leaves a window manager's own
    // selection as it is.
    xcb_request_check(connection_->xcb, xcb_change_window_attributes_checked(
                                            connection_->xcb, connection_->root, XCB_CW_EVENT_MASK, &mask));
}

// Defined here because unique_ptr needs the complete Connection to delete it.
WindowPing::~WindowPing() = default;

bool WindowPing::isConnected() const
{
    return connection_->xcb != nullptr && !xcb_connection_has_error(connection_->xcb) &&
           connection_->root != XCB_WINDOW_NONE && connection_->ping != XCB_ATOM_NONE;
}

std::optional<double> WindowPing::ping(quint32 window, int timeoutMs, const std::atomic<bool>* stop)
{
    if (!isConnected()) {
        return std::nullopt;
    }
    xcb_connection_t* xcb = connection_->xcb;
    // A late answer to an earlier ping carries a smaller number and is dropped instead of ending
    // this wait too soon.
    const quint32 serial = ++serial_;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = connection_->protocols;
    message.data.data32[0] = connection_->ping;
    message.data.data32[1] = serial;
    message.data.data32[2] = window;
    QElapsedTimer timer;
    timer.start();
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(xcb, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(xcb);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && !xcb_connection_has_error(xcb) && (stop == nullptr || !stop->load())) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
            // The top bit marks events sent by a client, as the answer is, and would spoil the
            // comparison.
            const auto type = static_cast<uint8_t>(event->response_type & ~0x80);
            bool answered = false;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                answered = reply->window == connection_->root && reply->type == connection_->protocols &&
                           reply->data.data32[0] == connection_->ping && reply->data.data32[1] == serial;
            }
            std::free(event);
            if (answered) {
                return static_cast<double>(timer.nsecsElapsed()) / 1e6;
            }
        }
        // Reached only once xcb's queue is empty; sleeping earlier could leave an event already
        // read waiting. Slices of at most 50 ms let a stop request be noticed soon.
        pollfd descriptor{xcb_get_file_descriptor(xcb), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 50)));
    }
    return std::nullopt;
}

WindowPinger::WindowPinger(const QString& display, quint32 window)
{
    auto pinger = std::make_shared<WindowPing>(display);
    connected_ = pinger->isConnected();
    if (!connected_) {
        return;
    }
    // The lambda's copy of the shared pointer keeps the connection open for as long as the thread
    // runs.
    thread_ = std::thread([this, pinger, window] {
        while (!stop_.load()) {
            const std::optional<double> waited = pinger->ping(window, kGenerousWaitMs, &stop_);
            if (!waited) {
                // A wait ended by the stop flag is no missed answer. Otherwise one miss ends the
                // thread, so the count stays at 0 or 1.
                unanswered_ += stop_.load() ? 0 : 1;
                return;
            }
            ++answered_;
            // Load and store can be separate steps because this thread is the sole writer.
            if (*waited > longest_.load()) {
                longest_.store(*waited);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

WindowPinger::~WindowPinger()
{
    // Has to precede the join: a ping under way would otherwise hold it for up to the whole
    // generous wait.
    stop_.store(true);
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace vellomark::test
