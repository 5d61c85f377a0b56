#include "FriendReminders/Service/FriendReminderStore.h"

#include "Core/AIWebResult.h"
#include "Core/BackendRequest.h"
#include "Core/JsonCoding.h"
#include "Core/TextMetrics.h"
#include "Core/VellomarkError.h"
#include "FriendReminders/Service/HTTPFriendReminderClient.h"

#include <QPointer>
#include <QUuid>

#include <array>

namespace vellomark {

namespace {

// The value of a client call, or what it threw.
template <typename T> struct Attempt {
    std::optional<T> value;
    std::exception_ptr error;
};

// Runs a client call and keeps its failure instead of throwing it, so callers can go on
// after a co_await (which a catch handler cannot hold).
template <typename Call>
auto attempt(Call call) -> QCoro::Task<Attempt<typename decltype(call())::value_type>>
{
    using Value = typename decltype(call())::value_type;
    Attempt<Value> result;
    try {
        auto pending = call();
        result.value.emplace(co_await std::move(pending));
    } catch (...) {
        result.error = std::current_exception();
    }
    co_return result;
}

PrivacyLogValue text(const QString& value)
{
    return PrivacyLogValue::publicText(value);
}

// Replaces the first connection with the same identifier, or puts `connection` first.
void replaceOrPrepend(QList<FriendConnection>& connections, const FriendConnection& connection)
{
    for (FriendConnection& existing : connections) {
        if (existing.connectionID == connection.connectionID) {
            existing = connection;
            return;
        }
    }
    connections.prepend(connection);
}

const QString kRequestFailed = QStringLiteral("friend_reminder_request_failed");

} // namespace

FriendReminderStore::FriendReminderStore(std::shared_ptr<FriendReminderClient> client, PrivacyLogger logger,
                                         QObject* parent)
    : QObject(parent), client_(std::move(client)), logger_(std::move(logger))
{
}

FriendReminderStore::~FriendReminderStore() = default;

FriendReminderSettings FriendReminderStore::settings() const
{
    return profile_ ? profile_->settings : FriendReminderSettings::defaults();
}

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

QString FriendReminderStore::userFacingMessage(const std::exception_ptr& error)
{
    std::optional<QString> description;
    try {
        std::rethrow_exception(error);
    } catch (const VellomarkError& failure) {
        description = failure.errorDescription();
    } catch (const BackendTransportError& failure) {
        description = QString::fromStdString(failure.what());
    } catch (...) {
        // Decoding errors and anything else carry no description meant for people.
    }
    if (!description || description->isEmpty()) {
        return kRequestFailed;
    }
    return HTTPFriendReminderClient::mentionsServiceNotReady(*description)
               ? QStringLiteral("friend_reminder_service_not_ready")
               : *description;
}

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
    return trimmedText(code).toUpper();
}

void FriendReminderStore::logInfo(const QString& event, const PrivacyLogMetadata& metadata) const
{
    logger_.info(event, metadata);
}

void FriendReminderStore::logFailure(const QString& event, const std::exception_ptr& error,
                                     PrivacyLogMetadata metadata) const
{
    metadata.insert_or_assign(QStringLiteral("error_type"), text(errorTypeName(error)));
    logger_.info(event, metadata);
}

bool FriendReminderStore::begin(const QString& key)
{
    if (running_.contains(key)) {
        return false;
    }
    running_.insert(key);
    return true;
}

void FriendReminderStore::end(const QString& key, quint64 generation)
{
    if (isCurrent(generation)) {
        running_.remove(key);
    }
}

// ---- state and refresh ----

