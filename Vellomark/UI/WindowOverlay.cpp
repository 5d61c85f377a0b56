#include "UI/WindowOverlay.h"

#include "UI/FocusRing.h"

#include <QApplication>
#include <QEvent>

namespace vellomark::ui {

WindowOverlay::WindowOverlay(QWidget* host, const QString& name)
    : QWidget(host), previousFocus_(QApplication::focusWidget())
{
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    if (host != nullptr) {
        host->installEventFilter(this);
    }
}

void WindowOverlay::open()
{
    if (parentWidget() != nullptr) {
        setGeometry(parentWidget()->rect());
    }
    relayout();
    raise();
    show();
}

bool WindowOverlay::closeOverlay(bool byKeyboard)
{
    if (!open_) {
        return false;
    }
    open_ = false;
    if (parentWidget() != nullptr) {
        parentWidget()->removeEventFilter(this);
    }
    const bool hadFocus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
    hide();
    QWidget* target =
        previousFocus_ != nullptr && previousFocus_->isVisible() ? previousFocus_.data() : nullptr;
    if (target == nullptr && hadFocus && parentWidget() != nullptr) {
        // What opened the overlay is gone: the focus goes to the window's first control.
        QWidget* window = parentWidget()->window();
        for (QWidget* w = window->nextInFocusChain(); w != nullptr && w != window;
             w = w->nextInFocusChain()) {
            if (w != this && !isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus) != 0) {
                target = w;
                break;
            }
        }
    }
    if (target != nullptr) {
        if (byKeyboard) {
            markKeyboardFocusChange(target);
        }
        target->setFocus(Qt::PopupFocusReason);
    }
    deleteLater();
    return true;
}

bool WindowOverlay::event(QEvent* event)
{
    if (open_ && event->type() == QEvent::LayoutRequest) {
        relayout(); // the content's size hint changed
    }
    if (event->type() == QEvent::Wheel) {
        // What the overlay's content leaves of a wheel stops here: a sheet or a popover is in
        // front of the page, and the page under it does not scroll.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool WindowOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (open_ && watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vellomark::ui
