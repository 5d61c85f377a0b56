/*
 * Child widgets paint after their parent, so the content lies on the card that paintEvent() fills
 * over the whole widget with radius 8.
 */
#include "FriendReminders/UI/FriendReminderCard.h"

#include "UI/RootTheme.h"
#include "UI/Shapes.h"

#include <QPainter>

namespace vellomark {

FriendReminderCard::FriendReminderCard(QWidget* parent) : QWidget(parent)
{
}

void FriendReminderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintRoundedCard(painter, QRectF(rect()), 8, RootTheme::panel(), RootTheme::panelStroke());
}

} // namespace vellomark
