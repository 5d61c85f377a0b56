#pragma once

#include "Core/AppCopy.h"
#include "FriendReminders/Core/FriendReminderTone.h"
#include "FriendReminders/Service/FriendReminderModels.h"

#include <QList>

namespace vellomark {

// What a contact row shows of one connection, shared by the panel row and the modal row.
struct FriendContactRowRules {
    // Every rule first sorts the connection into one of these, in this order.
    enum class State { active, incomingRequest, outgoingRequest, other };
    // What the actions cell holds.
    enum class Actions { iconButtons, acceptReject, waitingCancel, none };

    struct Badge {
        QString title;
        FriendReminderTone tone;
        bool operator==(const Badge&) const = default;
    };
    // One icon button of an active row.
    struct IconButton {
        QString systemImage;
        FriendReminderTone tone;
        QString title;
        bool operator==(const IconButton&) const = default;
    };

    static State state(const FriendConnection& contact);
    // The may-remind column.
    static Badge permissionBadge(const FriendConnection& contact, const AppCopy& copy);
    // The may-be-reminded column.
    static Badge receiveBadge(const FriendConnection& contact, const AppCopy& copy);
    // The state word and the colour of its dot; muted decides first.
    static Badge status(const FriendConnection& contact, const AppCopy& copy);
    // The modal row's subtitle, from the request tests alone.
    static QString modalSubtitle(const FriendConnection& contact, const AppCopy& copy);
    // The today cell: the count received today over a fixed 10.
    static QString todayText(const FriendConnection& contact);
    // The buttons of the row, given which request closures the list handed in.
    static Actions actions(const FriendConnection& contact, bool hasAcceptAndReject, bool hasCancel);
    // Select, may remind, mute, remove, in this order.
    static QList<IconButton> iconButtons(const FriendConnection& contact, bool isSelected,
                                         const AppCopy& copy);
};

} // namespace vellomark
