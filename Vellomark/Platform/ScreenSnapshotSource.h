#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace vellomark {

// One attached screen as the window system describes it.
struct ScreenDescription {
    // The display's identifier; a screen without one cannot be captured.
    std::optional<quint32> displayID;
    // Where the screen lies on the desktop, in Qt's global coordinates: device-independent
    // pixels (points), origin at the top-left of the virtual desktop, y growing downwards.
    QRect geometry;
    // Device pixels per point.
    qreal devicePixelRatio = 1;
    // The window system's primary screen.
    bool isPrimary = false;

    bool operator==(const ScreenDescription&) const = default;
};

// The screens, the pointer and the screen pixels. Images stay in memory: nothing here
// writes a screenshot anywhere. Used on the GUI thread only.
class ScreenSnapshotSource {
public:
    virtual ~ScreenSnapshotSource() = default;

    // The attached screens in the window system's order.
    virtual std::vector<ScreenDescription> screens() const = 0;
    // The pointer position in Qt's global coordinates.
    virtual QPoint cursorPosition() const = 0;
    // What the display with `displayID` shows now, in device pixels; a null image when the
    // screen is gone or cannot be read.
    virtual QImage snapshot(quint32 displayID) = 0;
    // Gives back what is kept from one read to the next to make the next one quick; the next
    // read takes a little longer. For the end of a burst of captures.
    virtual void releaseBuffers() {}
    // Runs `read` (unless `context` is gone by then) once what the application has drawn and
    // the windows it has hidden, as far as it has sent them to the window system, are on the
    // screen. At once by default.
    virtual void whenScreenSettled(QObject* context, std::function<void()> read)
    {
        static_cast<void>(context);
        read();
    }
};

} // namespace vellomark
