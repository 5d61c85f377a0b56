/*
 * Holds the friend-reminder state in memory (profile, requests, contacts, records, due deliveries
 * and two error texts) and changes it by calling the backend through the client. An operation
 * creates an Operation that notes the current session, sends its call through ask(), and applies
 * the answer through the setters, which emit the change signals. Refreshes that need several lists
 * run their calls as a FetchGroup instead. clearForSignOut() raises the generation, which makes
 * the answers of earlier operations count as late and be dropped. After each co_await the store
 * may be gone or in another session, so members may be touched only once that has been ruled out.
 */
#include "FriendReminders/Service/FriendReminderStore.h"

#include "Core/AIWebResult.h"
#include "Core/BackendFailure.h"
#include "Core/BackendRequest.h"
#include "Core/JsonCoding.h"
#include "Core/TextMetrics.h"
#include "Core/VellomarkError.h"

#include <QPointer>
#include <QUuid>

#include <array>
#include <stop_token>

namespace vellomark {

namespace {

// Marks a value as one the log may show in plain text. Here it is given only type names and action
// names, not backend texts or identifiers.
PrivacyLogValue text(const QString& value)
{
    return PrivacyLogValue::publicText(value);
}

// Replaces the first connection with the same identifier, or puts `connection` first.
void replaceOrPrepend(QList<FriendConnection>& connections, const FriendConnection& connection)
{
    // A match is overwritten in place, so it keeps its position in the list. With [A, B], an
    // updated B gives [A, B'], while an unknown C gives [C, A, B].
    for (FriendConnection& existing : connections) {
        if (existing.connectionID == connection.connectionID) {
            existing = connection;
            return;
        }
    }
    connections.prepend(connection);
}

// The fallback code when a failure has no text of its own; userFacingMessage() uses it for
// unreadable answers and for empty or missing descriptions.
const QString kRequestFailed = QStringLiteral("friend_reminder_request_failed");

} // namespace

// The value of a client call, or what it threw.
template <typename T> struct FriendReminderStore::Attempt {
    // After attempt() exactly one of the two members is set, so a caller may test `error` and
    // otherwise dereference `value`.
    std::optional<T> value;
    std::exception_ptr error;
};

// What a guarded client call gave: a value, a failure, or (when both are empty) an
// answer that arrived too late to be published.
template <typename T> struct FriendReminderStore::Answer {
    std::optional<T> value;
    std::exception_ptr error;

    // Callers that get a late answer return without resetting their busy flags: sign-out has
    // already reset them, and by now they may belong to an operation of the next session, or the
    // store may be gone.
    bool isLate() const { return !value && !error; }
};

namespace {

// Runs a client call and keeps its failure instead of throwing it, so callers can go on
// after a co_await (which a catch handler cannot hold).
template <typename Value, typename Call> QCoro::Task<Value> attempt(Call call)
{
    // `call` is a by-value parameter, so its captures live in this coroutine's frame for as long
    // as the client's task runs.
    Value result;
    try {
        auto pending = call();
        result.value.emplace(co_await std::move(pending));
    } catch (...) {
        // Catches everything, including what the call throws before it returns a task, so awaiting
        // an attempt does not throw the client's failures.
        result.error = std::current_exception();
    }
    co_return result;
}

// Calls sent side by side for one refresh. The first to fail stops the others at once, so
// the failure is told without waiting for the slowest, and it is the failure that is told.
struct FetchGroup {
    // Gives the token to each call of the group; one request_stop() reaches all of them.
    std::stop_source stop;
    std::exception_ptr firstFailure;
};

// Wraps attempt() with the group's bookkeeping. Each task holds the group by shared pointer, so
// the stop source lasts until the last call has ended.
template <typename Value, typename Call>
QCoro::Task<Value> attemptInGroup(std::shared_ptr<FetchGroup> group, Call call)
{
    auto pending = attempt<Value>([group, call] { return call(group->stop.get_token()); });
    Value result = co_await std::move(pending);
    // The failure is stored before the stop is requested. The stopped calls then fail as well, but
    // find firstFailure set and cannot replace the real cause with their own cancellation.
    if (result.error && !group->firstFailure) {
        group->firstFailure = result.error;
        group->stop.request_stop();
    }
    co_return result;
}

} // namespace

// One run of a store operation. It remembers the session it began in, so that answers
// arriving after a sign-out or after the store went are dropped; an operation that may
// not run twice at once holds its key from start to end.
class FriendReminderStore::Operation {
public:
    // Without a key the operation may overlap with others of its kind and started() is true. With
    // one, the caller must check started() before doing anything else.
    explicit Operation(FriendReminderStore& store, QString key = {})
        : store_(&store), generation_(store.generation_), key_(std::move(key))
    {
        if (!key_.isEmpty()) {
            started_ = !store.running_.contains(key_);
            if (started_) {
                store.running_.insert(key_);
            } else {
                // The key belongs to the operation that is already running. Forgetting it here
                // keeps this destructor from releasing it, which would let a third operation start
                // too early.
                key_.clear();
            }
        }
    }
    ~Operation()
    {
        // After a sign-out the running keys were cleared, and the next session may have inserted
        // the same key again; an operation of the old session must not remove it.
        if (!key_.isEmpty() && isCurrent()) {
            store_->running_.remove(key_);
        }
    }
    // A copy would release the key a second time, possibly while a later operation holds it.
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // False when the same operation was already running: this one does nothing.
    bool started() const { return started_; }
    // The store still exists and is in the session the operation began in.
    bool isCurrent() const { return store_ && store_->generation_ == generation_; }
    // Dereferences the guarded pointer, so it may be called only while isCurrent() holds.
    FriendReminderStore& store() const { return *store_; }

private:
    // Turns null when the store is destroyed, which is how a suspended operation notices it.
    QPointer<FriendReminderStore> store_;
    quint64 generation_;
    QString key_;
    bool started_ = true;
};

// Runs one client call for an operation and publishes its failure, so callers need not publish it
// again. The operation is taken by reference: the caller must keep it alive until the task ends,
// which holds because callers keep it in their own frame and await the task there.
template <typename Call, typename T>
QCoro::Task<FriendReminderStore::Answer<T>> FriendReminderStore::ask(const Operation& operation, Call call,
                                                                     FailureReport report)
{
    // The copied pointer keeps the client alive through the call even if the store is destroyed
    // meanwhile.
    std::shared_ptr<FriendReminderClient> client = operation.store().client_;
    auto pending = attempt<Attempt<T>>([client, call] { return call(*client); });
    Attempt<T> result = co_await std::move(pending);
    // Checked before the failure is looked at, so an error from an ended session is neither shown
    // nor logged, and a destroyed store is not touched.
    if (!operation.isCurrent()) {
        co_return Answer<T>{};
    }
    if (result.error) {
        operation.store().publishFailure(result.error, report);
    }
    co_return Answer<T>{std::move(result.value), result.error};
}

// User failures go to the error text of the page's actions, others to the polling text, so a
// background failure does not overwrite the answer to something the user did. A report without an
// event publishes the text but logs nothing.
void FriendReminderStore::publishFailure(const std::exception_ptr& error, const FailureReport& report)
{
    if (report.text == FailureText::User) {
        setErrorMessage(userFacingMessage(error));
    } else {
        setPollingErrorMessage(userFacingMessage(error));
    }
    if (!report.event.isEmpty()) {
        logFailure(report.event, error, report.metadata);
    }
}

FriendReminderStore::FriendReminderStore(std::shared_ptr<FriendReminderClient> client, PrivacyLogger logger,
                                         QObject* parent)
    : QObject(parent), client_(std::move(client)), logger_(std::move(logger))
{
}

// Operations still suspended find their pointer null when they resume and drop their answers.
FriendReminderStore::~FriendReminderStore() = default;

// Returns defaults until a profile is loaded. They are computed at each call, so they follow the
// machine's current time zone.
FriendReminderSettings FriendReminderStore::settings() const
{
    return profile_ ? profile_->settings : FriendReminderSettings::defaults();
}

// Filtered anew from requests_ at each call, in the same order. A request whose status is not
// pending or whose direction is unknown appears neither here nor among the outgoing ones.
QList<FriendConnection> FriendReminderStore::incomingRequests() const
{
    QList<FriendConnection> incoming;
    std::copy_if(requests_.cbegin(), requests_.cend(), std::back_inserter(incoming),
                 [](const FriendConnection& connection) { return connection.isIncomingRequest(); });
    return incoming;
}

QList<FriendConnection> FriendReminderStore::outgoingRequests() const
{
    QList<FriendConnection> outgoing;
    std::copy_if(requests_.cbegin(), requests_.cend(), std::back_inserter(outgoing),
                 [](const FriendConnection& connection) { return connection.isOutgoingRequest(); });
    return outgoing;
}

// A failed exchange (no connection, time-out, refused session, another status, no session)
// is published as its BackendFailureText code and an unreadable answer as
// "friend_reminder_request_failed".
QString FriendReminderStore::userFacingMessage(const std::exception_ptr& error)
{
    // The exchange's own failures travel as codes that the page turns into sentences; the
    // network layer's descriptions are never published.
    if (const auto failure = BackendFailureText::classify(error)) {
        return *failure == BackendFailure::UnreadableAnswer ? kRequestFailed
                                                            : BackendFailureText::code(*failure);
    }
    std::optional<QString> description;
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be
        // null, so call this only with a real failure.
        std::rethrow_exception(error);
    } catch (const VellomarkError& failure) {
        description = failure.errorDescription();
    } catch (const BackendTransportError&) {
        // A cancellation: no text meant for people.
    } catch (...) {
        // Decoding errors and anything else carry no description meant for people.
    }
    // The client has turned the backend's answer into a code or kept its text for people:
    // the description is published as it stands.
    if (!description || description->isEmpty()) {
        return kRequestFailed;
    }
    // sendPairRequest() compares this result with "friend_connection_exists", so a change to how
    // descriptions are passed on also affects that branch.
    return *description;
}

