/*
 * Keeps a separate widget aligned beneath a target, as a child of a surface found by walking up
 * from the target. The work meets in sync(), which picks the surface, then re-parents, stacks,
 * sizes and shows the underlay. Event filters on the target and on the ancestors below the surface
 * call it when one of them moves or changes. The caller's painter runs through paintWith(), both
 * for real paints and for one early run off screen.
 */
#include "UI/DecorationUnderlay.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace vellomark::ui {

namespace {

constexpr auto kSurfaceProperty = "vellomarkDecorationSurface";

} // namespace

DecorationUnderlay::DecorationUnderlay(QWidget* target, qreal overflow, Painter paint)
    : QWidget(nullptr), target_(target), overflow_(overflow), paint_(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Pixels the painter leaves alone must keep showing the surface beneath.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (target_ != nullptr) {
        // This filter stays for the underlay's whole life, apart from those in watched_, which are
        // replaced whenever the chain changes.
        target_->installEventFilter(this);
        // The underlay goes away with its target.
        connect(target_, &QObject::destroyed, this, &QObject::deleteLater);
    }
    sync();
}

DecorationUnderlay::~DecorationUnderlay()
{
    for (const QPointer<QWidget>& widget : watched_) {
        if (widget != nullptr) {
            widget->removeEventFilter(this);
        }
    }
    if (target_ != nullptr) {
        target_->removeEventFilter(this);
    }
}

void DecorationUnderlay::markAsDecorationSurface(QWidget* widget)
{
    if (widget != nullptr) {
        widget->setProperty(kSurfaceProperty, true);
    }
}

void DecorationUnderlay::setOverflow(qreal overflow)
{
    overflow_ = overflow;
    sync();
}

// The walk starts at the target's parent, so the target is never its own surface. Nothing is
// returned when the target has no parent, and sync() then hides the underlay.
QWidget* DecorationUnderlay::findSurface() const
{
    if (target_ == nullptr) {
        return nullptr;
    }
    QWidget* widget = target_->parentWidget();
    while (widget != nullptr) {
        // A widget that fills its background would cover an underlay placed further up.
        if (widget->isWindow() || widget->autoFillBackground() ||
            widget->property(kSurfaceProperty).toBool()) {
            return widget;
        }
        QWidget* parent = widget->parentWidget();
        if (parent != nullptr && qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) != nullptr &&
            static_cast<QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent) {
            return widget; // the widget a scroll area scrolls
        }
        widget = parent;
    }
    return nullptr;
}

// Watches the widgets strictly between target and surface: when one moves, the target shifts on
// the surface without getting an event itself. The surface is read from parentWidget(), so the
// underlay must be re-parented first.
void DecorationUnderlay::watchChain()
{
    for (const QPointer<QWidget>& widget : watched_) {
        if (widget != nullptr) {
            widget->removeEventFilter(this);
        }
    }
    watched_.clear();
    QWidget* surface = parentWidget();
    if (target_ == nullptr) {
        return;
    }
    for (QWidget* widget = target_->parentWidget(); widget != nullptr && widget != surface;
         widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_ << widget;
    }
}

void DecorationUnderlay::sync()
{
    if (target_ == nullptr) {
        hide();
        return;
    }
    QWidget* surface = findSurface();
    if (surface == nullptr) {
        hide();
        return;
    }
    // Re-parenting also hides a widget; setVisible() further down brings it back.
    if (parentWidget() != surface) {
        setParent(surface);
        watchChain();
    }
    // Stack just below the child of the surface that holds the target.
    QWidget* branch = target_;
    // Only siblings can be stacked against each other. With surface, panel and card nested in that
    // order and the card as target, this climbs to the panel.
    while (branch->parentWidget() != surface) {
        branch = branch->parentWidget();
    }
    stackUnder(branch);
    const QPoint origin = target_->mapTo(surface, QPoint(0, 0));
    // Rounded up so that a fractional overflow is not clipped: 7.2 gives 8. A negative one counts
    // as 0.
    const int margin = static_cast<int>(std::ceil(std::max<qreal>(0, overflow_)));
    setGeometry(QRect(origin, target_->size()).adjusted(-margin, -margin, margin, margin));
    // Asks whether the target would show if the surface did, so the answer also holds before the
    // window is shown.
    setVisible(target_->isVisibleTo(surface));
    update();
    // preparing_ is never reset, so the early run is scheduled at most once.
    if (!painted_ && !preparing_ && isVisible()) {
        preparing_ = true;
        QTimer::singleShot(0, this, &DecorationUnderlay::prepareFirstPaint);
    }
}

void DecorationUnderlay::prepareFirstPaint()
{
    if (painted_ || target_ == nullptr || !paint_ || !isVisible()) {
        return;
    }
    // Drawn where the first frame will draw it; one pixel of it is kept, for nothing.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Matches the screen's scale, so that anything the painter keeps per scale fits the first
    // frame.
    scratch.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(&scratch);
    paintWith(painter);
}

void DecorationUnderlay::paintWith(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The target's corner in the underlay's own coordinates: a target at (20, 30) with a margin of
    // 8 puts the underlay at (12, 22) and gives (8, 8).
    const QPoint origin = target_->mapTo(parentWidget(), QPoint(0, 0)) - pos();
    paint_(painter, QRectF(origin, target_->size()));
}

bool DecorationUnderlay::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    // A widget hidden or shown before its window was ever shown gets only these.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        if (event->type() == QEvent::ZOrderChange && watched != target_) {
            break;
        }
        sync();
        // sync() rebuilds the chain only when the surface changed, but a move to another parent on
        // the same surface changes the widgets in between too.
        if (event->type() == QEvent::ParentChange) {
            watchChain();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DecorationUnderlay::paintEvent(QPaintEvent*)
{
    if (target_ == nullptr || !paint_) {
        return;
    }
    painted_ = true;
    QPainter painter(this);
    paintWith(painter);
}

} // namespace vellomark::ui
