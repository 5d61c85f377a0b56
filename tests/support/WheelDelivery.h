#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace vellomark::test {

// Turns the wheel by `notches` (negative: towards the user, so the page moves down) with the
// pointer at `local` in `target`, as a window system's wheel reaches widgets: first the
// widget under the pointer, or the nearest parent that takes the focus by wheel, gets the
// focus; then the event goes to the widget under the pointer and on to each parent until
// one accepts it. (Qt lets only spontaneous events travel on, and a test cannot send one,
// so the walk is done here.) Returns the widget that accepted the event, or null.
inline QWidget* turnWheel(QWidget* target, QPoint local, int notches = -1)
{
    QWidget* receiver = target;
    if (QWidget* child = target->childAt(local)) {
        local = child->mapFrom(target, local);
        receiver = child;
    }
    QPoint point = local;
    for (QWidget* widget = receiver; widget != nullptr; widget = widget->parentWidget()) {
        if (widget->isEnabled() && widget->rect().contains(point) &&
            (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            widget->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (widget->isWindow() || widget->hasFocus()) {
            break;
        }
        point += widget->pos();
    }
    QPointF position = local;
    for (QWidget* widget = receiver; widget != nullptr; widget = widget->parentWidget()) {
        QWheelEvent event(position, widget->mapToGlobal(position), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        event.setAccepted(true);
        QApplication::sendEvent(widget, &event);
        if (event.isAccepted()) {
            return widget;
        }
        if (widget->isWindow()) {
            break;
        }
        position += widget->pos();
    }
    return nullptr;
}

// The same over the centre of `target`.
inline QWidget* turnWheel(QWidget* target, int notches = -1)
{
    return turnWheel(target, target->rect().center(), notches);
}

} // namespace vellomark::test
