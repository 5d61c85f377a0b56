/*
 * Draws a ring of spokes whose brightness trails behind a rotating lead, and repaints it from a
 * timer that runs between the show and hide events. The timer holds no animation state: each
 * repaint takes its phase from the monotonic clock, so separate indicators turn in step and a late
 * tick skips ahead instead of slowing the turn. The static paint gets everything as arguments, so
 * the ring can be drawn without an indicator widget.
 */
#include "UI/ActivityIndicator.h"

#include "UI/Colors.h"

#include <QDeadlineTimer>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace vellomark::ui {

namespace {

constexpr int kSpokes = 12;
// Integer division gives 83 ms, about one repaint per spoke step.
constexpr int kFrameIntervalMs = 1000 / kSpokes;

} // namespace

ActivityIndicator::ActivityIndicator(QWidget* parent, int size)
    : QWidget(parent), tint_(srgb(0.48, 0.51, 0.56))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_ = new QTimer(this);
    timer_->setInterval(kFrameIntervalMs);
    connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

qreal ActivityIndicator::currentPhase()
{
    const qint64 ms = QDeadlineTimer::current().deadline();
    return static_cast<qreal>(ms % 1000) / 1000.0;
}

void ActivityIndicator::paint(QPainter& painter, const QRectF& frame, qreal phase, const QColor& tint)
{
    const qreal side = std::min(frame.width(), frame.height());
    if (side <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.center());
    // Phase 0.345 gives floor(4.14), spoke 4; the remainder brings a phase of exactly 1 back to
    // spoke 0.
    const int lead = static_cast<int>(std::floor(phase * kSpokes)) % kSpokes;
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(std::max<qreal>(1.2, side / 9));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is fully drawn, the ones behind it fade out.
        const int behind = (lead - i + kSpokes) % kSpokes;
        // With 0 to 11 steps behind, opacity falls from 1.0 to 0.25, so no spoke vanishes.
        pen.setColor(withOpacity(tint, 1.0 - 0.75 * behind / (kSpokes - 1)));
        painter.setPen(pen);
        // The quarter turn back puts spoke 0 at the top.
        const qreal angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        painter.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         QPointF(std::cos(angle) * (outer - pen.widthF() / 2),
                                 std::sin(angle) * (outer - pen.widthF() / 2)));
    }
    painter.restore();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), currentPhase(), tint_);
}

void ActivityIndicator::setTint(const QColor& tint)
{
    tint_ = tint;
    update();
}

void ActivityIndicator::showEvent(QShowEvent* event)
{
    timer_->start();
    QWidget::showEvent(event);
}

void ActivityIndicator::hideEvent(QHideEvent* event)
{
    timer_->stop();
    QWidget::hideEvent(event);
}

} // namespace vellomark::ui
