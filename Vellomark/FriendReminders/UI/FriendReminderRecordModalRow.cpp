/*
 * Adds a hover fill to the modal variant of the record row. Enter and leave set one flag and ask
 * for a repaint; the base row's paintEvent() then calls paintBackground(), which draws from that
 * flag beneath the hairline.
 */
#include "FriendReminders/UI/FriendReminderRecordModalRow.h"

#include "FriendReminders/UI/FriendListParts.h"

#include <QPainter>

namespace vellomark {

FriendReminderRecordModalRow::FriendReminderRecordModalRow(const FriendReminderRecord& record,
                                                           bool isAddedToToday, const QDateTime& now,
                                                           Actions actions, QWidget* parent)
    : FriendReminderRecordRow(Variant::modal, record, isAddedToToday, now, std::move(actions), parent)
{
    setAttribute(Qt::WA_Hover);
}

void FriendReminderRecordModalRow::paintBackground(QPainter& painter)
{
    paintFriendListRowHover(painter, rect(), hovering_);
}

void FriendReminderRecordModalRow::enterEvent(QEnterEvent* event)
{
    FriendReminderRecordRow::enterEvent(event);
    hovering_ = true;
    update();
}

// Qt sends no leave event when the pointer moves onto a child, so the fill stays while an action
// button is under the pointer.
void FriendReminderRecordModalRow::leaveEvent(QEvent* event)
{
    FriendReminderRecordRow::leaveEvent(event);
    hovering_ = false;
    update();
}

} // namespace vellomark
