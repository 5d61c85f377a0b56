#include "UI/WindowOverlay.h"

#include "UI/Accessibility.h"
#include "UI/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>

namespace vellomark::ui {

WindowOverlay::WindowOverlay(QWidget* host, const QString& name) : QWidget(host)
{
    // Where the focus goes back to: what has it now, and when that is inside another overlay
    // (a sheet opened from a sheet), where that overlay gives it back, in case it closes first.
    QWidget* focus = QApplication::focusWidget();
    returnChain_ << focus;
    for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<WindowOverlay*>(w)) {
            returnChain_ << overlay->returnChain_;
            break;
        }
    }
    setObjectName(name);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    if (host != nullptr) {
        host->installEventFilter(this);
    }
}

WindowOverlay* WindowOverlay::frontOverlay(QWidget* host)
{
    if (host == nullptr) {
        return nullptr;
    }
    // Raising a view moves it to the end of its parent's children: the last is in front.
    const QObjectList& children = host->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* overlay = qobject_cast<WindowOverlay*>(*it);
        if (overlay != nullptr && overlay->isOpen()) {
            return overlay;
        }
    }
    return nullptr;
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
    if (!hadFocus && QApplication::focusWidget() != nullptr) {
        // The keyboard is elsewhere (in a sheet opened over this one): it stays there.
        hide();
        deleteLater();
        return true;
    }
    // A screen reader hears where the focus lands, once: not the control of the closing overlay
    // that Qt passes the focus to as the overlay hides.
    const FocusAnnouncementHold hold;
    QWidget* target = nullptr;
    for (const QPointer<QWidget>& candidate : std::as_const(returnChain_)) {
        if (candidate != nullptr && candidate->isVisible() && candidate->isEnabled() &&
            candidate->window() == window()) {
            target = candidate;
            break;
        }
    }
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
    hide();
    deleteLater();
    return true;
}

QWidget* WindowOverlay::firstControlIn(QWidget* content)
{
    if (content == nullptr) {
        return nullptr;
    }
    QWidget* firstStop = nullptr;
    for (QWidget* w = content->nextInFocusChain(); w != nullptr && w != content; w = w->nextInFocusChain()) {
        // A view that only scrolls others is no control of its own.
        if (content->isAncestorOf(w) && w->isVisibleTo(content->window()) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) != 0 && qobject_cast<QScrollArea*>(w) == nullptr) {
            if ((w->focusPolicy() & Qt::ClickFocus) != 0) {
                return w;
            }
            firstStop = firstStop != nullptr ? firstStop : w;
        }
    }
    return firstStop;
}

void WindowOverlay::focusFirstControl(QWidget* content)
{
    if (QWidget* first = firstControlIn(content)) {
        first->setFocus(Qt::PopupFocusReason);
    } else {
        setFocus(Qt::PopupFocusReason);
    }
}

bool WindowOverlay::focusNextPrevChild(bool next)
{
    QWidget* current = QApplication::focusWidget();
    QWidget* candidate = current != nullptr ? current : this;
    for (int guard = 0; guard < 1000; ++guard) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == nullptr || candidate == current) {
            break;
        }
        // A view that hands its focus to another (a spin box's line edit) is not a stop of its
        // own: taking it would land back where the focus is.
        if (candidate != this && isAncestorOf(candidate) && candidate->isVisibleTo(this) &&
            candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus) != 0 &&
            candidate->focusProxy() == nullptr) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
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
