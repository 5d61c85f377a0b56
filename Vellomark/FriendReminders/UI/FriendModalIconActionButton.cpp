/*
 * Draws a 30 by 30 icon button by hand and runs the given callback on a click. Entering and
 * leaving the widget flip one hover flag and ask for a repaint; painting then derives both
 * opacities from that flag, so no second state has to be kept in step.
 */
#include "FriendReminders/UI/FriendModalIconActionButton.h"

#include "UI/Colors.h"
#include "UI/KeyboardButton.h"
#include "UI/PlainText.h"
#include "UI/Shapes.h"
#include "UI/Symbols.h"

#include <QPainter>

namespace vellomark {

FriendModalIconActionButton::FriendModalIconActionButton(const QString& systemImage, const QString& title,
                                                         const QColor& color, std::function<void()> action,
                                                         QWidget* parent)
    : QAbstractButton(parent), symbol_(systemImage), color_(color)
{
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    ui::setPlainToolTip(this, title);
    setAccessibleName(title);
    ui::makeKeyboardButton(this, ui::RingShape::roundedRect(7));
    // Calling an empty std::function throws, so a button made without an action ignores the click.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

void FriendModalIconActionButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void FriendModalIconActionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void FriendModalIconActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Under the pointer the fill goes from 0.08 to 0.14 and the outline from 0.12 to 0.22.
    ui::paintRoundedCard(painter, QRectF(rect()), 7, ui::withOpacity(color_, fillOpacity()),
                         ui::withOpacity(color_, outlineOpacity()));
    ui::paintSymbol(painter, QRectF(rect()), symbol_, 13, color_, ui::FontWeight::semibold);
}

} // namespace vellomark
