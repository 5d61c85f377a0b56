/*
 * Picks the modal variant; the base class does all the building and painting.
 */
#include "FriendReminders/UI/FriendReminderRecordsModalHeader.h"

namespace vellomark {

FriendReminderRecordsModalHeader::FriendReminderRecordsModalHeader(QWidget* parent)
    : FriendReminderRecordsHeader(Variant::modal, parent)
{
}

} // namespace vellomark