// Gives the log a fixed name for the kind of failure in place of its description, which may hold
// text from the backend.
QString FriendReminderStore::errorTypeName(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VellomarkError&) {
        return QStringLiteral("VellomarkError");
    } catch (const BackendTransportError&) {
        return QStringLiteral("BackendTransportError");
    } catch (const BackendDateError&) {
        return QStringLiteral("BackendDateError");
    } catch (const JsonDecodingError&) {
        return QStringLiteral("JsonDecodingError");
    } catch (...) {
        return QStringLiteral("Error");
    }
}

QString FriendReminderStore::normalizedInviteCode(const QString& code)
{
    // Entered codes and the profile's own code pass through here before they are compared, so "
    // ab12 " and "AB12" count as the same. QString's upper-casing does not depend on the system
    // language.
    return trimmedText(code).toUpper();
}

void FriendReminderStore::logInfo(const QString& event, const PrivacyLogMetadata& metadata) const
{
    logger_.info(event, metadata);
}

void FriendReminderStore::logFailure(const QString& event, const std::exception_ptr& error,
                                     PrivacyLogMetadata metadata) const
{
    // An "error_type" already present in the metadata is replaced. The map is this method's own
    // copy, so the caller's stays as it was.
    metadata.insert_or_assign(QStringLiteral("error_type"), text(errorTypeName(error)));
    logger_.info(event, metadata);
}

