#pragma once

#include "Core/AuthSessionProviding.h"
#include "Core/Clock.h"
#include "FriendReminders/Service/FriendReminderClient.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>

namespace vellomark {

// How long a friend-reminder request may stand still (15 s, 20 s for creating reminders)
// and how long it may take in all, waiting for a connection included (30 s, 40 s): a
// server that sends a byte now and then must not hold a request, and with it the
// connections that later requests wait for.
struct FriendReminderRequestTimeouts {
    std::chrono::milliseconds standard{15'000};
    std::chrono::milliseconds createReminders{20'000};
    std::chrono::milliseconds standardTotal{30'000};
    std::chrono::milliseconds createRemindersTotal{40'000};
};

// The friend-reminder backend over HTTP: every operation is one JSON request under
// "/v1/friend-reminders/", authorised through the session seam (the header goes only
// over https or to a loopback host), answered by the backend's envelope
// {"code", "debugMessage", "userMessage", "data"}.
//
// Failures, in the order they are checked: an identifier that cannot be one path
// segment (VellomarkError kInvalidItemURLCode, nothing sent); no session, or a blank one
// (VellomarkError "backend_session_missing", nothing sent); BackendTransportError (no
// connection, time-out, the total deadline, cancellation, a header longer than
// kMaxHeaderBytes or a body longer than kMaxAnswerBytes); "Friend
// reminder service did not return an HTTP response."; a status outside 200...299:
// "Friend reminder service is unavailable. Please try again later." (the body is not
// read; both are BackendExchangeError, which keeps the status); an unreadable answer
// (JsonDecodingError, BackendDateError); a code other than
// "S000000" or no data: VellomarkError::invalidAIResponse with
// normalizedFailureMessage(). Redirects are not followed. Nothing is retried. The two
// listing calls take at most the `limit` records they asked for, whatever the answer holds.
//
// Calls keep what they need, so the client may go away while one runs.
class HTTPFriendReminderClient final : public FriendReminderClient {
public:
    using Timeouts = FriendReminderRequestTimeouts;

    // The eight fixed addresses, joined to a base URL.
    struct Endpoints {
        QUrl profile;
        QUrl settings;
        QUrl inviteReset;
        QUrl invitePreview;
        QUrl requests;
        QUrl contacts;
        QUrl reminders;
        QUrl dueDeliveries;
        // Where the addresses that carry an identifier are built.
        QUrl baseURL;

        static Endpoints on(const QUrl& baseURL);
    };

    static constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;

    // The failure codes of an address that cannot be built (the page words them).
    static inline const QString kInvalidItemURLCode = QStringLiteral("friend_reminder_url_invalid");
    static inline const QString kInvalidRemindersURLCode = QStringLiteral("friend_reminders_url_invalid");
    static inline const QString kInvalidDeliveriesURLCode =
        QStringLiteral("friend_reminder_deliveries_url_invalid");
    // What BackendExchangeError carries; the page words such a failure by its status alone.
    static inline const QString kNoHTTPResponseMessage =
        QStringLiteral("Friend reminder service did not return an HTTP response.");
    static inline const QString kUnavailableMessage =
        QStringLiteral("Friend reminder service is unavailable. Please try again later.");

    HTTPFriendReminderClient(QNetworkAccessManager* session,
                             std::shared_ptr<AuthSessionProviding> authSessionProvider, Endpoints endpoints,
                             Timeouts timeouts = {}, Clock& clock = SystemClock::shared());

    const Endpoints& endpoints() const { return endpoints_; }

    QCoro::Task<FriendReminderProfile> fetchProfile(std::stop_token stop = {}) override;
    QCoro::Task<FriendReminderProfile> updateProfile(QString nickname) override;
    QCoro::Task<FriendReminderSettings> updateSettings(FriendReminderSettings settings) override;
    QCoro::Task<FriendReminderProfile> resetInviteCode() override;
    QCoro::Task<FriendInvitePreview> previewInvite(QString inviteCode) override;
    QCoro::Task<FriendConnection> createRequest(QString inviteCode) override;
    QCoro::Task<QList<FriendConnection>> fetchRequests(std::stop_token stop = {}) override;
    QCoro::Task<FriendConnection> acceptRequest(QString connectionID) override;
    QCoro::Task<FriendConnection> rejectRequest(QString connectionID) override;
    QCoro::Task<FriendConnection> cancelRequest(QString connectionID) override;
    QCoro::Task<QList<FriendConnection>> fetchContacts(std::stop_token stop = {}) override;
    QCoro::Task<FriendConnection> updatePermissions(QString connectionID, std::optional<bool> iCanRemindThem,
                                                    std::optional<bool> theyCanRemindMe,
                                                    std::optional<bool> muted) override;
    QCoro::Task<FriendConnection> deleteContact(QString connectionID) override;
    QCoro::Task<QList<FriendReminderRecord>> listReminders(qint64 limit, qint64 offset,
                                                           std::stop_token stop = {}) override;
    QCoro::Task<QList<FriendReminderRecord>> createReminders(QStringList connectionIDs, QString message,
                                                             QDateTime scheduledAt,
                                                             QString idempotencyKey) override;
    QCoro::Task<FriendReminderRecord> cancelReminder(QString reminderID) override;
    QCoro::Task<QList<FriendReminderRecord>> fetchDueDeliveries(std::optional<QDateTime> now,
                                                                qint64 limit) override;
    QCoro::Task<FriendReminderRecord> recordDeliveryAction(QString deliveryID,
                                                           FriendReminderDeliveryAction action,
                                                           QString clientEventID,
                                                           std::optional<QDateTime> snoozeUntil) override;

    // The text of a failed envelope, the one place where the backend's own words are read:
    // a known backend reason in the debug message (exact match after trimming) gives its
    // code; else the trimmed user or debug message, with "friend_reminder_request_invalid"
    // for an illegal request (code "C000302"), "friend_reminder_service_not_ready" for a
    // backend that is not ready ("internal server error", "No static resource",
    // "NoResourceFoundException", "service is not ready", in any letter case), and
    // "friend_reminder_request_failed" when there is none. Any other message is the
    // backend's text for people and is shown as it stands.
    static QString normalizedFailureMessage(const QString& code, const std::optional<QString>& userMessage,
                                            const std::optional<QString>& debugMessage);

private:
    QCoro::Task<FriendConnection> requestAction(QString connectionID, QString action);

    QPointer<QNetworkAccessManager> session_;
    std::shared_ptr<AuthSessionProviding> authSessionProvider_;
    Endpoints endpoints_;
    Timeouts timeouts_;
    Clock* clock_;
};

} // namespace vellomark