QCoro::Task<void> FriendReminderStore::refreshAll()
{
    if (isLoading_) {
        co_return;
    }
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);

    std::shared_ptr<FriendReminderClient> client = client_;
    auto profileTask = attempt([client] { return client->fetchProfile(); });
    auto requestsTask = attempt([client] { return client->fetchRequests(); });
    auto contactsTask = attempt([client] { return client->fetchContacts(); });
    auto recordsTask = attempt([client] { return client->listReminders(10, 0); });

    std::exception_ptr failure;
    auto profile = co_await std::move(profileTask);
    if (profile.error) {
        failure = profile.error;
    } else if (self && self->isCurrent(generation)) {
        self->setProfile(std::move(profile.value));
    }
    Attempt<QList<FriendConnection>> requests;
    if (!failure) {
        requests = co_await std::move(requestsTask);
        if (requests.error) {
            failure = requests.error;
        } else if (self && self->isCurrent(generation)) {
            self->setRequests(*requests.value);
        }
    }
    Attempt<QList<FriendConnection>> contacts;
    if (!failure) {
        contacts = co_await std::move(contactsTask);
        if (contacts.error) {
            failure = contacts.error;
        } else if (self && self->isCurrent(generation)) {
            self->setContacts(*contacts.value);
        }
    }
    Attempt<QList<FriendReminderRecord>> records;
    if (!failure) {
        records = co_await std::move(recordsTask);
        if (records.error) {
            failure = records.error;
        } else if (self && self->isCurrent(generation)) {
            self->setRecords(*records.value);
        }
    }
    // The calls not taken after a failure still finish before the refresh ends.
    if (failure) {
        if (!requests.value && !requests.error) {
            co_await std::move(requestsTask);
        }
        if (!contacts.value && !contacts.error) {
            co_await std::move(contactsTask);
        }
        if (!records.value && !records.error) {
            co_await std::move(recordsTask);
        }
    }
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (failure) {
        setErrorMessage(userFacingMessage(failure));
        logFailure(QStringLiteral("friend_reminder_store_refresh_failed"), failure);
    } else {
        logInfo(QStringLiteral("friend_reminder_store_refreshed"),
                {{QStringLiteral("contacts"), PrivacyLogValue::numeric(contacts_.size())},
                 {QStringLiteral("requests"), PrivacyLogValue::numeric(requests_.size())},
                 {QStringLiteral("records"), PrivacyLogValue::numeric(records_.size())}});
    }
    setLoading(false);
}

QCoro::Task<void> FriendReminderStore::refreshProfile()
{
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending = attempt([client] { return client->fetchProfile(); });
    auto profile = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (profile.error) {
        setErrorMessage(userFacingMessage(profile.error));
    } else {
        setProfile(std::move(profile.value));
    }
}

QCoro::Task<void> FriendReminderStore::refreshPairingState()
{
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    std::shared_ptr<FriendReminderClient> client = client_;
    auto profileTask = attempt([client] { return client->fetchProfile(); });
    auto requestsTask = attempt([client] { return client->fetchRequests(); });
    auto contactsTask = attempt([client] { return client->fetchContacts(); });

    std::exception_ptr failure;
    bool requestsTaken = false;
    bool contactsTaken = false;
    auto profile = co_await std::move(profileTask);
    if (profile.error) {
        failure = profile.error;
    } else if (self && self->isCurrent(generation)) {
        self->setProfile(std::move(profile.value));
    }
    if (!failure) {
        requestsTaken = true;
        auto requests = co_await std::move(requestsTask);
        if (requests.error) {
            failure = requests.error;
        } else if (self && self->isCurrent(generation)) {
            self->setRequests(*requests.value);
        }
    }
    if (!failure) {
        contactsTaken = true;
        auto contacts = co_await std::move(contactsTask);
        if (contacts.error) {
            failure = contacts.error;
        } else if (self && self->isCurrent(generation)) {
            self->setContacts(*contacts.value);
        }
    }
    // The calls not taken after a failure still finish before the refresh ends.
    if (!requestsTaken) {
        co_await std::move(requestsTask);
    }
    if (!contactsTaken) {
        co_await std::move(contactsTask);
    }
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (failure) {
        setPollingErrorMessage(userFacingMessage(failure));
        logFailure(QStringLiteral("friend_reminder_pairing_state_refresh_failed"), failure);
    } else {
        setPollingErrorMessage(std::nullopt);
    }
}

QCoro::Task<void> FriendReminderStore::refreshReminderRecords(qint64 limit)
{
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending = attempt([client, limit] { return client->listReminders(limit, 0); });
    auto records = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (records.error) {
        setPollingErrorMessage(userFacingMessage(records.error));
        logFailure(QStringLiteral("friend_reminder_records_refresh_failed"), records.error);
        co_return;
    }
    setRecords(*records.value);
    setPollingErrorMessage(std::nullopt);
}