// ---- state and refresh ----

QCoro::Task<FriendReminderStore::Attempt<bool>>
FriendReminderStore::takePairingState(const Operation& operation,
                                      QCoro::Task<Attempt<FriendReminderProfile>> profileTask,
                                      QCoro::Task<Attempt<QList<FriendConnection>>> requestsTask,
                                      QCoro::Task<Attempt<QList<FriendConnection>>> contactsTask)
{
    // Awaits the three running calls in a fixed order and publishes each value as it is taken,
    // until one fails. What was published before a failure stays: if only the contacts call fails,
    // the new profile and requests are kept beside the old contacts.
    std::exception_ptr failure;
    bool requestsTaken = false;
    bool contactsTaken = false;
    auto profile = co_await std::move(profileTask);
    if (profile.error) {
        failure = profile.error;
    } else if (operation.isCurrent()) {
        // The session is checked again before each publication, since it may have ended during the
        // wait just before.
        setProfile(std::move(profile.value));
    }
    if (!failure) {
        requestsTaken = true;
        auto requests = co_await std::move(requestsTask);
        if (requests.error) {
            failure = requests.error;
        } else if (operation.isCurrent()) {
            setRequests(*requests.value);
        }
    }
    if (!failure) {
        contactsTaken = true;
        auto contacts = co_await std::move(contactsTask);
        if (contacts.error) {
            failure = contacts.error;
        } else if (operation.isCurrent()) {
            setContacts(*contacts.value);
        }
    }
    // The calls not taken after a failure still finish before the refresh ends.
    if (!requestsTaken) {
        // Both tasks refer to nothing in this frame that matters for their result, which is
        // dropped; awaiting them means a refresh does not report its end while its calls still
        // run.
        co_await std::move(requestsTask);
    }
    if (!contactsTaken) {
        co_await std::move(contactsTask);
    }
    // The error here is the first in awaiting order, which may be just the cancellation caused by
    // another call's failure. Callers therefore prefer the group's firstFailure.
    co_return Attempt<bool>{failure ? std::nullopt : std::optional(true), failure};
}

QCoro::Task<void> FriendReminderStore::refreshAll()
{
    // A refresh asked for while another runs returns at once and does not wait for the running
    // one.
    if (isLoading_) {
        co_return;
    }
    const Operation operation(*this);
    setLoading(true);
    setErrorMessage(std::nullopt);

    std::shared_ptr<FriendReminderClient> client = client_;
    const auto group = std::make_shared<FetchGroup>();
    // QCoro tasks start when they are created, so all four calls are under way before the first
    // co_await below.
    auto profileTask = attemptInGroup<Attempt<FriendReminderProfile>>(
        group, [client](std::stop_token stop) { return client->fetchProfile(stop); });
    auto requestsTask = attemptInGroup<Attempt<QList<FriendConnection>>>(
        group, [client](std::stop_token stop) { return client->fetchRequests(stop); });
    auto contactsTask = attemptInGroup<Attempt<QList<FriendConnection>>>(
        group, [client](std::stop_token stop) { return client->fetchContacts(stop); });
    auto recordsTask = attemptInGroup<Attempt<QList<FriendReminderRecord>>>(
        group, [client](std::stop_token stop) { return client->listReminders(10, 0, stop); });

    auto pairing =
        takePairingState(operation, std::move(profileTask), std::move(requestsTask), std::move(contactsTask));
    const auto pairingState = co_await std::move(pairing);
    // If the reminder list fails first, for example, the profile call is stopped and
    // pairingState.error holds only that cancellation, while firstFailure holds the list's own
    // error.
    std::exception_ptr failure = group->firstFailure ? group->firstFailure : pairingState.error;
    auto records = co_await std::move(recordsTask);
    // Read again because the records call may have been the first to fail while it was awaited.
    failure = group->firstFailure ? group->firstFailure : failure;
    if (!failure) {
        if (records.error) {
            failure = records.error;
        } else if (operation.isCurrent()) {
            // Records are published only when the whole refresh succeeded, unlike the pairing
            // values, which appear one by one.
            setRecords(*records.value);
        }
    }
    // Leaves the loading flag alone: sign-out has reset it, and a refresh of the next session may
    // have set it again.
    if (!operation.isCurrent()) {
        co_return;
    }
    if (failure) {
        publishFailure(failure, {FailureText::User, QStringLiteral("friend_reminder_store_refresh_failed")});
        // Must follow publishFailure(), because setErrorMessage() resets the flag. It marks the
        // text as one that a later successful background refresh may remove.
        errorIsRefreshFailure_ = true;
    } else {
        logInfo(QStringLiteral("friend_reminder_store_refreshed"),
                {{QStringLiteral("contacts"), PrivacyLogValue::numeric(contacts_.size())},
                 {QStringLiteral("requests"), PrivacyLogValue::numeric(requests_.size())},
                 {QStringLiteral("records"), PrivacyLogValue::numeric(records_.size())}});
    }
    setLoading(false);
}

