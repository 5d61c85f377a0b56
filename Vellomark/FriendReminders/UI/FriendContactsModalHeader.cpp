/*
 * Selects the modal variant of FriendContactsHeader, which does all layout and painting.
 */
#include "FriendReminders/UI/FriendContactsModalHeader.h"

namespace vellomark {

FriendContactsModalHeader::FriendContactsModalHeader(QWidget* parent)
    : FriendContactsHeader(Variant::modal, parent)
{
}

} // namespace vellomark
