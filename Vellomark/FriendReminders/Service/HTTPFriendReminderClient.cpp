/*
 * Turns friend-reminder operations into HTTP exchanges and their JSON answers into typed values. A
 * public method picks address, verb, body, time limit and decoder and hands them to the coroutine
 * send(). That one checks address, session and network manager in this order, awaits the exchange,
 * then checks status and envelope. Failures leave it as exceptions, which the caller meets on
 * awaiting the task. A failed envelope passes through normalizedFailureMessage(), which maps known
 * backend wording to stable codes. The client's members are read only while a call is set up;
 * afterwards the call works on its own copies.
 */
#include "FriendReminders/Service/HTTPFriendReminderClient.h"

#include "Core/AIWebResult.h"
#include "Core/BackendExchangeError.h"
#include "Core/BackendFailure.h"
#include "Core/BackendRequest.h"
#include "Core/TextMetrics.h"
#include "Core/VellomarkAPIConfig.h"
#include "Core/VellomarkError.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <utility>

namespace vellomark {

namespace {

// What one call keeps of the client.
struct Connection {
    // Becomes null when the manager is destroyed, which send() checks before it uses it.
    QPointer<QNetworkAccessManager> session;
    std::shared_ptr<AuthSessionProviding> authSessionProvider;
    // Not owned: the clock has to outlive the call, as the total deadline is measured with it.
    Clock* clock;
    // Ends the exchange early (BackendTransportError, Reason::Cancelled).
    std::stop_token stop = {};
};

// How long one call may stand still, and take in all.
struct TimeLimit {
    // Goes into the request itself through makeBackendRequest(), while `total` goes into the
    // limits of the exchange.
    std::chrono::milliseconds idle;
    std::chrono::milliseconds total;
};

// With the default timeouts this gives 15,000 ms idle and 30,000 ms in all.
TimeLimit standard(const FriendReminderRequestTimeouts& timeouts)
{
    return {timeouts.standard, timeouts.standardTotal};
}

TimeLimit creation(const FriendReminderRequestTimeouts& timeouts)
{
    return {timeouts.createReminders, timeouts.createRemindersTotal};
}

// Accepts a static fromJson, a plain function pointer or the capturing lambda of recordsOf().
// Callers name Payload explicitly, since it cannot be deduced from any of these.
template <typename Payload> using DecodePayload = std::function<Payload(const QJsonValue&)>;

// The parameters are taken by value because a coroutine keeps them in its own frame: references
// would dangle once the caller's temporaries are gone and the exchange is still waiting.
template <typename Payload>
QCoro::Task<Payload> send(Connection connection, std::optional<QUrl> url, QString invalidURLCode,
                          QByteArray verb, std::optional<QJsonObject> body, TimeLimit timeLimit,
                          DecodePayload<Payload> decodePayload)
{
    // Tested first, so an address that could not be built is reported under its own code even when
    // there is no session either.
    if (!url) {
        throw VellomarkError::invalidAIResponse(invalidURLCode);
    }
    QNetworkRequest request = makeBackendRequest(*url, timeLimit.idle);
    QByteArray bytes;
    if (body) {
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    } else {
        // An invalid QVariant unsets the header, so a request without a body carries no content
        // type from here; `bytes` stays empty.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    }
    // Without a session every friend operation would be refused: nothing is sent.
    const std::optional<AuthSession> session =
        connection.authSessionProvider ? connection.authSessionProvider->currentSession() : std::nullopt;
    // A missing provider, a missing session and a header value of nothing but spaces all end in
    // the same code.
    if (!session || trimmedText(session->authorizationHeaderValue).isEmpty()) {
        throw VellomarkError::permissionRequired(BackendFailureText::code(BackendFailure::NoSession));
    }
    // The provider cannot be null here: without one there was no session, and the check above has
    // thrown.
    applyAuthorization(request, connection.authSessionProvider.get());
    // The manager may have been destroyed since the client was made. The failure has the type of a
    // transport error, so callers need no separate case for it.
    if (!connection.session) {
        throw BackendTransportError(BackendTransportError::Reason::Failed, QNetworkReply::UnknownNetworkError,
                                    QStringLiteral("The network is not available."));
    }
    // The sizes come to 4,194,304 bytes for the body and 65,536 for the headers. Only the total
    // time goes in here; the idle time is already part of the request.
    const BackendRequestLimits limits{HTTPFriendReminderClient::kMaxAnswerBytes,
                                      HTTPFriendReminderClient::kMaxHeaderBytes, timeLimit.total,
                                      connection.clock};
    // From here on the call may be suspended. The request, the verb and the bytes live in this
    // coroutine's frame, so they stay valid until the answer is there.
    QCoro::Task<BackendResponse> exchange =
        sendBackendRequest(*connection.session, request, verb, bytes, connection.stop, limits);
    const BackendResponse response = co_await std::move(exchange);

    // Has to come before the range check, which dereferences the status.
    if (!response.statusCode) {
        throw BackendExchangeError(std::nullopt, HTTPFriendReminderClient::kNoHTTPResponseMessage);
    }
    // 200 and 299 pass, 199 and 300 do not. A redirect such as 302 is not followed and so ends
    // here as well. The status travels with the error.
    if (*response.statusCode < 200 || *response.statusCode > 299) {
        throw BackendExchangeError(response.statusCode, HTTPFriendReminderClient::kUnavailableMessage);
    }
    // An answer that cannot be decoded throws out of this line, so the check below sees only
    // envelopes that were read in full.
    const auto envelope = AIWebResult<Payload>::decode(response.body, decodePayload);
    if (!envelope.isSuccess()) {
        throw VellomarkError::invalidAIResponse(HTTPFriendReminderClient::normalizedFailureMessage(
            envelope.code, envelope.userMessage, envelope.debugMessage));
    }
    // Reached only after isSuccess(), which is what allows the data to be dereferenced.
    co_return *envelope.data;
}

// The endpoint with its query items in the given order, or nothing.
std::optional<QUrl> withQuery(const QUrl& endpoint, const QList<QPair<QString, QString>>& items)
{
    // Nothing is thrown here: the empty result travels to send(), which throws with the code its
    // caller chose for this address.
    if (!endpoint.isValid()) {
        return std::nullopt;
    }
    // Works on a copy, so the stored endpoint keeps no query between calls. setQuery() replaces a
    // query rather than adding to it: limit 20 and offset 40 give "?limit=20&offset=40".
    QUrl url = endpoint;
    QUrlQuery query;
    query.setQueryItems(items);
    url.setQuery(query);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

const QByteArray kGet = QByteArrayLiteral("GET");
const QByteArray kPost = QByteArrayLiteral("POST");
const QByteArray kPatch = QByteArrayLiteral("PATCH");

// The written-out pointer types select the one-argument form of each decoder. That matters for
// decodeFriendRemindersResponse, which recordsOf() takes in its two-argument form; the bare name
// would not say which is meant.
QList<FriendConnection> (*const kRequests)(const QJsonValue&) = &decodeFriendRequestsResponse;
QList<FriendConnection> (*const kContacts)(const QJsonValue&) = &decodeFriendContactsResponse;
QList<FriendReminderRecord> (*const kReminders)(const QJsonValue&) = &decodeFriendRemindersResponse;
// A list of records, of which at most `limit` are read: a backend that answers more than
// it was asked for is not followed.
DecodePayload<QList<FriendReminderRecord>>
recordsOf(QList<FriendReminderRecord> (*decode)(const QJsonValue&, qsizetype), qint64 limit)
{
    // A negative limit becomes 0, so the decoder is never handed a negative count: -5 reads no
    // records. The query is built separately and carries the number as it was given.
    const auto maxCount = static_cast<qsizetype>(std::max<qint64>(limit, 0));
    // Captures the function pointer and the count by value, so the decoder stays usable inside
    // send() long after this function has returned.
    return [decode, maxCount](const QJsonValue& data) { return decode(data, maxCount); };
}

// The failure code of a backend reason (exact match after trimming), or nothing.
std::optional<QString> normalizedSafeReason(const std::optional<QString>& debugMessage)
{
    // Maps backend wording to the codes used on this side. Several reasons may share one code, as
    // the two delivery_action entries do. The array size is written out, so a new row needs a
    // larger number or the table will not compile.
    static const std::array<std::pair<const char*, const char*>, 14> kReasons{{
        {"invite_code_invalid", "friend_invite_code_invalid"},
        {"invite_profile_unavailable", "friend_invite_profile_unavailable"},
        {"requester_profile_unavailable", "friend_requester_profile_unavailable"},
        {"invite_preview_rate_limited", "friend_invite_preview_rate_limited"},
        {"invite_preview_unavailable", "friend_invite_preview_unavailable"},
        {"cannot_add_self", "friend_request_cannot_add_self"},
        {"friend_connection_exists", "friend_connection_exists"},
        {"friend_connection_not_active", "friend_connection_not_active"},
        {"friend_request_not_pending", "friend_request_not_pending"},
        {"friend_reminder_not_cancellable", "friend_reminder_not_cancellable"},
        {"delivery_action_invalid", "friend_reminder_delivery_action_invalid"},
        {"delivery_action_state_invalid", "friend_reminder_delivery_action_invalid"},
        {"No static resource", "friend_reminder_service_not_ready"},
        {"NoResourceFoundException", "friend_reminder_service_not_ready"},
    }};
    if (!debugMessage) {
        return std::nullopt;
    }
    const QString reason = trimmedText(*debugMessage);
    for (const auto& [backendReason, code] : kReasons) {
        // Compares the whole text and its letter case: " cannot_add_self " matches after trimming,
        // "Cannot_Add_Self" does not. "No static resource v1/x" does not match either;
        // mentionsServiceNotReady() finds that one if the debug message is the text chosen.
        if (reason == QLatin1String(backendReason)) {
            return QString::fromLatin1(code);
        }
    }
    return std::nullopt;
}

// Whether the backend's text tells of a service that is not ready.
bool mentionsServiceNotReady(const QString& message)
{
    // These are looked for anywhere in the text and in any letter case, unlike the exact reasons
    // above, because such messages may carry further details around the marker.
    static const std::array<QString, 4> markers{
        QStringLiteral("internal server error"), QStringLiteral("No static resource"),
        QStringLiteral("NoResourceFoundException"), QStringLiteral("service is not ready")};
    return std::any_of(markers.cbegin(), markers.cend(),
                       [&](const QString& marker) { return message.contains(marker, Qt::CaseInsensitive); });
}

} // namespace

HTTPFriendReminderClient::Endpoints HTTPFriendReminderClient::Endpoints::on(const QUrl& baseURL)
{
    auto at = [&baseURL](const char* path) {
        return VellomarkAPIConfig::endpoint(QLatin1String(path), baseURL);
    };
    // Aggregate initialisation goes by position: the order must follow the member order of
    // Endpoints. All members are QUrl, so two swapped lines would still compile and send requests
    // to the wrong address.
    return {at("/v1/friend-reminders/profile"),
            at("/v1/friend-reminders/profile/settings"),
            at("/v1/friend-reminders/invite-code/reset"),
            at("/v1/friend-reminders/invite-code/preview"),
            at("/v1/friend-reminders/requests"),
            at("/v1/friend-reminders/contacts"),
            at("/v1/friend-reminders/reminders"),
            at("/v1/friend-reminders/deliveries/due"),
            baseURL};
}

// Takes ownership of neither the manager nor the clock. The manager is watched through a QPointer,
// but the clock is kept as a bare address and must outlive the client and its running calls.
HTTPFriendReminderClient::HTTPFriendReminderClient(QNetworkAccessManager* session,
                                                   std::shared_ptr<AuthSessionProviding> authSessionProvider,
                                                   Endpoints endpoints, Timeouts timeouts, Clock& clock)
    : session_(session), authSessionProvider_(std::move(authSessionProvider)),
      endpoints_(std::move(endpoints)), timeouts_(timeouts), clock_(&clock)
{
}

// Every operation hands copies of what it needs to send(): a call outlives the client.
#define VELLOMARK_CONNECTION                                                                                 \
    Connection                                                                                               \
    {                                                                                                        \
        session_, authSessionProvider_, clock_                                                               \
    }
// Moves the token out of the operation's parameter, so it must not be used afterwards. The form
// without a token leaves Connection::stop at its default, which has no stop state: such a call
// cannot be cancelled through it and ends by answer, failure or time limit.
#define VELLOMARK_STOPPABLE_CONNECTION(stop)                                                                 \
    Connection                                                                                               \
    {                                                                                                        \
        session_, authSessionProvider_, clock_, std::move(stop)                                              \
    }

// Like the other operations, not a coroutine itself: it copies the members into the arguments of
// send() and returns that task, so nothing refers to the client once it has returned.
QCoro::Task<FriendReminderProfile> HTTPFriendReminderClient::fetchProfile(std::stop_token stop)
{
    return send<FriendReminderProfile>(VELLOMARK_STOPPABLE_CONNECTION(stop), endpoints_.profile,
                                       kInvalidItemURLCode, kGet, std::nullopt, standard(timeouts_),
                                       &FriendReminderProfile::fromJson);
}

QCoro::Task<FriendReminderProfile> HTTPFriendReminderClient::updateProfile(QString nickname)
{
    return send<FriendReminderProfile>(VELLOMARK_CONNECTION, endpoints_.profile, kInvalidItemURLCode, kPatch,
                                       FriendProfileUpdateBody{nickname}.toJson(), standard(timeouts_),
                                       &FriendReminderProfile::fromJson);
}

// The result is decoded from the answer, so callers get the settings the backend reports, not an
// echo of the argument.
QCoro::Task<FriendReminderSettings> HTTPFriendReminderClient::updateSettings(FriendReminderSettings settings)
{
    return send<FriendReminderSettings>(VELLOMARK_CONNECTION, endpoints_.settings, kInvalidItemURLCode,
                                        kPatch, settings.toJson(), standard(timeouts_),
                                        &FriendReminderSettings::fromJson);
}

QCoro::Task<FriendReminderProfile> HTTPFriendReminderClient::resetInviteCode()
{
    return send<FriendReminderProfile>(VELLOMARK_CONNECTION, endpoints_.inviteReset, kInvalidItemURLCode,
                                       kPost, std::nullopt, standard(timeouts_),
                                       &FriendReminderProfile::fromJson);
}

// Sends the same body as createRequest(); only the address and the decoded type differ.
QCoro::Task<FriendInvitePreview> HTTPFriendReminderClient::previewInvite(QString inviteCode)
{
    return send<FriendInvitePreview>(VELLOMARK_CONNECTION, endpoints_.invitePreview, kInvalidItemURLCode,
                                     kPost, FriendRequestCreateBody{inviteCode}.toJson(), standard(timeouts_),
                                     &FriendInvitePreview::fromJson);
}

QCoro::Task<FriendConnection> HTTPFriendReminderClient::createRequest(QString inviteCode)
{
    return send<FriendConnection>(VELLOMARK_CONNECTION, endpoints_.requests, kInvalidItemURLCode, kPost,
                                  FriendRequestCreateBody{inviteCode}.toJson(), standard(timeouts_),
                                  &FriendConnection::fromJson);
}

// Uses the same address as createRequest(); the verb alone separates listing from creating.
QCoro::Task<QList<FriendConnection>> HTTPFriendReminderClient::fetchRequests(std::stop_token stop)
{
    return send<QList<FriendConnection>>(VELLOMARK_STOPPABLE_CONNECTION(stop), endpoints_.requests,
                                         kInvalidItemURLCode, kGet, std::nullopt, standard(timeouts_),
                                         kRequests);
}

QCoro::Task<FriendConnection> HTTPFriendReminderClient::acceptRequest(QString connectionID)
{
    return requestAction(std::move(connectionID), QStringLiteral("accept"));
}

QCoro::Task<FriendConnection> HTTPFriendReminderClient::rejectRequest(QString connectionID)
{
    return requestAction(std::move(connectionID), QStringLiteral("reject"));
}

QCoro::Task<FriendConnection> HTTPFriendReminderClient::cancelRequest(QString connectionID)
{
    return requestAction(std::move(connectionID), QStringLiteral("cancel"));
}

// Shared by accept, reject and cancel, which differ only in the action word of the address. An
// identifier that gives no URL is not handled here: send() throws for it, so the failure arrives
// through the task like the others.
QCoro::Task<FriendConnection> HTTPFriendReminderClient::requestAction(QString connectionID, QString action)
{
    const auto url =
        (VellomarkAPIConfig::friendReminderRequestActionURL(connectionID, action, endpoints_.baseURL));
    return send<FriendConnection>(VELLOMARK_CONNECTION, url, kInvalidItemURLCode, kPost, std::nullopt,
                                  standard(timeouts_), &FriendConnection::fromJson);
}

QCoro::Task<QList<FriendConnection>> HTTPFriendReminderClient::fetchContacts(std::stop_token stop)
{
    return send<QList<FriendConnection>>(VELLOMARK_STOPPABLE_CONNECTION(stop), endpoints_.contacts,
                                         kInvalidItemURLCode, kGet, std::nullopt, standard(timeouts_),
                                         kContacts);
}

// The three optionals go into the body as given, unset ones included; how an unset one is written
// is up to the body's toJson().
QCoro::Task<FriendConnection> HTTPFriendReminderClient::updatePermissions(QString connectionID,
                                                                          std::optional<bool> iCanRemindThem,
                                                                          std::optional<bool> theyCanRemindMe,
                                                                          std::optional<bool> muted)
{
    const auto url =
        (VellomarkAPIConfig::friendReminderContactPermissionsURL(connectionID, endpoints_.baseURL));
    return send<FriendConnection>(
        VELLOMARK_CONNECTION, url, kInvalidItemURLCode, kPatch,
        FriendConnectionPermissionBody{iCanRemindThem, theyCanRemindMe, muted}.toJson(), standard(timeouts_),
        &FriendConnection::fromJson);
}

// Deletes with a POST to an address of its own, not with the DELETE verb, and returns the
// connection from the answer.
QCoro::Task<FriendConnection> HTTPFriendReminderClient::deleteContact(QString connectionID)
{
    const auto url = (VellomarkAPIConfig::friendReminderContactDeleteURL(connectionID, endpoints_.baseURL));
    return send<FriendConnection>(VELLOMARK_CONNECTION, url, kInvalidItemURLCode, kPost, std::nullopt,
                                  standard(timeouts_), &FriendConnection::fromJson);
}

QCoro::Task<QList<FriendReminderRecord>> HTTPFriendReminderClient::listReminders(qint64 limit, qint64 offset,
                                                                                 std::stop_token stop)
{
    // The limit is used twice: here it asks the backend, and in recordsOf() it caps what is read.
    // With a limit of 20, an answer of 25 records yields at most 20.
    const auto url = withQuery(endpoints_.reminders, {{QStringLiteral("limit"), QString::number(limit)},
                                                      {QStringLiteral("offset"), QString::number(offset)}});
    return send<QList<FriendReminderRecord>>(
        VELLOMARK_STOPPABLE_CONNECTION(stop), url, kInvalidRemindersURLCode, kGet, std::nullopt,
        standard(timeouts_), recordsOf(&decodeFriendRemindersResponse, limit));
}

QCoro::Task<QList<FriendReminderRecord>> HTTPFriendReminderClient::createReminders(QStringList connectionIDs,
                                                                                   QString message,
                                                                                   QDateTime scheduledAt,
                                                                                   QString idempotencyKey)
{
    // The time zone is the system's at the moment of the call. The idempotency key comes from the
    // caller and is passed on untouched; none is made or remembered here.
    const FriendReminderCreateBody body{connectionIDs, message, VellomarkAPIConfig::formatDate(scheduledAt),
                                        QString::fromUtf8(QTimeZone::systemTimeZoneId()), idempotencyKey};
    // The one operation with the longer creation limits. No record count was asked for, so the
    // decoder has no cap, and only the size limit on the body bounds the answer.
    return send<QList<FriendReminderRecord>>(VELLOMARK_CONNECTION, endpoints_.reminders, kInvalidItemURLCode,
                                             kPost, body.toJson(), creation(timeouts_), kReminders);
}

QCoro::Task<FriendReminderRecord> HTTPFriendReminderClient::cancelReminder(QString reminderID)
{
    const auto url = (VellomarkAPIConfig::friendReminderCancelURL(reminderID, endpoints_.baseURL));
    return send<FriendReminderRecord>(VELLOMARK_CONNECTION, url, kInvalidItemURLCode, kPost, std::nullopt,
                                      standard(timeouts_), &FriendReminderRecord::fromJson);
}

QCoro::Task<QList<FriendReminderRecord>>
HTTPFriendReminderClient::fetchDueDeliveries(std::optional<QDateTime> now, qint64 limit)
{
    QList<QPair<QString, QString>> items{{QStringLiteral("limit"), QString::number(limit)}};
    // Without a time the item is left out altogether, and the query is just "limit=50" for a limit
    // of 50.
    if (now) {
        items.append({QStringLiteral("now"), VellomarkAPIConfig::formatDate(*now)});
    }
    const auto url = withQuery(endpoints_.dueDeliveries, items);
    return send<QList<FriendReminderRecord>>(VELLOMARK_CONNECTION, url, kInvalidDeliveriesURLCode, kGet,
                                             std::nullopt, standard(timeouts_),
                                             recordsOf(&decodeFriendReminderDeliveriesResponse, limit));
}

QCoro::Task<FriendReminderRecord>
HTTPFriendReminderClient::recordDeliveryAction(QString deliveryID, FriendReminderDeliveryAction action,
                                               QString clientEventID, std::optional<QDateTime> snoozeUntil)
{
    // The action travels in the address, not in the body, which carries only the event identifier
    // and the snooze time.
    const auto url =
        (VellomarkAPIConfig::friendReminderDeliveryActionURL(deliveryID, toRaw(action), endpoints_.baseURL));
    FriendReminderDeliveryActionBody body{clientEventID, std::nullopt};
    // Depends on the presence of a time alone, not on the action; matching the two is up to the
    // caller.
    if (snoozeUntil) {
        body.snoozeUntil = VellomarkAPIConfig::formatDate(*snoozeUntil);
    }
    return send<FriendReminderRecord>(VELLOMARK_CONNECTION, url, kInvalidItemURLCode, kPost, body.toJson(),
                                      standard(timeouts_), &FriendReminderRecord::fromJson);
}

#undef VELLOMARK_CONNECTION
#undef VELLOMARK_STOPPABLE_CONNECTION

QString HTTPFriendReminderClient::normalizedFailureMessage(const QString& code,
                                                           const std::optional<QString>& userMessage,
                                                           const std::optional<QString>& debugMessage)
{
    // A known reason wins even over a user message: "Try later" with the debug message
    // "cannot_add_self" gives "friend_request_cannot_add_self".
    if (const auto reason = normalizedSafeReason(debugMessage)) {
        return *reason;
    }
    std::optional<QString> message;
    // The user message comes first, and a blank one counts as missing: "  " with the debug message
    // "timeout" gives "timeout". The assignment in the condition resets `message` for a blank
    // candidate, so it is empty after the loop when neither has text.
    for (const auto& candidate : {userMessage, debugMessage}) {
        if (candidate && (message = trimmedNonEmpty(*candidate))) {
            break;
        }
    }
    if (!message) {
        return QStringLiteral("friend_reminder_request_failed");
    }
    // Both the code and the words are needed. "Illegal request" under another code falls through
    // and is returned as it stands.
    if (code == QLatin1String("C000302") &&
        message->contains(QLatin1String("illegal request"), Qt::CaseInsensitive)) {
        return QStringLiteral("friend_reminder_request_invalid");
    }
    // Looks only at the message chosen above, so a marker in the debug message goes unseen when a
    // user message was present.
    if (mentionsServiceNotReady(*message)) {
        return QStringLiteral("friend_reminder_service_not_ready");
    }
    return *message;
}

} // namespace vellomark