void FriendReminderStore::clearForSignOut()
{
    ++generation_;
    running_.clear();
    setProfile(std::nullopt);
    setRequests({});
    setContacts({});
    setRecords({});
    setDueDeliveries({});
    setPreviewedInvite(std::nullopt, std::nullopt);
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
    if (profile_ && normalizedInviteCode(profile_->inviteCode) == code) {
        setErrorMessage(kCannotAddSelf);
        co_return;
    }
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setPreviewedInvite(std::nullopt, std::nullopt);
    setPreviewingInvite(true);
    setErrorMessage(std::nullopt);

    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending = attempt([client, code] { return client->previewInvite(code); });
    auto preview = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (preview.error) {
        setErrorMessage(userFacingMessage(preview.error));
        logFailure(QStringLiteral("friend_invite_preview_failed"), preview.error);
    } else {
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
    if (!previewedInvite_ || !previewedInviteCode_ || *previewedInviteCode_ != code) {
        setErrorMessage(kPreviewRequired);
        co_return false;
    }
    const QString key = QStringLiteral("pair-request:") + code;
    if (!begin(key)) {
        co_return false;
    }
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setErrorMessage(std::nullopt);

    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending = attempt([client, code] { return client->createRequest(code); });
    auto created = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return false;
    }
    if (!created.error) {
        QList<FriendConnection> requests = requests_;
        replaceOrPrepend(requests, *created.value);
        setRequests(std::move(requests));
        setPreviewedInvite(std::nullopt, std::nullopt);
        auto refresh = refreshProfile();
        co_await std::move(refresh);
        if (!self || !self->isCurrent(generation)) {
            co_return false;
        }
        logInfo(QStringLiteral("friend_pair_request_created"));
        end(key, generation);
        co_return true;
    }
    const QString message = userFacingMessage(created.error);
    setErrorMessage(message);
    if (message == QLatin1String("friend_connection_exists")) {
        auto refresh = refreshAll();
        co_await std::move(refresh);
        if (!self || !self->isCurrent(generation)) {
            co_return false;
        }
        setErrorMessage(message);
    }
    logFailure(QStringLiteral("friend_pair_request_failed"), created.error);
    end(key, generation);
    co_return false;
}

QCoro::Task<void> FriendReminderStore::acceptRequest(FriendConnection connection)
{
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
    const QString key = QStringLiteral("request-action:") + connection.connectionID;
    if (!begin(key)) {
        co_return;
    }
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setErrorMessage(std::nullopt);

    std::shared_ptr<FriendReminderClient> client = client_;
    const QString connectionID = connection.connectionID;
    auto pending = attempt([client, connectionID, actionName]() -> QCoro::Task<FriendConnection> {
        if (actionName == QLatin1String("accept")) {
            return client->acceptRequest(connectionID);
        }
        if (actionName == QLatin1String("reject")) {
            return client->rejectRequest(connectionID);
        }
        return client->cancelRequest(connectionID);
    });
    auto updated = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    const PrivacyLogMetadata action{{QStringLiteral("action"), text(actionName)}};
    if (updated.error) {
        setErrorMessage(userFacingMessage(updated.error));
        logFailure(QStringLiteral("friend_pair_request_action_failed"), updated.error, action);
        end(key, generation);
        co_return;
    }
    QList<FriendConnection> requests = requests_;
    requests.removeIf([&](const FriendConnection& request) { return request.connectionID == connectionID; });
    setRequests(std::move(requests));
    if (updated.value->status.toUpper() == QLatin1String("ACTIVE")) {
        QList<FriendConnection> contacts = contacts_;
        replaceOrPrepend(contacts, *updated.value);
        setContacts(std::move(contacts));
    }
    auto refresh = refreshProfile();
    co_await std::move(refresh);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    logInfo(QStringLiteral("friend_pair_request_action_completed"), action);
    end(key, generation);
}

