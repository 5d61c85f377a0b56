/*
 * Places, paints and closes a bubble that points at an anchor widget inside that widget's window.
 * The factory checks its pointers and the constructor wires everything up and opens the overlay.
 * relayout() is where the body, the arrow tip and the side are computed; painting, hit testing and
 * the geometry getters only read those stored values. Escape, outside clicks, close() and the
 * anchor's hiding or destruction all end in finish().
 */
#include "UI/PopoverPresenter.h"

#include "UI/Accessibility.h"
#include "UI/Shadows.h"
#include "UI/Shapes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vellomark::ui {

namespace {

const ShadowSpec kPopoverShadow{QColor(0, 0, 0, 46), 14, QPointF(0, 4)};
const QColor kPopoverStroke(0, 0, 0, 26);

} // namespace

// On a null argument the content is left untouched, so it still belongs to the caller. Otherwise
// the popover owns it and is itself deleted after closing, so the returned pointer should not be
// kept unguarded.
PopoverPresenter* PopoverPresenter::show(QWidget* anchor, QWidget* content, const PopoverOptions& options)
{
    if (anchor == nullptr || content == nullptr || anchor->window() == nullptr) {
        return nullptr;
    }
    return new PopoverPresenter(anchor->window(), anchor, content, options);
}

PopoverPresenter::PopoverPresenter(QWidget* window, QWidget* anchor, QWidget* content,
                                   const PopoverOptions& options)
    : WindowOverlay(window, QStringLiteral("vellomarkPopover")), anchor_(anchor), content_(content),
      options_(options)
{
    AccessibleTraits traits;
    traits.role = QAccessible::Dialog;
    // Read at each query, so a later change of the content's name is picked up; the guarded
    // pointer gives an empty name once the content is gone.
    traits.name = [this] { return content_ != nullptr ? content_->accessibleName() : QString(); };
    setAccessibleTraits(this, std::move(traits));
    content_->setParent(this);
    anchor_->installEventFilter(this);
    connect(anchor_, &QObject::destroyed, this, &PopoverPresenter::close);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    content_->show();
    open();
    if (ui::accessibleEventsWanted()) {
        QAccessibleEvent event(this, QAccessible::DialogStart);
        ui::sendAccessibleEvent(&event);
    }
    focusFirstControl(content_);
}

QRect PopoverPresenter::bubbleGeometry() const
{
    return body_.toAlignedRect().translated(pos());
}