// Other operations run this after a change, because the counts in the profile come from the
// backend and are not recalculated here. It returns nothing about success; a failure shows only as
// the user's error text and is not logged.
QCoro::Task<void> FriendReminderStore::refreshProfile()
{
    const Operation operation(*this);
    auto pending = ask(operation, [](FriendReminderClient& client) { return client.fetchProfile(); },
                       {FailureText::User});
    auto profile = co_await std::move(pending);
    if (profile.value) {
        setProfile(std::move(profile.value));
    }
}

// The background counterpart of refreshAll(): it leaves the reminder records and the loading flag
// alone and reports to the polling text.
QCoro::Task<void> FriendReminderStore::refreshPairingState()
{
    const Operation operation(*this);
    std::shared_ptr<FriendReminderClient> client = client_;
    const auto group = std::make_shared<FetchGroup>();
    auto pairing =
        takePairingState(operation,
                         attemptInGroup<Attempt<FriendReminderProfile>>(
                             group, [client](std::stop_token stop) { return client->fetchProfile(stop); }),
                         attemptInGroup<Attempt<QList<FriendConnection>>>(
                             group, [client](std::stop_token stop) { return client->fetchRequests(stop); }),
                         attemptInGroup<Attempt<QList<FriendConnection>>>(
                             group, [client](std::stop_token stop) { return client->fetchContacts(stop); }));
    const auto pairingState = co_await std::move(pairing);
    const std::exception_ptr failure = group->firstFailure ? group->firstFailure : pairingState.error;
    if (!operation.isCurrent()) {
        co_return;
    }
    if (failure) {
        publishFailure(failure, {FailureText::Background,
                                 QStringLiteral("friend_reminder_pairing_state_refresh_failed")});
    } else {
        setPollingErrorMessage(std::nullopt);
        // Takes away only a text left by a failed refreshAll(); an error from a user's action
        // stays visible.
        clearRefreshFailure();
    }
}

QCoro::Task<void> FriendReminderStore::refreshReminderRecords(qint64 limit)
{
    const Operation operation(*this);
    auto pending =
        ask(operation, [limit](FriendReminderClient& client) { return client.listReminders(limit, 0); },
            {FailureText::Background, QStringLiteral("friend_reminder_records_refresh_failed")});
    auto records = co_await std::move(pending);
    if (records.value) {
        // Replaces the whole list, so records added locally stay only if the backend's answer
        // contains them.
        setRecords(*records.value);
        setPollingErrorMessage(std::nullopt);
        clearRefreshFailure();
    }
}

void FriendReminderStore::clearForSignOut()
{
    // Comes first, so that operations begun earlier are already out of date when the setters below
    // emit their signals.
    ++generation_;
    // Lets the next session start operations whose keys are still held by calls of the old one.
    running_.clear();
    setProfile(std::nullopt);
    setRequests({});
    setContacts({});
    setRecords({});
    setDueDeliveries({});
    setPreviewedInvite(std::nullopt, std::nullopt);
    // The busy flags are reset here because the operations that set them will find themselves late
    // and leave them as they are.
    setLoading(false);
    setPreviewingInvite(false);
    setSendingReminder(false);
    setNicknameSaveState(FriendNicknameSaveState::Idle);
    setErrorMessage(std::nullopt);
    setPollingErrorMessage(std::nullopt);
}

// ---- pairing, profile and contacts ----

QCoro::Task<void> FriendReminderStore::previewInvite(QString inviteCode)
{
    const QString code = normalizedInviteCode(inviteCode);
    if (code.isEmpty()) {
        setErrorMessage(kInviteCodeRequired);
        co_return;
    }
    // Works only once a profile is loaded; without one the code goes on to the backend.
    if (profile_ && normalizedInviteCode(profile_->inviteCode) == code) {
        setErrorMessage(kCannotAddSelf);
        co_return;
    }
    const Operation operation(*this);
    // The former preview goes before the new call starts, so sendPairRequest() cannot use it while
    // the new one is awaited or after it failed.
    setPreviewedInvite(std::nullopt, std::nullopt);
    setPreviewingInvite(true);
    setErrorMessage(std::nullopt);

    auto pending = ask(operation, [code](FriendReminderClient& client) { return client.previewInvite(code); },
                       {FailureText::User, QStringLiteral("friend_invite_preview_failed")});
    auto preview = co_await std::move(pending);
    if (preview.isLate()) {
        co_return;
    }
    if (preview.value) {
        // The code is kept with the preview so that sendPairRequest() can demand that exactly this
        // code was previewed.
        setPreviewedInvite(preview.value, code);
        logInfo(QStringLiteral("friend_invite_preview_completed"));
    }
    setPreviewingInvite(false);
}

