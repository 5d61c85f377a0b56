/*
 * Paints a letter in a filled circle, with letter and colour both derived from the name by
 * FriendAvatarRules. Nothing derived is stored, so a new name needs only a repaint.
 */
#include "FriendReminders/UI/FriendAvatar.h"

#include "FriendReminders/Core/FriendAvatarRules.h"
#include "UI/Colors.h"
#include "UI/Fonts.h"

#include <QPainter>
#include <QtMath>

namespace vellomark {

FriendAvatar::FriendAvatar(const QString& name, qreal size, QWidget* parent)
    : QWidget(parent), name_(name), size_(size)
{
    // Widgets have whole-number sizes; rounding up keeps a circle of 30.5 inside a widget of 31.
    setFixedSize(qCeil(size), qCeil(size));
}

void FriendAvatar::setName(const QString& name)
{
    name_ = name;
    update();
}

QString FriendAvatar::letter() const
{
    return FriendAvatarRules::letter(name_);
}

QColor FriendAvatar::fill() const
{
    const FriendAvatarRules::Fill fill = FriendAvatarRules::fill(name_);
    return ui::srgb(fill.red, fill.green, fill.blue);
}

qreal FriendAvatar::letterSize() const
{
    // The floor takes over below about 30.6: size 30 would give 10.8 and gets 11, size 44 gives
    // 15.84.
    return std::max(size_ * 0.36, 11.0);
}

void FriendAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 1 wide and centred on the edge, so half of it lies outside this rectangle. At
    // size 40 the outline covers exactly 0 to 40.
    const QRectF circle(0.5, 0.5, size_ - 1, size_ - 1);
    painter.setPen(QPen(ui::whiteAt(0.9), 1));
    painter.setBrush(fill());
    painter.drawEllipse(circle);
    painter.setFont(ui::systemFont(letterSize(), ui::FontWeight::heavy, ui::FontDesign::rounded));
    // drawText() uses the pen, which still holds the translucent outline colour.
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, letter());
}

} // namespace vellomark
