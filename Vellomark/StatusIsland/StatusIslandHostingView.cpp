/*
 * Turns pointer events into inside or outside calls on onHoverStateChanged, and keeps one root
 * view stretched over the whole widget. Each enter and move is tested and reported even when the
 * answer has not changed, so the callback receives repeats.
 */
#include "StatusIsland/StatusIslandHostingView.h"

#include "StatusIsland/StatusIslandFloatingView.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace vellomark {

StatusIslandHostingView::StatusIslandHostingView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt sends moves only while a button is held, and crossing the frame's edge
    // within the widget would go unreported.
    setMouseTracking(true);
}

void StatusIslandHostingView::setRootView(StatusIslandFloatingView* rootView)
{
    // Setting the current view again must not reach the delete below, which would leave rootView_
    // dangling.
    if (rootView_ == rootView) {
        return;
    }
    delete rootView_;
    rootView_ = rootView;
    if (rootView_) {
        rootView_->setParent(this);
        rootView_->setGeometry(rect());
        rootView_->show();
    }
}

bool StatusIslandHostingView::isPointInsideHitTestFrame(const QPointF& point) const
{
    return hitTestFrame_.adjusted(-hitTestSlop_, -hitTestSlop_, hitTestSlop_, hitTestSlop_).contains(point);
}

void StatusIslandHostingView::report(bool isInside)
{
    if (onHoverStateChanged) {
        onHoverStateChanged(isInside);
    }
}

void StatusIslandHostingView::enterEvent(QEnterEvent* event)
{
    report(isPointInsideHitTestFrame(event->position()));
}

void StatusIslandHostingView::leaveEvent(QEvent*)
{
    report(false);
}

void StatusIslandHostingView::mouseMoveEvent(QMouseEvent* event)
{
    report(isPointInsideHitTestFrame(event->position()));
    QWidget::mouseMoveEvent(event);
}

void StatusIslandHostingView::resizeEvent(QResizeEvent*)
{
    if (rootView_) {
        rootView_->setGeometry(rect());
    }
}

} // namespace vellomark