void FriendReminderStore::clearPreviewedInvite()
{
    setPreviewedInvite(std::nullopt, std::nullopt);
}

QCoro::Task<bool> FriendReminderStore::sendPairRequest(QString inviteCode)
{
    const QString code = normalizedInviteCode(inviteCode);
    if (code.isEmpty()) {
        setErrorMessage(kInviteCodeRequired);
        co_return false;
    }
    if (profile_ && normalizedInviteCode(profile_->inviteCode) == code) {
        setErrorMessage(kCannotAddSelf);
        co_return false;
    }
    // Previewing "AB12" and then sending "AB13" is refused here, as is sending after the preview
    // was cleared. The comparison is between normalized codes.
    if (!previewedInvite_ || !previewedInviteCode_ || *previewedInviteCode_ != code) {
        setErrorMessage(kPreviewRequired);
        co_return false;
    }
    // The key holds the code, so a repeated request for the same code is refused while requests
    // for different codes may overlap.
    const Operation operation(*this, QStringLiteral("pair-request:") + code);
    if (!operation.started()) {
        co_return false;
    }
    setErrorMessage(std::nullopt);

    // The failure is logged after the refresh that an existing connection asks for.
    auto pending = ask(operation, [code](FriendReminderClient& client) { return client.createRequest(code); },
                       {FailureText::User});
    auto created = co_await std::move(pending);
    if (created.isLate()) {
        co_return false;
    }
    if (created.value) {
        // Copied after the answer arrived, so changes made to the list during the call are kept.
        QList<FriendConnection> requests = requests_;
        replaceOrPrepend(requests, *created.value);
        setRequests(std::move(requests));
        // A sent request uses up its preview; sending the code again needs a new one.
        setPreviewedInvite(std::nullopt, std::nullopt);
        auto refresh = refreshProfile();
        co_await std::move(refresh);
        if (!operation.isCurrent()) {
            co_return false;
        }
        logInfo(QStringLiteral("friend_pair_request_created"));
        co_return true;
    }
    const QString message = userFacingMessage(created.error);
    // The backend knows a connection that the local lists may lack, so they are loaded again.
    if (message == QLatin1String("friend_connection_exists")) {
        auto refresh = refreshAll();
        co_await std::move(refresh);
        if (!operation.isCurrent()) {
            co_return false;
        }
        // refreshAll() clears the error text when it starts and may put its own failure there, so
        // the reason for the refused request is set again afterwards.
        setErrorMessage(message);
    }
    logFailure(QStringLiteral("friend_pair_request_failed"), created.error);
    co_return false;
}

QCoro::Task<void> FriendReminderStore::acceptRequest(FriendConnection connection)
{
    // A plain function that hands on the task: the connection is moved into the parameters of
    // performRequestAction(), whose frame keeps it.
    return performRequestAction(std::move(connection), QStringLiteral("accept"));
}

QCoro::Task<void> FriendReminderStore::rejectRequest(FriendConnection connection)
{
    return performRequestAction(std::move(connection), QStringLiteral("reject"));
}

QCoro::Task<void> FriendReminderStore::cancelRequest(FriendConnection connection)
{
    return performRequestAction(std::move(connection), QStringLiteral("cancel"));
}

QCoro::Task<void> FriendReminderStore::performRequestAction(FriendConnection connection, QString actionName)
{
    // One answer per request at a time, whichever the action.
    const Operation operation(*this, QStringLiteral("request-action:") + connection.connectionID);
    if (!operation.started()) {
        co_return;
    }
    setErrorMessage(std::nullopt);

    const QString connectionID = connection.connectionID;
    const PrivacyLogMetadata action{{QStringLiteral("action"), text(actionName)}};
    auto pending =
        ask(operation,
            [connectionID, actionName](FriendReminderClient& client) -> QCoro::Task<FriendConnection> {
                if (actionName == QLatin1String("accept")) {
                    return client.acceptRequest(connectionID);
                }
                if (actionName == QLatin1String("reject")) {
                    return client.rejectRequest(connectionID);
                }
                // Any action name other than "accept" and "reject" ends here as a cancellation.
                return client.cancelRequest(connectionID);
            },
            {FailureText::User, QStringLiteral("friend_pair_request_action_failed"), action});
    auto updated = co_await std::move(pending);
    // No value means a late answer or a failure that ask() has already published and logged; there
    // is nothing left to do in either case.
    if (!updated.value) {
        co_return;
    }
    QList<FriendConnection> requests = requests_;
    // The request leaves the list whichever action succeeded. Only an answer with status "ACTIVE",
    // in any letter case, then adds it to the contacts; a rejected or cancelled one simply
    // disappears.
    requests.removeIf([&](const FriendConnection& request) { return request.connectionID == connectionID; });
    setRequests(std::move(requests));
    if (updated.value->status.toUpper() == QLatin1String("ACTIVE")) {
        QList<FriendConnection> contacts = contacts_;
        replaceOrPrepend(contacts, *updated.value);
        setContacts(std::move(contacts));
    }
    auto refresh = refreshProfile();
    co_await std::move(refresh);
    if (!operation.isCurrent()) {
        co_return;
    }
    logInfo(QStringLiteral("friend_pair_request_action_completed"), action);
}

