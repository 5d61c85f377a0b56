#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

namespace vellomark::ui {

// The outline of a focus ring: it follows the control's own shape, drawn a little outside it.
struct RingShape {
    enum class Kind { capsule, roundedRect, ellipse };
    Kind kind = Kind::roundedRect;
    qreal radius = 6;
    // Space between the control's outline and the ring.
    qreal gap = 2;

    static RingShape capsule() { return {Kind::capsule, 0}; }
    static RingShape roundedRect(qreal radius) { return {Kind::roundedRect, radius}; }
    static RingShape ellipse() { return {Kind::ellipse, 0}; }
    // The same ring further out, apart from a control whose own outline is drawn in the accent.
    RingShape standingOff(qreal distance) const { return {kind, radius, distance}; }

    // The ring's path around `frame` (the control's own outline, not yet grown).
    QPainterPath around(const QRectF& frame) const;
};

// Whether `widget` shows its focus ring now: it has the focus and the keyboard brought it
// there (Tab, Backtab or arrows inside a group); a click hides the ring again until the next
// key. Installs the application's watch over those keys and clicks on first use.
bool showsFocusRing(const QWidget* widget);
// Marks `widget`'s window as moved by the keyboard (the ring shows), e.g. after an arrow key
// moved the focus inside a group or Escape gave it back to a sheet's opener.
void markKeyboardFocusChange(QWidget* widget);

// Paints the application's focus ring (the accent, 2 px, the shape's gap outside it) round
// `frame`, in the painter's coordinates. For painted parts of a control; whole controls use
// registerFocusRing.
void paintFocusRing(QPainter& painter, const QRectF& frame, const RingShape& shape);

// Gives `focused` the application's focus ring round `around` (by default `focused` itself),
// drawn above the window's views whenever showsFocusRing(focused) holds. The ring stays inside
// the scrolling page that holds the control. Registering again replaces the shape.
void registerFocusRing(QWidget* focused, const RingShape& shape, QWidget* around = nullptr);
// The view the ring is drawn round for `focused`, or null when it has none registered.
QWidget* focusRingTarget(const QWidget* focused);

} // namespace vellomark::ui
