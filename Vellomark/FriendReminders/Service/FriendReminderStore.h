#pragma once

#include "Core/PrivacyLogger.h"
#include "FriendReminders/Service/FriendReminderClient.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vellomark {

enum class FriendNicknameSaveState { Idle, Saving, Saved, Failed };

// Owns all friend-reminder state: profile, pairing requests, contacts, recent records,
// due deliveries, the last invite preview, the busy flags and the failure texts. The
// only caller of the friend-reminder client; the friend page, the polling scheduler and
// the delivery flight bridge call it. Each published value has its change signal.
//
// Nothing here throws: a failure of a user operation is published in errorMessage, one
// of background work (due poll, records refresh, pairing-state refresh, delivery action)
// in pollingErrorMessage, and each event is logged at info level by name only.
//
// A refresh sends its reads side by side; the first that fails stops the others at once and
// is the failure published, so it shows without waiting for the slowest call's time limit.
//
// Sign-out (clearForSignOut) starts a new session generation: answers of requests sent
// before it are dropped, never published. An operation the page can trigger twice
// (sending a reminder, a pairing request, answering or withdrawing a request, cancelling
// a reminder, deleting a contact, resetting the invite code) is refused while the same
// one is still running. GUI thread only.
class FriendReminderStore final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kMaxRecords = 100;
    static constexpr qsizetype kMaxNicknameLength = kFriendNameMaxLength;

    // Failure codes of the store's own checks (the page words them).
    static inline const QString kInviteCodeRequired = QStringLiteral("friend_invite_code_required");
    static inline const QString kCannotAddSelf = QStringLiteral("friend_request_cannot_add_self");
    static inline const QString kPreviewRequired = QStringLiteral("friend_invite_preview_required");
    static inline const QString kNicknameInvalid = QStringLiteral("friend_nickname_invalid");
    static inline const QString kChooseContact = QStringLiteral("friend_reminder_recipient_required");
    static inline const QString kMessageRequired = QStringLiteral("friend_reminder_message_required");

    FriendReminderStore(std::shared_ptr<FriendReminderClient> client, PrivacyLogger logger,
                        QObject* parent = nullptr);
    ~FriendReminderStore() override;

    const std::optional<FriendReminderProfile>& profile() const { return profile_; }
    const QList<FriendConnection>& requests() const { return requests_; }
    const QList<FriendConnection>& contacts() const { return contacts_; }
    const QList<FriendReminderRecord>& records() const { return records_; }
    const QList<FriendReminderRecord>& dueDeliveries() const { return dueDeliveries_; }
    const std::optional<FriendInvitePreview>& previewedInvite() const { return previewedInvite_; }
    const std::optional<QString>& previewedInviteCode() const { return previewedInviteCode_; }
    bool isLoading() const { return isLoading_; }
    bool isPreviewingInvite() const { return isPreviewingInvite_; }
    bool isSendingReminder() const { return isSendingReminder_; }
    FriendNicknameSaveState nicknameSaveState() const { return nicknameSaveState_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& pollingErrorMessage() const { return pollingErrorMessage_; }

    // The profile's settings, or the default settings while no profile is loaded.
    FriendReminderSettings settings() const;
    QList<FriendConnection> incomingRequests() const;
    QList<FriendConnection> outgoingRequests() const;

    // The session generation; clearForSignOut() starts a new one.
    quint64 sessionGeneration() const { return generation_; }

    // State and refresh.
    QCoro::Task<void> refreshAll();
    QCoro::Task<void> refreshProfile();
    QCoro::Task<void> refreshPairingState();
    QCoro::Task<void> refreshReminderRecords(qint64 limit);
    void clearForSignOut();

    // Pairing, profile and contacts.
    QCoro::Task<void> previewInvite(QString inviteCode);
    // The page's Cancel on the previewed contact.
    void clearPreviewedInvite();
    QCoro::Task<bool> sendPairRequest(QString inviteCode);
    QCoro::Task<void> acceptRequest(FriendConnection connection);
    QCoro::Task<void> rejectRequest(FriendConnection connection);
    QCoro::Task<void> cancelRequest(FriendConnection connection);
    QCoro::Task<void> updateSettings(FriendReminderSettings settings);
    QCoro::Task<bool> updateNickname(QString nickname);
    void markNicknameEdited();
    QCoro::Task<void> resetInviteCode();
    QCoro::Task<void> updatePermissions(FriendConnection connection, std::optional<bool> iCanRemindThem,
                                        std::optional<bool> theyCanRemindMe, std::optional<bool> muted);
    QCoro::Task<void> deleteContact(FriendConnection connection);

    // Reminders and deliveries.
    QCoro::Task<bool> sendReminder(QStringList connectionIDs, QString message, QDateTime scheduledAt);
    QCoro::Task<void> cancelReminder(FriendReminderRecord record);
    QCoro::Task<QList<FriendReminderRecord>> pollDueDeliveries();
    QCoro::Task<std::optional<FriendReminderRecord>>
    recordDeliveryAction(QString deliveryID, FriendReminderDeliveryAction action, QString clientEventID,
                         std::optional<QDateTime> snoozeUntil);

    // The published text of a failure: a failed exchange's BackendFailureText code, else the
    // description of an error that carries one (a failure code, or the backend's own text
    // for people, which the client has already sorted), else "friend_reminder_request_failed".
    static QString userFacingMessage(const std::exception_ptr& error);
    // A stable name of the error's type, for the log.
    static QString errorTypeName(const std::exception_ptr& error);
    // Invite codes are compared trimmed and upper-cased.
    static QString normalizedInviteCode(const QString& code);

signals:
    void profileChanged();
    void requestsChanged();
    void contactsChanged();
    void recordsChanged();
    void dueDeliveriesChanged();
    void previewedInviteChanged();
    void isLoadingChanged();
    void isPreviewingInviteChanged();
    void isSendingReminderChanged();
    void nicknameSaveStateChanged();
    void errorMessageChanged();
    void pollingErrorMessageChanged();

private:
    class Operation;
    template <typename T> struct Attempt;
    template <typename T> struct Answer;
    // Where a failure is published: errorMessage (a user operation) or
    // pollingErrorMessage (background work).
    enum class FailureText { User, Background };
    struct FailureReport {
        FailureText text = FailureText::User;
        // Logged with the error's type and `metadata`; an empty event logs nothing.
        QString event = {};
        PrivacyLogMetadata metadata = {};
    };

    // One client call of `operation`: the answer, its failure (already published as
    // `report` says), or neither when the answer came after the store went or signed out.
    template <typename Call,
              typename T = typename std::invoke_result_t<Call, FriendReminderClient&>::value_type>
    static QCoro::Task<Answer<T>> ask(const Operation& operation, Call call, FailureReport report);
    // Takes the answers of the profile, requests and contacts calls in that order,
    // publishing each while `operation` is current; after the first failure the others
    // are awaited and dropped. Gives that failure in `error`.
    QCoro::Task<Attempt<bool>> takePairingState(const Operation& operation,
                                                QCoro::Task<Attempt<FriendReminderProfile>> profile,
                                                QCoro::Task<Attempt<QList<FriendConnection>>> requests,
                                                QCoro::Task<Attempt<QList<FriendConnection>>> contacts);
    void publishFailure(const std::exception_ptr& error, const FailureReport& report);

    QCoro::Task<void> performRequestAction(FriendConnection connection, QString actionName);
    void upsertRecord(const FriendReminderRecord& record);
    void logInfo(const QString& event, const PrivacyLogMetadata& metadata = {}) const;
    void logFailure(const QString& event, const std::exception_ptr& error,
                    PrivacyLogMetadata metadata = {}) const;

    void setProfile(std::optional<FriendReminderProfile> profile);
    void setRequests(QList<FriendConnection> requests);
    void setContacts(QList<FriendConnection> contacts);
    void setRecords(QList<FriendReminderRecord> records);
    void setDueDeliveries(QList<FriendReminderRecord> deliveries);
    void setPreviewedInvite(std::optional<FriendInvitePreview> preview, std::optional<QString> code);
    void setLoading(bool loading);
    void setPreviewingInvite(bool previewing);
    void setSendingReminder(bool sending);
    void setNicknameSaveState(FriendNicknameSaveState state);
    void setErrorMessage(std::optional<QString> message);
    // A later refresh that worked takes back what a failed refreshAll() published; the
    // failures of the user's own operations stay until the next one.
    void clearRefreshFailure();
    void setPollingErrorMessage(std::optional<QString> message);

    std::shared_ptr<FriendReminderClient> client_;
    PrivacyLogger logger_;

    std::optional<FriendReminderProfile> profile_;
    QList<FriendConnection> requests_;
    QList<FriendConnection> contacts_;
    QList<FriendReminderRecord> records_;
    QList<FriendReminderRecord> dueDeliveries_;
    std::optional<FriendInvitePreview> previewedInvite_;
    std::optional<QString> previewedInviteCode_;
    bool isLoading_ = false;
    bool isPreviewingInvite_ = false;
    bool isSendingReminder_ = false;
    FriendNicknameSaveState nicknameSaveState_ = FriendNicknameSaveState::Idle;
    std::optional<QString> errorMessage_;
    // errorMessage_ is the failure of refreshAll().
    bool errorIsRefreshFailure_ = false;
    std::optional<QString> pollingErrorMessage_;

    quint64 generation_ = 0;
    QSet<QString> running_;
};

} // namespace vellomark