QCoro::Task<void> FriendReminderStore::updateSettings(FriendReminderSettings settings)
{
    const Operation operation(*this);
    setErrorMessage(std::nullopt);
    auto pending =
        ask(operation, [settings](FriendReminderClient& client) { return client.updateSettings(settings); },
            {FailureText::User, QStringLiteral("friend_reminder_settings_update_failed")});
    auto updated = co_await std::move(pending);
    if (!updated.value) {
        co_return;
    }
    // Without a loaded profile there is nothing to put the settings into, so the whole profile is
    // fetched. Otherwise a copy gets the settings from the answer, not those that were sent.
    if (!profile_) {
        auto refresh = refreshProfile();
        co_await std::move(refresh);
        if (!operation.isCurrent()) {
            co_return;
        }
    } else {
        FriendReminderProfile profile = *profile_;
        profile.settings = *updated.value;
        setProfile(std::move(profile));
    }
    logInfo(QStringLiteral("friend_reminder_settings_updated"));
}

QCoro::Task<bool> FriendReminderStore::updateNickname(QString nickname)
{
    const QString trimmed = trimmedText(nickname);
    // The length is counted in graphemes, so an emoji made of several UTF-16 units counts as one.
    // The trimmed name is both what is checked and what is sent.
    if (trimmed.isEmpty() || graphemeCount(trimmed) > kMaxNicknameLength) {
        setErrorMessage(kNicknameInvalid);
        setNicknameSaveState(FriendNicknameSaveState::Failed);
        co_return false;
    }
    // The save state also serves as the busy flag: while it is Saving, another valid name is
    // turned away without an error text.
    if (nicknameSaveState_ == FriendNicknameSaveState::Saving) {
        co_return false;
    }
    const Operation operation(*this);
    setNicknameSaveState(FriendNicknameSaveState::Saving);
    setErrorMessage(std::nullopt);
    auto pending =
        ask(operation, [trimmed](FriendReminderClient& client) { return client.updateProfile(trimmed); },
            {FailureText::User, QStringLiteral("friend_nickname_update_failed")});
    auto profile = co_await std::move(pending);
    if (profile.isLate()) {
        co_return false;
    }
    if (profile.error) {
        // ask() has already published the text; only the state still has to leave Saving, or no
        // later save could start.
        setNicknameSaveState(FriendNicknameSaveState::Failed);
        co_return false;
    }
    setProfile(std::move(profile.value));
    setNicknameSaveState(FriendNicknameSaveState::Saved);
    logInfo(QStringLiteral("friend_nickname_updated"));
    co_return true;
}

void FriendReminderStore::markNicknameEdited()
{
    // Typing removes an old Saved or Failed mark, but a running save keeps its state, which holds
    // back a second save until the answer comes.
    if (nicknameSaveState_ != FriendNicknameSaveState::Saving) {
        setNicknameSaveState(FriendNicknameSaveState::Idle);
    }
}

QCoro::Task<void> FriendReminderStore::resetInviteCode()
{
    const Operation operation(*this, QStringLiteral("invite-reset"));
    if (!operation.started()) {
        co_return;
    }
    setErrorMessage(std::nullopt);
    auto pending = ask(operation, [](FriendReminderClient& client) { return client.resetInviteCode(); },
                       {FailureText::User});
    auto profile = co_await std::move(pending);
    if (profile.value) {
        // The answer is a whole profile, so the new code and the rest of its values are published
        // together.
        setProfile(std::move(profile.value));
        logInfo(QStringLiteral("friend_invite_code_reset"));
    }
}

QCoro::Task<void> FriendReminderStore::updatePermissions(FriendConnection connection,
                                                         std::optional<bool> iCanRemindThem,
                                                         std::optional<bool> theyCanRemindMe,
                                                         std::optional<bool> muted)
{
    const Operation operation(*this);
    setErrorMessage(std::nullopt);
    const QString connectionID = connection.connectionID;
    auto pending =
        ask(operation,
            [=](FriendReminderClient& client) {
                return client.updatePermissions(connectionID, iCanRemindThem, theyCanRemindMe, muted);
            },
            {FailureText::User});
    auto updated = co_await std::move(pending);
    if (!updated.value) {
        co_return;
    }
    QList<FriendConnection> contacts = contacts_;
    replaceOrPrepend(contacts, *updated.value);
    setContacts(std::move(contacts));
    logInfo(QStringLiteral("friend_connection_permissions_updated"));
}

