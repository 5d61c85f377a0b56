/*
 * Takes the place of the network client in tests: answers come from public fields that a test
 * fills in, and what the caller sent is kept in lists that the test reads afterwards. Each
 * operation passes through enter(), which logs its name, suspends the call if that name is held,
 * and then throws if a failure is set for it; the answer is built after that. Whether a call waits
 * is decided when it is made, while a failure set during the wait still takes effect on release().
 * Nothing is locked, so calls and release() belong on one thread.
 */
#pragma once

#include "Core/BackendFailure.h"
#include "Core/BackendRequest.h"
#include "Core/VellomarkError.h"
#include "FriendPageTestSupport.h"
#include "FriendReminders/Service/FriendReminderClient.h"

#include <QStringList>

#include <coroutine>
#include <stdexcept>
#include <vector>

namespace vellomark::test {

// A friend-reminder backend in memory that answers at once, unless the test holds an
// operation: its callers then wait until release(). Every call is written down by name.
class FakeFriendReminderClient final : public FriendReminderClient {
public:
    FriendReminderProfile profile = test::profile();
    QList<FriendConnection> requests;
    QList<FriendConnection> contacts;
    QList<FriendReminderRecord> records;
    // Operation names that wait for release(), and those that fail with a code.
    QStringList held;
    // Both the key and the names in held are the method names passed to enter(), such as
    // "fetchProfile". The value becomes the error's text, and the code for NoSession also selects
    // a different exception type.
    QMap<QString, QString> failures;

    QStringList calls;
    QList<FriendReminderSettings> sentSettings;
    // One entry stands for one createReminders() call with all its recipients, not for one
    // recipient.
    struct SentReminder {
        QStringList connectionIDs;
        QString message;
        QDateTime scheduledAt;
    };
    QList<SentReminder> sentReminders;
    // What the due poll answers.
    QList<FriendReminderRecord> dueDeliveries;
    struct DeliveryAction {
        QString deliveryID;
        FriendReminderDeliveryAction action;
        QString clientEventID;
    };
    QList<DeliveryAction> deliveryActions;
    // An empty optional means the caller left that permission alone, which differs from false, a
    // request to switch it off.
    struct PermissionUpdate {
        QString connectionID;
        std::optional<bool> iCanRemindThem;
        std::optional<bool> theyCanRemindMe;
        std::optional<bool> muted;
    };
    QList<PermissionUpdate> permissionUpdates;
    QStringList cancelledReminders;

    int count(const QString& name) const { return static_cast<int>(calls.count(name)); }
    int waiting() const { return static_cast<int>(waiters_.size()); }
    // Lets every held call that waits go on.
    void release()
    {
        // The list is emptied before anything is resumed. A resumed caller may call a held
        // operation again, and that push_back would otherwise invalidate the loop's iterators.
        // Such a call lands in the new list and waits for the next release(), since held itself is
        // not changed here.
        auto waiters = std::exchange(waiters_, {});
        for (auto handle : waiters) {
            handle.resume();
        }
    }