QCoro::Task<void> FriendReminderStore::updateSettings(FriendReminderSettings settings)
{
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setErrorMessage(std::nullopt);
    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending = attempt([client, settings] { return client->updateSettings(settings); });
    auto updated = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (updated.error) {
        setErrorMessage(userFacingMessage(updated.error));
        logFailure(QStringLiteral("friend_reminder_settings_update_failed"), updated.error);
        co_return;
    }
    if (!profile_) {
        auto refresh = refreshProfile();
        co_await std::move(refresh);
        if (!self || !self->isCurrent(generation)) {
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
    if (trimmed.isEmpty() || graphemeCount(trimmed) > kMaxNicknameLength) {
        setErrorMessage(kNicknameInvalid);
        setNicknameSaveState(FriendNicknameSaveState::Failed);
        co_return false;
    }
    if (nicknameSaveState_ == FriendNicknameSaveState::Saving) {
        co_return false;
    }
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setNicknameSaveState(FriendNicknameSaveState::Saving);
    setErrorMessage(std::nullopt);
    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending = attempt([client, trimmed] { return client->updateProfile(trimmed); });
    auto profile = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return false;
    }
    if (profile.error) {
        setErrorMessage(userFacingMessage(profile.error));
        setNicknameSaveState(FriendNicknameSaveState::Failed);
        logFailure(QStringLiteral("friend_nickname_update_failed"), profile.error);
        co_return false;
    }
    setProfile(std::move(profile.value));
    setNicknameSaveState(FriendNicknameSaveState::Saved);
    logInfo(QStringLiteral("friend_nickname_updated"));
    co_return true;
}

void FriendReminderStore::markNicknameEdited()
{
    if (nicknameSaveState_ != FriendNicknameSaveState::Saving) {
        setNicknameSaveState(FriendNicknameSaveState::Idle);
    }
}

QCoro::Task<void> FriendReminderStore::resetInviteCode()
{
    const QString key = QStringLiteral("invite-reset");
    if (!begin(key)) {
        co_return;
    }
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setErrorMessage(std::nullopt);
    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending = attempt([client] { return client->resetInviteCode(); });
    auto profile = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (profile.error) {
        setErrorMessage(userFacingMessage(profile.error));
    } else {
        setProfile(std::move(profile.value));
        logInfo(QStringLiteral("friend_invite_code_reset"));
    }
    end(key, generation);
}

QCoro::Task<void> FriendReminderStore::updatePermissions(FriendConnection connection,
                                                         std::optional<bool> iCanRemindThem,
                                                         std::optional<bool> theyCanRemindMe,
                                                         std::optional<bool> muted)
{
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setErrorMessage(std::nullopt);
    std::shared_ptr<FriendReminderClient> client = client_;
    const QString connectionID = connection.connectionID;
    auto pending = attempt(
        [=] { return client->updatePermissions(connectionID, iCanRemindThem, theyCanRemindMe, muted); });
    auto updated = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (updated.error) {
        setErrorMessage(userFacingMessage(updated.error));
        co_return;
    }
    QList<FriendConnection> contacts = contacts_;
    replaceOrPrepend(contacts, *updated.value);
    setContacts(std::move(contacts));
    logInfo(QStringLiteral("friend_connection_permissions_updated"));
}

QCoro::Task<void> FriendReminderStore::deleteContact(FriendConnection connection)
{
    const QString key = QStringLiteral("contact-delete:") + connection.connectionID;
    if (!begin(key)) {
        co_return;
    }
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setErrorMessage(std::nullopt);
    std::shared_ptr<FriendReminderClient> client = client_;
    const QString connectionID = connection.connectionID;
    auto pending = attempt([client, connectionID] { return client->deleteContact(connectionID); });
    auto deleted = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (deleted.error) {
        setErrorMessage(userFacingMessage(deleted.error));
        end(key, generation);
        co_return;
    }
    QList<FriendConnection> contacts = contacts_;
    contacts.removeIf(
        [&](const FriendConnection& contact) { return contact.connectionID == deleted.value->connectionID; });
    setContacts(std::move(contacts));
    auto refresh = refreshProfile();
    co_await std::move(refresh);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    logInfo(QStringLiteral("friend_connection_deleted"));
    end(key, generation);
}

// ---- reminders and deliveries ----

void FriendReminderStore::upsertRecord(const FriendReminderRecord& record)
{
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
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setSendingReminder(true);
    setErrorMessage(std::nullopt);
    const QString idempotencyKey = uuidText(QUuid::createUuid());
    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending =
        attempt([=] { return client->createReminders(connectionIDs, trimmed, scheduledAt, idempotencyKey); });
    auto created = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return false;
    }
    const auto recipientCount = PrivacyLogValue::numeric(connectionIDs.size());
    if (created.error) {
        setErrorMessage(userFacingMessage(created.error));
        logFailure(QStringLiteral("friend_reminders_create_failed"), created.error,
                   {{QStringLiteral("recipient_count"), recipientCount}});
        setSendingReminder(false);
        co_return false;
    }
    for (const FriendReminderRecord& record : *created.value) {
        upsertRecord(record);
    }
    auto refresh = refreshProfile();
    co_await std::move(refresh);
    if (!self || !self->isCurrent(generation)) {
        co_return true; // the reminders were created, for the session that sent them
    }
    logInfo(QStringLiteral("friend_reminders_created"),
            {{QStringLiteral("recipient_count"), recipientCount}});
    setSendingReminder(false);
    co_return true;
}

