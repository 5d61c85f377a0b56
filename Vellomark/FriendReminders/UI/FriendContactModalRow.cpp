/*
 * Adds hover feedback to the contact row: entering or leaving flips hovering_ and schedules a
 * repaint, and the base paintEvent then calls paintBackground, which draws under the hairline.
 */
#include "FriendReminders/UI/FriendContactModalRow.h"

#include "FriendReminders/UI/FriendListParts.h"

#include <QPainter>

namespace vellomark {

FriendContactModalRow::FriendContactModalRow(const FriendConnection& contact, bool isSelected,
                                             Actions actions, QWidget* parent)
    : FriendContactRow(Variant::modal, contact, isSelected, std::move(actions), parent)
{
    // Lets Qt send hover events and repaint the widget on enter and leave.
    setAttribute(Qt::WA_Hover);
}

void FriendContactModalRow::paintBackground(QPainter& painter)
{
    paintFriendListRowHover(painter, rect(), hovering_);
}

void FriendContactModalRow::enterEvent(QEnterEvent* event)
{
    FriendContactRow::enterEvent(event);
    hovering_ = true;
    update();
}

void FriendContactModalRow::leaveEvent(QEvent* event)
{
    FriendContactRow::leaveEvent(event);
    hovering_ = false;
    update();
}

} // namespace vellomark
