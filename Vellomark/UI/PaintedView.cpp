/*
 * Sizes and draws a widget from functions its owner supplies. Setting the measure or the tool tip
 * runs refresh() at once; setting the painter just schedules a repaint, since drawing has no say
 * in the size.
 */
#include "UI/PaintedView.h"

#include "UI/PlainText.h"

#include <QPainter>

#include <cmath>

namespace vellomark::ui {

PaintedView::PaintedView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PaintedView::setMeasure(Measure measure)
{
    measure_ = std::move(measure);
    refresh();
}

void PaintedView::setPainter(Paint paint)
{
    paint_ = std::move(paint);
    update();
}

void PaintedView::setToolTipText(ToolTip toolTip)
{
    toolTip_ = std::move(toolTip);
    refresh();
}

void PaintedView::refresh()
{
    setPlainToolTip(this, toolTip_ ? toolTip_() : QString());
    const QSize size = sizeHint();
    if (size != this->size()) {
        setFixedSize(size);
    }
    updateGeometry();
    update();
}

QSize PaintedView::sizeHint() const
{
    if (!measure_) {
        return {0, 0};
    }
    const QSizeF size = measure_();
    // Rounded up so that a fractional measure is not cut off: 20.2 × 9 becomes 21 × 9.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void PaintedView::paintEvent(QPaintEvent*)
{
    if (!paint_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_(painter, QRectF(rect()));
}

} // namespace vellomark::ui