QCoro::Task<void> FriendReminderStore::cancelReminder(FriendReminderRecord record)
{
    const QString key = QStringLiteral("reminder-cancel:") + record.reminderID;
    if (!begin(key)) {
        co_return;
    }
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    setErrorMessage(std::nullopt);
    std::shared_ptr<FriendReminderClient> client = client_;
    const QString reminderID = record.reminderID;
    auto pending = attempt([client, reminderID] { return client->cancelReminder(reminderID); });
    auto cancelled = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return;
    }
    if (cancelled.error) {
        setErrorMessage(userFacingMessage(cancelled.error));
    } else {
        upsertRecord(*cancelled.value);
        logInfo(QStringLiteral("friend_reminder_cancelled"));
    }
    end(key, generation);
}

QCoro::Task<QList<FriendReminderRecord>> FriendReminderStore::pollDueDeliveries()
{
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending = attempt([client] { return client->fetchDueDeliveries(std::nullopt, 20); });
    auto due = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return {};
    }
    if (due.error) {
        setPollingErrorMessage(userFacingMessage(due.error));
        logFailure(QStringLiteral("friend_reminder_due_poll_failed"), due.error);
        co_return {};
    }
    const QList<FriendReminderRecord> deliveries = *due.value;
    setDueDeliveries(deliveries);
    if (!deliveries.isEmpty()) {
        for (const FriendReminderRecord& record : deliveries) {
            upsertRecord(record);
        }
        auto refresh = refreshReminderRecords(10);
        co_await std::move(refresh);
        if (!self || !self->isCurrent(generation)) {
            co_return {};
        }
    }
    setPollingErrorMessage(std::nullopt);
    co_return deliveries;
}

QCoro::Task<std::optional<FriendReminderRecord>>
FriendReminderStore::recordDeliveryAction(QString deliveryID, FriendReminderDeliveryAction action,
                                          QString clientEventID, std::optional<QDateTime> snoozeUntil)
{
    const quint64 generation = generation_;
    QPointer<FriendReminderStore> self(this);
    std::shared_ptr<FriendReminderClient> client = client_;
    auto pending =
        attempt([=] { return client->recordDeliveryAction(deliveryID, action, clientEventID, snoozeUntil); });
    auto updated = co_await std::move(pending);
    if (!self || !self->isCurrent(generation)) {
        co_return std::nullopt;
    }
    const PrivacyLogMetadata metadata{{QStringLiteral("action"), text(toRaw(action))}};
    if (updated.error) {
        setPollingErrorMessage(userFacingMessage(updated.error));
        logFailure(QStringLiteral("friend_reminder_delivery_action_failed"), updated.error, metadata);
        co_return std::nullopt;
    }
    const FriendReminderRecord record = *updated.value;
    upsertRecord(record);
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

void FriendReminderStore::setErrorMessage(std::optional<QString> message)
{
    VELLOMARK_PUBLISH(errorMessage_, std::move(message), errorMessageChanged);
}

void FriendReminderStore::setPollingErrorMessage(std::optional<QString> message)
{
    VELLOMARK_PUBLISH(pollingErrorMessage_, std::move(message), pollingErrorMessageChanged);
}

#undef VELLOMARK_PUBLISH

} // namespace vellomark