// All geometry here is in the popover's own coordinates.
void PopoverPresenter::relayout()
{
    if (anchor_ == nullptr || content_ == nullptr || parentWidget() == nullptr) {
        return;
    }
    const QRectF area = QRectF(rect()).adjusted(options_.windowMargin, options_.windowMargin,
                                                -options_.windowMargin, -options_.windowMargin);
    // The popover covers the window, so window coordinates less its own position are its own.
    const QRectF anchorRect(anchor_->mapTo(parentWidget(), QPoint(0, 0)) - pos(), anchor_->size());
    const int pad = options_.padding;
    QSize hint =
        content_->sizeHint().expandedTo(content_->minimumSizeHint()).expandedTo(content_->minimumSize());
    // With neither a layout nor a minimum size the hint comes out as 0 × 0, which is valid but
    // empty.
    if (!hint.isValid() || hint.isEmpty()) {
        hint = content_->size(); // a view without a layout: take it as it is
    }
    hint = hint.boundedTo(content_->maximumSize());
    const qreal bodyWidth = std::min<qreal>(hint.width() + 2 * pad, area.width());
    const int contentWidth = std::max(0, static_cast<int>(bodyWidth) - 2 * pad);
    // Asked only after the width has been cut to the window, so wrapped text gets the height it
    // needs at its real width.
    const int contentHeight =
        content_->hasHeightForWidth() ? content_->heightForWidth(contentWidth) : hint.height();
    qreal bodyHeight = contentHeight + 2 * pad;

    const qreal reach = options_.gap + options_.arrowHeight;
    const qreal roomBelow = area.bottom() - (anchorRect.bottom() + reach);
    const qreal roomAbove = (anchorRect.top() - reach) - area.top();
    // Opens above only if the body does not fit below and there is more room above. With the
    // default options, a 400 × 300 window, an anchor spanning y 200 to 224 and 200 × 100 content,
    // the body is 124 high, with 56 free below and 180 above: it opens above, with its top at 200
    // - 12 - 124 = 64.
    above_ = roomBelow < bodyHeight && roomAbove > roomBelow;
    bodyHeight = std::min(bodyHeight, std::max<qreal>(0, above_ ? roomAbove : roomBelow));

    const qreal tipX = anchorRect.center().x();
    qreal left =
        std::clamp(tipX - bodyWidth / 2, area.left(), std::max(area.left(), area.right() - bodyWidth));
    const qreal top = above_ ? anchorRect.top() - reach - bodyHeight : anchorRect.bottom() + reach;
    body_ = QRectF(std::round(left), std::round(top), std::round(bodyWidth), std::round(bodyHeight));
    // Keeps the arrow's base on the straight part of the edge, clear of the rounded corners, even
    // when the body was pushed sideways by the window margin.
    arrowTip_ = QPointF(std::clamp(tipX, body_.left() + options_.cornerRadius + options_.arrowWidth / 2,
                                   body_.right() - options_.cornerRadius - options_.arrowWidth / 2),
                        above_ ? anchorRect.top() - options_.gap : anchorRect.bottom() + options_.gap);
    content_->setGeometry(body_.toRect().adjusted(pad, pad, -pad, -pad));
    update();
}

QPainterPath PopoverPresenter::bubblePath() const
{
    QPainterPath path = continuousRoundedRect(body_, options_.cornerRadius);
    const qreal half = options_.arrowWidth / 2;
    const qreal baseY = above_ ? body_.bottom() : body_.top();
    QPainterPath arrow;
    // The base starts one unit inside the body, so the two shapes overlap and unite into one
    // outline with no line across the arrow's foot.
    arrow.moveTo(arrowTip_.x() - half, baseY + (above_ ? -1 : 1));
    arrow.lineTo(arrowTip_);
    arrow.lineTo(arrowTip_.x() + half, baseY + (above_ ? -1 : 1));
    arrow.closeSubpath();
    return path.united(arrow).simplified();
}

void PopoverPresenter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = bubblePath();
    paintShadow(painter, path, kPopoverShadow, QRectF(rect()));
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(kPopoverStroke, 1));
    painter.drawPath(path);
}

void PopoverPresenter::close()
{
    finish(false);
}

void PopoverPresenter::finish(bool byKeyboard)
{
    // The end of the dialog is announced while the overlay is still open, hence before
    // closeOverlay().
    if (ui::accessibleEventsWanted() && isOpen()) {
        QAccessibleEvent event(this, QAccessible::DialogEnd);
        ui::sendAccessibleEvent(&event);
    }
    // The signal fires only when closeOverlay() reports true. It is sent from this object, which
    // must therefore outlive that call.
    if (closeOverlay(byKeyboard)) {
        emit closed();
    }
}

void PopoverPresenter::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the popover alone: whatever lies under it (a sheet) stays open.
    if (event->key() == Qt::Key_Escape) {
        finish(true);
    }
    // Every key that gets here is used up, so none travels on to the parent window.
    event->accept();
}

void PopoverPresenter::mousePressEvent(QMouseEvent* event)
{
    // Tests the body alone, so a press on the arrow also closes the popover.
    if (!body_.contains(event->position())) {
        close();
    }
    event->accept();
}

// Watches the anchor without consuming its events: the base class still gets each one.
bool PopoverPresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (isOpen() && watched == anchor_) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            relayout();
        } else if (event->type() == QEvent::Hide) {
            close();
        }
    }
    return WindowOverlay::eventFilter(watched, event);
}

} // namespace vellomark::ui
