#pragma once

#include "FriendReminders/Service/FriendReminderModels.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellomark {

// The friend-reminder backend: eighteen operations, each one HTTP request. Every
// operation returns its result or throws (see HTTPFriendReminderClient for what). The four
// reads that a refresh sends side by side stop early (throwing) when `stop` is requested.
// The friend-reminder store is the only caller.
class FriendReminderClient {
public:
    virtual ~FriendReminderClient() = default;

    virtual QCoro::Task<FriendReminderProfile> fetchProfile(std::stop_token stop = {}) = 0;
    virtual QCoro::Task<FriendReminderProfile> updateProfile(QString nickname) = 0;
    virtual QCoro::Task<FriendReminderSettings> updateSettings(FriendReminderSettings settings) = 0;
    virtual QCoro::Task<FriendReminderProfile> resetInviteCode() = 0;
    virtual QCoro::Task<FriendInvitePreview> previewInvite(QString inviteCode) = 0;
    virtual QCoro::Task<FriendConnection> createRequest(QString inviteCode) = 0;
    virtual QCoro::Task<QList<FriendConnection>> fetchRequests(std::stop_token stop = {}) = 0;
    virtual QCoro::Task<FriendConnection> acceptRequest(QString connectionID) = 0;
    virtual QCoro::Task<FriendConnection> rejectRequest(QString connectionID) = 0;
    virtual QCoro::Task<FriendConnection> cancelRequest(QString connectionID) = 0;
    virtual QCoro::Task<QList<FriendConnection>> fetchContacts(std::stop_token stop = {}) = 0;
    // Absent flags are left out of the request.
    virtual QCoro::Task<FriendConnection> updatePermissions(QString connectionID,
                                                            std::optional<bool> iCanRemindThem,
                                                            std::optional<bool> theyCanRemindMe,
                                                            std::optional<bool> muted) = 0;
    virtual QCoro::Task<FriendConnection> deleteContact(QString connectionID) = 0;
    virtual QCoro::Task<QList<FriendReminderRecord>> listReminders(qint64 limit, qint64 offset,
                                                                   std::stop_token stop = {}) = 0;
    virtual QCoro::Task<QList<FriendReminderRecord>> createReminders(QStringList connectionIDs,
                                                                     QString message, QDateTime scheduledAt,
                                                                     QString idempotencyKey) = 0;
    virtual QCoro::Task<FriendReminderRecord> cancelReminder(QString reminderID) = 0;
    // `now` nothing: the backend's own time.
    virtual QCoro::Task<QList<FriendReminderRecord>> fetchDueDeliveries(std::optional<QDateTime> now,
                                                                        qint64 limit) = 0;
    virtual QCoro::Task<FriendReminderRecord> recordDeliveryAction(QString deliveryID,
                                                                   FriendReminderDeliveryAction action,
                                                                   QString clientEventID,
                                                                   std::optional<QDateTime> snoozeUntil) = 0;
};

} // namespace vellomark
