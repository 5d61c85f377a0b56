#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>

namespace vellomark {

class FriendReminderStore;

// The buttons of a contact row, shared by the contacts panel and its modal. Each action
// sends one store operation for the connection as the row showed it and returns the running
// task (callers may drop it: it runs to its end and outlives the view that started it); a
// store that is gone makes it do nothing. Nothing is confirmed first.
struct FriendContactActions {
    // The selection with the contact's identifier added, or removed when it was in.
    static QSet<QString> toggledSelection(QSet<QString> selection, const FriendConnection& contact);

    // The negation of the flag as shown; the other two flags are left out of the request.
    static QCoro::Task<void> toggleCanRemind(QPointer<FriendReminderStore> store, FriendConnection contact);
    static QCoro::Task<void> toggleMuted(QPointer<FriendReminderStore> store, FriendConnection contact);
    static QCoro::Task<void> deleteContact(QPointer<FriendReminderStore> store, FriendConnection contact);
    static QCoro::Task<void> accept(QPointer<FriendReminderStore> store, FriendConnection request);
    static QCoro::Task<void> reject(QPointer<FriendReminderStore> store, FriendConnection request);
    static QCoro::Task<void> cancel(QPointer<FriendReminderStore> store, FriendConnection request);
};

} // namespace vellomark
