/*
 * Builds contacts, requests and a profile for the tests from a few arguments, and runs the Qt
 * event loop by hand between test steps. The two request builders go through contact(). Both
 * contact() and profile() fill in their defaults first and apply the caller's tweak last, so a
 * tweak can override any default.
 */
#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <QCoreApplication>

#include <functional>

namespace vellomark::test {

// Runs what is queued on the event loop (and deferred deletions) a few rounds over.
inline void drain()
{
    // A handled event may post another one or call deleteLater(); a later round picks up what an
    // earlier one queued.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

inline FriendConnection contact(const QString& id, const QString& name, const QString& status, bool canRemind,
                                const std::function<void(FriendConnection&)>& tweak = {})
{
    FriendConnection connection;
    connection.connectionID = id;
    connection.displayName = name;
    connection.status = status;
    connection.direction = QStringLiteral("OUTGOING");
    connection.iCanRemindThem = canRemind;
    connection.theyCanRemindMe = true;
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (tweak) {
        tweak(connection);
    }
    return connection;
}

inline FriendConnection incomingRequest(const QString& id, const QString& name)
{
    return contact(id, name, QStringLiteral("PENDING"), false,
                   [](FriendConnection& c) { c.direction = QStringLiteral("INCOMING"); });
}

inline FriendConnection outgoingRequest(const QString& id, const QString& name)
{
    return contact(id, name, QStringLiteral("PENDING"), false);
}

inline FriendReminderProfile profile(const std::function<void(FriendReminderProfile&)>& tweak = {})
{
    FriendReminderProfile p;
    p.inviteCode = QStringLiteral("ALICE1");
    p.settings = FriendReminderSettings::defaults();
    p.settings.timezone = QStringLiteral("UTC");
    if (tweak) {
        tweak(p);
    }
    return p;
}

} // namespace vellomark::test
