#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <QList>
#include <QSet>
#include <QString>

namespace vellomark {

// Which contacts a timed reminder may go to.
struct FriendReminderRecipientPolicy {
    // The active contacts (status "ACTIVE" in any letter case) that the user may remind,
    // in the given order. Muting and the other direction do not matter.
    static QList<FriendConnection> eligibleContacts(const QList<FriendConnection>& contacts);
    // The given contacts not yet chosen, in the given order.
    static QList<FriendConnection> addableContacts(const QList<FriendConnection>& contacts,
                                                   const QSet<QString>& selectedContactIDs);
};

} // namespace vellomark
