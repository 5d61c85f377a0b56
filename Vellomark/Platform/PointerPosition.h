#pragma once

#include <QByteArray>
#include <QPoint>

#include <optional>

struct xcb_connection_t;

namespace vellomark {

// Where the pointer is on the desktop, in the application's device-independent pixels.
// On X11 it asks the server over a connection of its own, so that a poll several times a
// second costs one request and its reply and never wakes the GUI library's X event thread.
// Anywhere else (another window system, a scaled desktop, no connection, the pointer on
// another X screen) it is QCursor::pos().
class PointerPosition {
public:
    // The X display the application runs on; nothing to ask when it does not run on X11.
    PointerPosition();
    // The X display named `display` (as in $DISPLAY).
    explicit PointerPosition(const QByteArray& display);
    ~PointerPosition();
    PointerPosition(const PointerPosition&) = delete;
    PointerPosition& operator=(const PointerPosition&) = delete;

    QPoint current() const;
    // The position the X server gives, when it gives one.
    std::optional<QPoint> fromServer() const;
    bool hasConnection() const { return connection_ != nullptr; }

private:
    void connect(const char* display);

    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
};

} // namespace vellomark
