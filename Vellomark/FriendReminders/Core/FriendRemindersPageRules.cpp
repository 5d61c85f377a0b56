/*
 * Decides the page's selection, send button and card height from plain values, keeping no state of
 * its own. Both selection rules start from eligibleContacts, so an identifier whose contact may no
 * longer be reminded drops out of the result.
 */
#include "FriendReminders/Core/FriendRemindersPageRules.h"

#include "Core/TextMetrics.h"
#include "FriendReminders/Core/FriendReminderRecipientPolicy.h"

#include <algorithm>

namespace vellomark {

QList<FriendConnection> FriendRemindersPageRules::selectedContacts(const QList<FriendConnection>& contacts,
                                                                   const QSet<QString>& selectedContactIDs)
{
    QList<FriendConnection> selected;
    for (const FriendConnection& contact : FriendReminderRecipientPolicy::eligibleContacts(contacts)) {
        if (selectedContactIDs.contains(contact.connectionID)) {
            selected.append(contact);
        }
    }
    return selected;
}

QSet<QString> FriendRemindersPageRules::defaultSelection(const QList<FriendConnection>& contacts,
                                                         const QSet<QString>& selectedContactIDs)
{
    const QList<FriendConnection> eligible = FriendReminderRecipientPolicy::eligibleContacts(contacts);
    QSet<QString> kept;
    for (const FriendConnection& contact : eligible) {
        if (selectedContactIDs.contains(contact.connectionID)) {
            kept.insert(contact.connectionID);
        }
    }
    // With B selected but no longer eligible and A and C eligible, the result is A alone. It stays
    // empty only when nobody is eligible.
    if (kept.isEmpty() && !eligible.isEmpty()) {
        kept.insert(eligible.first().connectionID);
    }
    return kept;
}

bool FriendRemindersPageRules::canSendReminder(const std::optional<FriendReminderProfile>& profile,
                                               qsizetype recipientCount, const QString& message,
                                               bool isSendingReminder)
{
    const qint64 limit = profile ? profile->dailySendLimit : 20;
    const qint64 sent = profile ? profile->todaySentCount : 0;
    if (limit <= 0 || recipientCount == 0) {
        return false;
    }
    // Reaching the limit exactly is allowed: with a limit of 20 and 18 sent, two recipients pass
    // and three do not. A negative sent count is taken as 0, so it cannot raise the allowance.
    if (std::max<qint64>(sent, 0) + recipientCount > limit) {
        return false;
    }
    if (trimmedText(message).isEmpty()) {
        return false;
    }
    return !isSendingReminder;
}

double FriendRemindersPageRules::topRowHeight(const std::optional<FriendReminderProfile>& profile,
                                              bool previewShowing, bool hasIncomingRequests)
{
    // A missing nickname adds 42 to whichever base applies: a preview with incoming requests gives
    // 358 + 42 = 400, and neither gives 244 + 42 = 286.
    const double extra = hasNickname(profile) ? 0 : 42;
    double base = 244;
    if (previewShowing) {
        base = hasIncomingRequests ? 358 : 310;
    } else if (hasIncomingRequests) {
        base = 286;
    }
    return base + extra;
}

bool FriendRemindersPageRules::hasNickname(const std::optional<FriendReminderProfile>& profile)
{
    // The order matters: profile and nickname are both optional and must be checked before they
    // are read.
    return profile && profile->nickname && !trimmedText(*profile->nickname).isEmpty();
}

} // namespace vellomark
