#include "UI/WindowOverlay.h"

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

bool WindowOverlay::closeOverlay()
{
    if (!open_) {
        return false;
    }
    open_ = false;
    if (parentWidget() != nullptr) {
        parentWidget()->removeEventFilter(this);
    }
    hide();
    if (previousFocus_ != nullptr && previousFocus_->isVisible()) {
        previousFocus_->setFocus(Qt::PopupFocusReason);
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
