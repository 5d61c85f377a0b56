#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vellomark {

// The friend-reminders page's own decisions: who is selected, when a reminder may be sent
// and how tall the two top cards are.
struct FriendRemindersPageRules {
    // The eligible contacts, in the store's order, whose identifier is selected.
    static QList<FriendConnection> selectedContacts(const QList<FriendConnection>& contacts,
                                                    const QSet<QString>& selectedContactIDs);
    // The selection kept within the eligible contacts; when that leaves it empty, the first
    // eligible contact (if any) is selected.
    static QSet<QString> defaultSelection(const QList<FriendConnection>& contacts,
                                          const QSet<QString>& selectedContactIDs);
    // At least one recipient, all of them within what is left of today's send limit (20
    // while no profile is loaded), a message that is not blank, and no send running.
    static bool canSendReminder(const std::optional<FriendReminderProfile>& profile, qsizetype recipientCount,
                                const QString& message, bool isSendingReminder);
    // The shared height of the invite-code and add-contact cards.
    static double topRowHeight(const std::optional<FriendReminderProfile>& profile, bool previewShowing,
                               bool hasIncomingRequests);
    // Whether the profile has a nickname that is not blank.
    static bool hasNickname(const std::optional<FriendReminderProfile>& profile);
};

} // namespace vellomark