    // Answers are copies: g++ 12 moves a member named in co_return.
    QCoro::Task<FriendReminderProfile> fetchProfile(std::stop_token) override
    {
        co_await enter("fetchProfile");
        co_return FriendReminderProfile(profile);
    }
    QCoro::Task<FriendReminderProfile> updateProfile(QString nickname) override
    {
        co_await enter("updateProfile");
        // Changed after enter(), so a held or failing update leaves the stored profile as it was.
        profile.nickname = nickname;
        co_return FriendReminderProfile(profile);
    }
    QCoro::Task<FriendReminderSettings> updateSettings(FriendReminderSettings settings) override
    {
        // Logged before enter(), so a test can see what was sent even while the call is held or
        // when it fails. The other operations that log their arguments keep the same order.
        sentSettings.append(settings);
        co_await enter("updateSettings");
        profile.settings = settings;
        co_return settings;
    }
    QCoro::Task<FriendReminderProfile> resetInviteCode() override
    {
        co_await enter("resetInviteCode");
        profile.inviteCode = QStringLiteral("NEW123");
        co_return FriendReminderProfile(profile);
    }
    QCoro::Task<FriendInvitePreview> previewInvite(QString inviteCode) override
    {
        co_await enter("previewInvite");
        // The code is part of the answer, so a test with two previews under way can tell which one
        // is shown: "ABC" gives "Bob for ABC".
        co_return FriendInvitePreview{QStringLiteral("bob"), QStringLiteral("Bob for ") + inviteCode};
    }
    QCoro::Task<FriendConnection> createRequest(QString) override
    {
        co_await enter("createRequest");
        // The new request is only returned, not added to requests. A test that expects it in the
        // next fetchRequests() has to put it there itself.
        co_return outgoingRequest(QStringLiteral("new-request"), QStringLiteral("Bob"));
    }
    QCoro::Task<QList<FriendConnection>> fetchRequests(std::stop_token) override
    {
        co_await enter("fetchRequests");
        co_return QList<FriendConnection>(requests);
    }
    QCoro::Task<FriendConnection> acceptRequest(QString id) override { return answer("acceptRequest", id); }
    QCoro::Task<FriendConnection> rejectRequest(QString id) override { return answer("rejectRequest", id); }
    QCoro::Task<FriendConnection> cancelRequest(QString id) override { return answer("cancelRequest", id); }
    QCoro::Task<QList<FriendConnection>> fetchContacts(std::stop_token) override
    {
        co_await enter("fetchContacts");
        co_return QList<FriendConnection>(contacts);
    }
    QCoro::Task<FriendConnection> updatePermissions(QString id, std::optional<bool> canRemind,
                                                    std::optional<bool> canRemindMe,
                                                    std::optional<bool> muted) override
    {
        permissionUpdates.append({id, canRemind, canRemindMe, muted});
        return answer("updatePermissions", id);
    }
    QCoro::Task<FriendConnection> deleteContact(QString id) override { return answer("deleteContact", id); }
    QCoro::Task<QList<FriendReminderRecord>> listReminders(qint64, qint64, std::stop_token) override
    {
        co_await enter("listReminders");
        co_return QList<FriendReminderRecord>(records);
    }
    QCoro::Task<QList<FriendReminderRecord>> createReminders(QStringList ids, QString message, QDateTime at,
                                                             QString) override
    {
        sentReminders.append({ids, message, at});
        co_await enter("createReminders");
        co_return QList<FriendReminderRecord>{};
    }
    QCoro::Task<FriendReminderRecord> cancelReminder(QString id) override
    {
        cancelledReminders.append(id);
        co_await enter("cancelReminder");
        co_return FriendReminderRecord{};
    }
    QCoro::Task<QList<FriendReminderRecord>> fetchDueDeliveries(std::optional<QDateTime>, qint64) override
    {
        co_await enter("fetchDueDeliveries");
        // The list is not used up by a poll: each call gets the same deliveries until the test
        // replaces them.
        co_return QList<FriendReminderRecord>(dueDeliveries);
    }
    QCoro::Task<FriendReminderRecord> recordDeliveryAction(QString id, FriendReminderDeliveryAction action,
                                                           QString eventID, std::optional<QDateTime>) override
    {
        deliveryActions.append({id, action, eventID});
        co_await enter("recordDeliveryAction");
        co_return FriendReminderRecord{};
    }

private:
    struct Hold {
        FakeFriendReminderClient* client;
        bool holds;
        // A call that is not held never suspends, so it runs straight through without an event
        // loop.
        bool await_ready() const noexcept { return !holds; }
        void await_suspend(std::coroutine_handle<> handle) { client->waiters_.push_back(handle); }
        void await_resume() const noexcept {}
    };
    QCoro::Task<void> enter(const char* name)
    {
        const QString key = QString::fromLatin1(name);
        calls.append(key);
        co_await Hold{this, held.contains(key)};
        // Tested before the general case below, which would otherwise turn a missing session into
        // a transport error. A name without a failure gives an empty string here and passes both
        // tests.
        if (failures.value(key) == BackendFailureText::code(BackendFailure::NoSession)) {
            // As the real client without a stored session: nothing is sent.
            throw VellomarkError::permissionRequired(failures.value(key));
        }
        if (failures.contains(key)) {
            throw BackendTransportError(BackendTransportError::Reason::Failed,
                                        QNetworkReply::UnknownNetworkError, failures.value(key));
        }
    }
    QCoro::Task<FriendConnection> answer(const char* name, QString id)
    {
        co_await enter(name);
        // The answer is an ACTIVE contact whatever was asked, even after a rejection or a
        // deletion, and the stored lists stay unchanged. Tests should look at calls, not at this
        // answer.
        FriendConnection connection = contact(id, QStringLiteral("Contact"), QStringLiteral("ACTIVE"), true);
        co_return connection;
    }

    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace vellomark::test
