/*
 * Paints a black disc and then the plane mark over it, inside the rectangle from planeFrame(), in
 * a widget whose size is fixed at construction.
 */
#include "MainWindow/AccountPlaneAvatar.h"

#include "UI/Colors.h"
#include "UI/PixelPlaneMark.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellomark {

AccountPlaneAvatar::AccountPlaneAvatar(qreal size, qreal planeWidth, QWidget* parent)
    : QWidget(parent), size_(size), planeWidth_(planeWidth)
{
    // Rounded up so that a fractional disc is not clipped: 30.5 gets a 31 pixel widget.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
}

QRectF AccountPlaneAvatar::planeFrame() const
{
    // The floor applies below a width of 40: 30 would give 13.5 and gets 18, while 60 gives 27.
    const qreal height = std::max(planeWidth_ * 0.45, 18.0);
    return {(size_ - planeWidth_) / 2, (size_ - height) / 2, planeWidth_, height};
}

QSize AccountPlaneAvatar::sizeHint() const
{
    return size();
}

void AccountPlaneAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(0, 0, size_, size_));
    const PixelPlaneMark plane(ui::srgb(0.18, 0.42, 1.0), false, PixelPlaneMarkVariant::Compact);
    plane.paint(painter, planeFrame(), 0);
}

} // namespace vellomark
