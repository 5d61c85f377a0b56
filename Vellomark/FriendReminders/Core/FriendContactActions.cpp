/*
 * Turns the presses on a contact row into changes of the selection or calls on the store. Each
 * coroutine holds its own copy of the pointer and the connection, tests the pointer once, then
 * moves the connection into a single store call and awaits the task that comes back.
 */
#include "FriendReminders/Core/FriendContactActions.h"

#include "FriendReminders/Service/FriendReminderStore.h"

namespace vellomark {

QSet<QString> FriendContactActions::toggledSelection(QSet<QString> selection, const FriendConnection& contact)
{
    // remove() reports whether the identifier was in the set, so one call decides: {a, b} toggled
    // with b gives {a}, with c it gives {a, b, c}.
    if (!selection.remove(contact.connectionID)) {
        selection.insert(contact.connectionID);
    }
    return selection;
}

QCoro::Task<void> FriendContactActions::toggleCanRemind(QPointer<FriendReminderStore> store,
                                                        FriendConnection contact)
{
    if (store) {
        // Worked out before the call, because contact is moved into it and the order in which a
        // call's arguments are evaluated is not fixed.
        const bool allow = !contact.iCanRemindThem;
        auto updating = store->updatePermissions(std::move(contact), allow, std::nullopt, std::nullopt);
        co_await std::move(updating);
    }
}

QCoro::Task<void> FriendContactActions::toggleMuted(QPointer<FriendReminderStore> store,
                                                    FriendConnection contact)
{
    if (store) {
        // Read before the move, as in toggleCanRemind; the new value goes in the last argument.
        const bool mute = !contact.muted;
        auto updating = store->updatePermissions(std::move(contact), std::nullopt, std::nullopt, mute);
        co_await std::move(updating);
    }
}

QCoro::Task<void> FriendContactActions::deleteContact(QPointer<FriendReminderStore> store,
                                                      FriendConnection contact)
{
    if (store) {
        auto deleting = store->deleteContact(std::move(contact));
        co_await std::move(deleting);
    }
}

QCoro::Task<void> FriendContactActions::accept(QPointer<FriendReminderStore> store, FriendConnection request)
{
    if (store) {
        auto answering = store->acceptRequest(std::move(request));
        co_await std::move(answering);
    }
}

QCoro::Task<void> FriendContactActions::reject(QPointer<FriendReminderStore> store, FriendConnection request)
{
    if (store) {
        auto answering = store->rejectRequest(std::move(request));
        co_await std::move(answering);
    }
}

QCoro::Task<void> FriendContactActions::cancel(QPointer<FriendReminderStore> store, FriendConnection request)
{
    if (store) {
        auto answering = store->cancelRequest(std::move(request));
        co_await std::move(answering);
    }
}

} // namespace vellomark
