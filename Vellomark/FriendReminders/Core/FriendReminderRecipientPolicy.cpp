/*
 * Narrows contact lists in single passes that copy the matches and keep the given order. The two
 * filters are independent: addableContacts looks only at identifiers, so a caller that wants
 * remindable contacts alone has to pass it the result of eligibleContacts.
 */
#include "FriendReminders/Core/FriendReminderRecipientPolicy.h"

namespace vellomark {

QList<FriendConnection>
FriendReminderRecipientPolicy::eligibleContacts(const QList<FriendConnection>& contacts)
{
    QList<FriendConnection> eligible;
    for (const FriendConnection& contact : contacts) {
        if (contact.status.toUpper() == QLatin1String("ACTIVE") && contact.iCanRemindThem) {
            eligible.append(contact);
        }
    }
    return eligible;
}

QList<FriendConnection>
FriendReminderRecipientPolicy::addableContacts(const QList<FriendConnection>& contacts,
                                               const QSet<QString>& selectedContactIDs)
{
    QList<FriendConnection> addable;
    for (const FriendConnection& contact : contacts) {
        if (!selectedContactIDs.contains(contact.connectionID)) {
            addable.append(contact);
        }
    }
    return addable;
}

} // namespace vellomark