QCoro::Task<void> FriendReminderStore::deleteContact(FriendConnection connection)
{
    // The prefix keeps this key apart from "request-action:" keys, which use the same kind of
    // identifier in the same set.
    const Operation operation(*this, QStringLiteral("contact-delete:") + connection.connectionID);
    if (!operation.started()) {
        co_return;
    }
    setErrorMessage(std::nullopt);
    const QString connectionID = connection.connectionID;
    auto pending =
        ask(operation,
            [connectionID](FriendReminderClient& client) { return client.deleteContact(connectionID); },
            {FailureText::User});
    auto deleted = co_await std::move(pending);
    if (!deleted.value) {
        co_return;
    }
    QList<FriendConnection> contacts = contacts_;
    // Goes by the identifier in the answer, not the one that was asked for.
    contacts.removeIf(
        [&](const FriendConnection& contact) { return contact.connectionID == deleted.value->connectionID; });
    setContacts(std::move(contacts));
    auto refresh = refreshProfile();
    co_await std::move(refresh);
    if (!operation.isCurrent()) {
        co_return;
    }
    logInfo(QStringLiteral("friend_connection_deleted"));
}

// ---- reminders and deliveries ----

void FriendReminderStore::upsertRecord(const FriendReminderRecord& record)
{
    // Records are matched by reminder identifier, not by delivery, so a known reminder is updated
    // where it stands. New ones go first, so adding A and then B to [X] gives [B, A, X].
    QList<FriendReminderRecord> records = records_;
    auto existing = std::find_if(records.begin(), records.end(), [&](const FriendReminderRecord& listed) {
        return listed.reminderID == record.reminderID;
    });
    if (existing != records.end()) {
        *existing = record;
    } else {
        records.prepend(record);
    }
    if (records.size() > kMaxRecords) {
        // Cuts from the end, so the record just put first stays and the last ones go.
        records.resize(kMaxRecords);
    }
    setRecords(std::move(records));
}

QCoro::Task<bool> FriendReminderStore::sendReminder(QStringList connectionIDs, QString message,
                                                    QDateTime scheduledAt)
{
    const QString trimmed = trimmedText(message);
    if (connectionIDs.isEmpty()) {
        setErrorMessage(kChooseContact);
        co_return false;
    }
    if (trimmed.isEmpty()) {
        setErrorMessage(kMessageRequired);
        co_return false;
    }
    // A second send while one runs (a double click) would deliver the reminder twice.
    if (isSendingReminder_) {
        co_return false;
    }
    const Operation operation(*this);
    setSendingReminder(true);
    setErrorMessage(std::nullopt);
    // Made once per send and shared by all its recipients, so a repeated transmission of the same
    // request can be recognized, while a new send gets a new key.
    const QString idempotencyKey = uuidText(QUuid::createUuid());
    const PrivacyLogMetadata recipientCount{
        {QStringLiteral("recipient_count"), PrivacyLogValue::numeric(connectionIDs.size())}};
    auto pending = ask(operation,
                       [=](FriendReminderClient& client) {
                           return client.createReminders(connectionIDs, trimmed, scheduledAt, idempotencyKey);
                       },
                       {FailureText::User, QStringLiteral("friend_reminders_create_failed"), recipientCount});
    auto created = co_await std::move(pending);
    if (created.isLate()) {
        co_return false;
    }
    if (created.error) {
        // Releases the flag on the failure path; without this no further send could start before a
        // sign-out.
        setSendingReminder(false);
        co_return false;
    }
    for (const FriendReminderRecord& record : *created.value) {
        upsertRecord(record);
    }
    // The sending flag stays set during this refresh, so the next send can start only after the
    // profile's counts were asked for again.
    auto refresh = refreshProfile();
    co_await std::move(refresh);
    if (!operation.isCurrent()) {
        co_return true; // the reminders were created, for the session that sent them
    }
    logInfo(QStringLiteral("friend_reminders_created"), recipientCount);
    setSendingReminder(false);
    co_return true;
}

QCoro::Task<void> FriendReminderStore::cancelReminder(FriendReminderRecord record)
{
    const Operation operation(*this, QStringLiteral("reminder-cancel:") + record.reminderID);
    if (!operation.started()) {
        co_return;
    }
    setErrorMessage(std::nullopt);
    const QString reminderID = record.reminderID;
    auto pending = ask(
        operation, [reminderID](FriendReminderClient& client) { return client.cancelReminder(reminderID); },
        {FailureText::User});
    auto cancelled = co_await std::move(pending);
    if (cancelled.value) {
        // The cancelled reminder stays in the list, with the state the backend returned for it.
        upsertRecord(*cancelled.value);
        logInfo(QStringLiteral("friend_reminder_cancelled"));
    }
}

// An empty result means either that nothing is due or that the poll failed. The polling scheduler
// tells them apart by the polling error text, so a failure must leave that text set and a success
// must clear it.
QCoro::Task<QList<FriendReminderRecord>> FriendReminderStore::pollDueDeliveries()
{
    const Operation operation(*this);
    auto pending = ask(
        operation, [](FriendReminderClient& client) { return client.fetchDueDeliveries(std::nullopt, 20); },
        {FailureText::Background, QStringLiteral("friend_reminder_due_poll_failed")});
    auto due = co_await std::move(pending);
    if (!due.value) {
        co_return {};
    }
    // Kept apart from dueDeliveries_, which may change during the refresh below; the caller gets
    // what this poll returned.
    const QList<FriendReminderRecord> deliveries = *due.value;
    setDueDeliveries(deliveries);
    if (!deliveries.isEmpty()) {
        for (const FriendReminderRecord& record : deliveries) {
            // Shows the deliveries among the records at once, before the refresh replaces the list
            // with the backend's own.
            upsertRecord(record);
        }
        auto refresh = refreshReminderRecords(10);
        co_await std::move(refresh);
        if (!operation.isCurrent()) {
            // Returns nothing, so the scheduler does not show reminders of a session that has
            // ended.
            co_return {};
        }
    }
    // Also clears what a failed refresh of the records has just set. The deliveries themselves
    // arrived, so the scheduler must not count this poll as failed and drop them.
    setPollingErrorMessage(std::nullopt);
    co_return deliveries;
}

QCoro::Task<std::optional<FriendReminderRecord>>
FriendReminderStore::recordDeliveryAction(QString deliveryID, FriendReminderDeliveryAction action,
                                          QString clientEventID, std::optional<QDateTime> snoozeUntil)
{
    const Operation operation(*this);
    const PrivacyLogMetadata metadata{{QStringLiteral("action"), text(toRaw(action))}};
    auto pending =
        ask(operation,
            [=](FriendReminderClient& client) {
                return client.recordDeliveryAction(deliveryID, action, clientEventID, snoozeUntil);
            },
            {FailureText::Background, QStringLiteral("friend_reminder_delivery_action_failed"), metadata});
    auto updated = co_await std::move(pending);
    if (!updated.value) {
        co_return std::nullopt;
    }
    const FriendReminderRecord record = *updated.value;
    upsertRecord(record);
    // A snoozed delivery stays among the due ones. Any other state removes it, and so does a
    // missing one, because an empty optional is unequal to every string.
    if (record.deliveryState != QStringLiteral("SNOOZED")) {
        QList<FriendReminderRecord> due = dueDeliveries_;
        due.removeIf([&](const FriendReminderRecord& listed) { return listed.deliveryID == deliveryID; });
        setDueDeliveries(std::move(due));
    }
    logInfo(QStringLiteral("friend_reminder_delivery_action_recorded"), metadata);
    co_return record;
}

// ---- published values ----

#define VELLOMARK_PUBLISH(member, value, signal)                                                             \
    member = value;                                                                                          \
    emit signal()

// Like the other setters, stores the value first and then emits, even if nothing changed. Directly
// connected slots run inside the call, so during a sequence such as clearForSignOut() they may
// still see old values in the members set later.
void FriendReminderStore::setProfile(std::optional<FriendReminderProfile> profile)
{
    VELLOMARK_PUBLISH(profile_, std::move(profile), profileChanged);
}

void FriendReminderStore::setRequests(QList<FriendConnection> requests)
{
    VELLOMARK_PUBLISH(requests_, std::move(requests), requestsChanged);
}

void FriendReminderStore::setContacts(QList<FriendConnection> contacts)
{
    VELLOMARK_PUBLISH(contacts_, std::move(contacts), contactsChanged);
}

void FriendReminderStore::setRecords(QList<FriendReminderRecord> records)
{
    VELLOMARK_PUBLISH(records_, std::move(records), recordsChanged);
}

void FriendReminderStore::setDueDeliveries(QList<FriendReminderRecord> deliveries)
{
    VELLOMARK_PUBLISH(dueDeliveries_, std::move(deliveries), dueDeliveriesChanged);
}

void FriendReminderStore::setPreviewedInvite(std::optional<FriendInvitePreview> preview,
                                             std::optional<QString> code)
{
    // Both members are set before the one signal, so no slot sees a preview beside another
    // invite's code.
    previewedInvite_ = std::move(preview);
    previewedInviteCode_ = std::move(code);
    emit previewedInviteChanged();
}

void FriendReminderStore::setLoading(bool loading)
{
    VELLOMARK_PUBLISH(isLoading_, loading, isLoadingChanged);
}

void FriendReminderStore::setPreviewingInvite(bool previewing)
{
    VELLOMARK_PUBLISH(isPreviewingInvite_, previewing, isPreviewingInviteChanged);
}

void FriendReminderStore::setSendingReminder(bool sending)
{
    VELLOMARK_PUBLISH(isSendingReminder_, sending, isSendingReminderChanged);
}

void FriendReminderStore::setNicknameSaveState(FriendNicknameSaveState state)
{
    VELLOMARK_PUBLISH(nicknameSaveState_, state, nicknameSaveStateChanged);
}

void FriendReminderStore::clearRefreshFailure()
{
    // The flag is true only while the shown text comes from a failed refreshAll(), so this does
    // nothing for other errors.
    if (errorIsRefreshFailure_) {
        setErrorMessage(std::nullopt);
    }
}

void FriendReminderStore::setErrorMessage(std::optional<QString> message)
{
    // Every new or cleared text starts as not belonging to a refresh; refreshAll() sets the flag
    // again after publishing its own failure.
    errorIsRefreshFailure_ = false;
    VELLOMARK_PUBLISH(errorMessage_, std::move(message), errorMessageChanged);
}

// Kept apart from the user's error text; it does not touch errorIsRefreshFailure_.
void FriendReminderStore::setPollingErrorMessage(std::optional<QString> message)
{
    VELLOMARK_PUBLISH(pollingErrorMessage_, std::move(message), pollingErrorMessageChanged);
}

#undef VELLOMARK_PUBLISH

} // namespace vellomark
