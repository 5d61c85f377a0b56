/*
 * Translates between the backend's JSON and the friend-reminder value types. The fromJson()
 * functions first require an object, then read field by field through small helpers that put a
 * fallback in place of a missing value. The list decoders unwrap a named array and apply the
 * matching fromJson() to its elements, so an exception from one element fails the whole list. In
 * the other direction the toJson() functions build request bodies. Nothing here keeps state
 * between calls.
 */
#include "FriendReminders/Service/FriendReminderModels.h"

#include "Core/AIWebResult.h"
#include "Core/JsonCoding.h"
#include "Core/OutsideText.h"
#include "Core/TextMetrics.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUuid>

#include <array>
#include <utility>

namespace vellomark {

namespace {

const QString kDefaultDisplayName = QStringLiteral("Vellomark");

QJsonObject requireObject(const QJsonValue& value)
{
    // Checked by hand because QJsonValue::toObject() turns a value of another type into an empty
    // object, which would then decode as a record made of fallbacks.
    if (!value.isObject()) {
        throw JsonDecodingError("expected a JSON object");
    }
    return value.toObject();
}

bool isMissing(const QJsonValue& value)
{
    // A key left out and a key set to null count as the same thing, so both lead to the fallback.
    return value.isUndefined() || value.isNull();
}

bool boolOr(const QJsonObject& object, const char* key, bool fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isMissing(value)) {
        return fallback;
    }
    // A number 1 or a text "true" is refused. toBool() alone would quietly return false for both,
    // which could flip a permission.
    if (!value.isBool()) {
        throw JsonDecodingError(std::string("expected a Boolean for key \"") + key + "\"");
    }
    return value.toBool();
}

qint64 intOr(const QJsonObject& object, const char* key, qint64 fallback)
{
    return json::optionalInt64(object, key).value_or(fallback);
}

QString stringOr(const QJsonObject& object, const char* key, const QString& fallback)
{
    return json::optionalString(object, key).value_or(fallback);
}

// Trimmed and bounded to `maxLength`; blank or missing gives `fallback`.
QString trimmedOr(const QJsonObject& object, const char* key, const QString& fallback, qsizetype maxLength)
{
    // With a fallback of "Vellomark", "  Ann  " gives "Ann", and "   " gives "Vellomark". Trimming
    // comes before bounding, so outer spaces do not use up the length.
    const auto text = json::optionalString(object, key);
    const auto trimmed = text ? trimmedNonEmpty(*text) : std::nullopt;
    return trimmed ? boundedText(*trimmed, maxLength) : fallback;
}

std::optional<QDateTime> optionalBackendDate(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (isMissing(value)) {
        return std::nullopt;
    }
    return decodeBackendDate(value);
}

QString newIdentifier()
{
    return uuidText(QUuid::createUuid());
}

// Only `text` is put in upper case, so the accepted words must be written in upper case. A missing
// text is compared as an empty one and matches none of the words used in this code.
bool matchesUpper(const std::optional<QString>& text, std::initializer_list<const char*> accepted)
{
    const QString upper = text.value_or(QString()).toUpper();
    for (const char* candidate : accepted) {
        if (upper == QLatin1String(candidate)) {
            return true;
        }
    }
    return false;
}

// Element is deduced from the decoder passed in, which ties each response key to one record type
// at the call. Without `maxCount` the whole array is decoded.
template <typename Element>
QList<Element> decodeList(const QJsonValue& data, const char* key,
                          Element (*decodeElement)(const QJsonValue&),
                          std::optional<qsizetype> maxCount = std::nullopt)
{
    const QJsonObject object = requireObject(data);
    const QJsonValue list = object.value(QLatin1String(key));
    // A missing list is an error and not an empty result, so a malformed answer cannot pass for
    // "no friends" or "no reminders".
    if (!list.isArray()) {
        throw JsonDecodingError(std::string("expected a list for key \"") + key + "\"");
    }
    QList<Element> elements;
    const QJsonArray array = list.toArray();
    // For a limit of 10, an array of 3 gives 3 and one of 50 gives 10; a negative limit gives 0.
    // Elements past the limit are never decoded, so a malformed one there cannot fail the call.
    const qsizetype count = maxCount ? std::clamp<qsizetype>(*maxCount, 0, array.size()) : array.size();
    elements.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        elements.append(decodeElement(array.at(i)));
    }
    return elements;
}

// Both directions of the conversion read this table, so a new action needs one entry here and a
// larger array size. An action without an entry turns into an empty string in toRaw().
constexpr std::array<std::pair<FriendReminderDeliveryAction, const char*>, 7> kDeliveryActions{{
    {FriendReminderDeliveryAction::Shown, "shown"},
    {FriendReminderDeliveryAction::Dismissed, "dismissed"},
    {FriendReminderDeliveryAction::Snoozed, "snoozed"},
    {FriendReminderDeliveryAction::Accepted, "accepted"},
    {FriendReminderDeliveryAction::Rejected, "rejected"},
    {FriendReminderDeliveryAction::AddedToToday, "added-to-today"},
    {FriendReminderDeliveryAction::Skipped, "skipped"},
}};

} // namespace

// Used when a profile carries no settings, and by the update queue when its store is gone. The
// quiet time runs over midnight, from 22:00 to 08:00, in the system's time zone.
FriendReminderSettings FriendReminderSettings::defaults()
{
    FriendReminderSettings settings;
    settings.quietStartLocalTime = QStringLiteral("22:00");
    settings.quietEndLocalTime = QStringLiteral("08:00");
    settings.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return settings;
}

QJsonObject FriendReminderSettings::toJson() const
{
    QJsonObject object{
        {QStringLiteral("allow_receive"), allowReceive},
        {QStringLiteral("require_confirmation"), requireConfirmation},
        {QStringLiteral("daily_receive_limit"), dailyReceiveLimit},
        {QStringLiteral("paired_only"), pairedOnly},
    };
    json::insertOptional(object, "quiet_start_local_time", quietStartLocalTime);
    json::insertOptional(object, "quiet_end_local_time", quietEndLocalTime);
    json::insertOptional(object, "timezone", timezone);
    return object;
}

// A missing quiet time stays absent here and is not replaced with 22:00 or 08:00. Those values
// come from defaults(), which serves when the whole settings object is missing.
FriendReminderSettings FriendReminderSettings::fromJson(const QJsonValue& value)
{
    const QJsonObject object = requireObject(value);
    FriendReminderSettings settings;
    settings.allowReceive = boolOr(object, "allow_receive", true);
    settings.requireConfirmation = boolOr(object, "require_confirmation", false);
    settings.quietStartLocalTime = json::optionalString(object, "quiet_start_local_time");
    settings.quietEndLocalTime = json::optionalString(object, "quiet_end_local_time");
    settings.dailyReceiveLimit = intOr(object, "daily_receive_limit", 10);
    settings.pairedOnly = boolOr(object, "paired_only", true);
    settings.timezone = json::optionalString(object, "timezone");
    return settings;
}

FriendReminderProfile FriendReminderProfile::fromJson(const QJsonValue& value)
{
    const QJsonObject object = requireObject(value);
    FriendReminderProfile profile;
    // A nickname that is missing or blank ends up as nothing, so callers have one case to test for
    // "no nickname".
    const auto nickname = json::optionalString(object, "nickname");
    const auto trimmedNickname = nickname ? trimmedNonEmpty(*nickname) : std::nullopt;
    profile.nickname =
        trimmedNickname ? std::optional(boundedText(*trimmedNickname, kFriendNameMaxLength)) : std::nullopt;
    profile.inviteCode = stringOr(object, "invite_code", QString());
    const QJsonValue settings = object.value(QLatin1String("settings"));
    // A profile with "settings": null gets the 22:00 to 08:00 quiet time; one with "settings": {}
    // gets no quiet time at all.
    profile.settings =
        isMissing(settings) ? FriendReminderSettings::defaults() : FriendReminderSettings::fromJson(settings);
    profile.incomingRequestCount = intOr(object, "incoming_request_count", 0);
    profile.outgoingRequestCount = intOr(object, "outgoing_request_count", 0);
    profile.contactCount = intOr(object, "contact_count", 0);
    profile.todayReceivedCount = intOr(object, "today_received_count", 0);
    // Negative counts are raised to 0 and the limit to at least 1: a sent count of -3 becomes 0, a
    // limit of 0 becomes 1, and a missing limit becomes 20.
    profile.todaySentCount = std::max<qint64>(intOr(object, "today_sent_count", 0), 0);
    profile.dailySendLimit = std::max<qint64>(intOr(object, "daily_send_limit", 20), 1);
    return profile;
}

FriendInvitePreview FriendInvitePreview::fromJson(const QJsonValue& value)
{
    // Neither value has a fallback here, unlike the name of a connection, and the display name is
    // bounded but not trimmed.
    const QJsonObject object = requireObject(value);
    return {json::requiredString(object, "contact_user_id"),
            boundedText(json::requiredString(object, "display_name"), kFriendNameMaxLength)};
}

// Status and direction are compared without regard to case, so "pending" with "received" counts. A
// pending connection without a direction is neither incoming nor outgoing.
bool FriendConnection::isIncomingRequest() const
{
    return status.toUpper() == QLatin1String("PENDING") && matchesUpper(direction, {"INCOMING", "RECEIVED"});
}

bool FriendConnection::isOutgoingRequest() const
{
    return status.toUpper() == QLatin1String("PENDING") && matchesUpper(direction, {"OUTGOING", "SENT"});
}

FriendConnection FriendConnection::fromJson(const QJsonValue& value)
{
    const QJsonObject object = requireObject(value);
    FriendConnection connection;
    const auto connectionID = json::optionalString(object, "connection_id");
    // A connection without an identifier gets a random one at each decode, so such an entry cannot
    // be matched with itself across two fetches.
    connection.connectionID = connectionID ? *connectionID : newIdentifier();
    connection.contactUserID = json::optionalString(object, "contact_user_id");
    connection.displayName = trimmedOr(object, "display_name", kDefaultDisplayName, kFriendNameMaxLength);
    connection.direction = json::optionalString(object, "direction");
    // A missing status is read as pending, so an entry that has just a direction still appears
    // among the requests.
    connection.status = stringOr(object, "status", QStringLiteral("PENDING"));
    connection.iCanRemindThem = boolOr(object, "i_can_remind_them", false);
    connection.theyCanRemindMe = boolOr(object, "they_can_remind_me", false);
    connection.muted = boolOr(object, "muted", false);
    connection.todayReceivedCount = intOr(object, "today_received_count", 0);
    connection.requestedAt = optionalBackendDate(object, "requested_at");
    connection.respondedAt = optionalBackendDate(object, "responded_at");
    return connection;
}

// Three conditions must hold: the record is incoming, it does not await confirmation, and it has a
// delivery identifier to report against. A missing delivery state does not block it: direction
// "received", no state and delivery "d1" give true.
bool FriendReminderRecord::canShowFlightReminder() const
{
    return matchesUpper(direction, {"INCOMING", "RECEIVED"}) &&
           (!deliveryState || deliveryState->toUpper() != QLatin1String("PENDING_CONFIRMATION")) &&
           deliveryID.has_value();
}

// Derives a stable identifier from what a reminder says, for records that arrive without one.
// Status, delivery state and due time are left out, so the key stays the same while the reminder
// moves through its states. Two records equal in all six values share one key.
QString FriendReminderRecord::contentKey() const
{
    auto date = [](const std::optional<QDateTime>& value) {
        // Converted to UTC first, so 10:00+02:00 and 08:00Z, being the same instant, give the same
        // key.
        return value ? QJsonValue(value->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
    };
    auto optional = [](const std::optional<QString>& value) {
        return value ? QJsonValue(*value) : QJsonValue();
    };
    // The order of the values and the nulls for absent ones are part of the key. A null keeps its
    // place, so a known sender with no receiver differs from the reverse. Reordering or adding a
    // value changes the key of every such reminder, and those already in Today would no longer be
    // recognised.
    const QJsonArray content{connectionID, optional(senderUserID), optional(receiverUserID),
                             message,      date(scheduledAt),      date(createdAt)};
    // SHA-256 gives 32 bytes and a UUID holds 16, so the first half is kept.
    QByteArray digest = QCryptographicHash::hash(QJsonDocument(content).toJson(QJsonDocument::Compact),
                                                 QCryptographicHash::Sha256)
                            .left(16);
    // The upper four bits are replaced and the lower four kept: 0x3C becomes 0x8C.
    digest[6] = static_cast<char>((digest[6] & 0x0F) | 0x80); // version 8: made by us
    // The upper two bits become 10 and the other six stay: 0xFF becomes 0xBF.
    digest[8] = static_cast<char>((digest[8] & 0x3F) | 0x80); // the RFC 4122 variant
    return uuidText(QUuid::fromRfc4122(digest));
}

FriendReminderRecord FriendReminderRecord::fromJson(const QJsonValue& value)
{
    const QJsonObject object = requireObject(value);
    FriendReminderRecord record;
    record.deliveryID = json::optionalString(object, "delivery_id");
    record.connectionID = stringOr(object, "connection_id", QString());
    record.senderUserID = json::optionalString(object, "sender_user_id");
    record.receiverUserID = json::optionalString(object, "receiver_user_id");
    record.displayName = trimmedOr(object, "display_name", kDefaultDisplayName, kFriendNameMaxLength);
    // A record without a direction counts as outgoing, so canShowFlightReminder() refuses it and
    // it never flies as somebody else's reminder.
    record.direction = stringOr(object, "direction", QStringLiteral("OUTGOING"));
    record.message = trimmedOr(object, "message", QString(), kFriendMessageMaxLength);
    record.scheduledAt = optionalBackendDate(object, "scheduled_at");
    record.timezone = json::optionalString(object, "timezone");
    record.status = stringOr(object, "status", QStringLiteral("SCHEDULED"));
    record.deliveryState = json::optionalString(object, "delivery_state");
    record.dueAt = optionalBackendDate(object, "due_at");
    record.createdAt = optionalBackendDate(object, "created_at");
    // A random identifier would make the same reminder a new one at every fetch: listed
    // again, and added to Today again.
    const auto reminderID = json::optionalString(object, "reminder_id");
    // Must come after the fields above, because contentKey() reads the identifiers, message and
    // dates already decoded. It sees the message trimmed and cut, so changing the length limit
    // changes the keys of longer messages.
    record.reminderID = reminderID ? *reminderID : record.contentKey();
    return record;
}

QString toRaw(FriendReminderDeliveryAction action)
{
    for (const auto& [value, raw] : kDeliveryActions) {
        if (value == action) {
            return QString::fromLatin1(raw);
        }
    }
    return {};
}

// The match is exact, including case: "shown" is found, while "Shown" or an unknown word gives
// nothing, not an error.
std::optional<FriendReminderDeliveryAction> friendReminderDeliveryActionFromRaw(const QString& raw)
{
    for (const auto& [value, text] : kDeliveryActions) {
        if (raw == QLatin1String(text)) {
            return value;
        }
    }
    return std::nullopt;
}

QJsonObject FriendProfileUpdateBody::toJson() const
{
    return {{QStringLiteral("nickname"), nickname}};
}

QJsonObject FriendRequestCreateBody::toJson() const
{
    return {{QStringLiteral("invite_code"), inviteCode}};
}

// An absent flag and a false one mean different things. With just `muted` set to false the body is
// {"muted": false}, which says nothing about the two permissions; writing false for them would
// withdraw them.
QJsonObject FriendConnectionPermissionBody::toJson() const
{
    QJsonObject object;
    const std::array<std::pair<const char*, std::optional<bool>>, 3> flags{
        {{"i_can_remind_them", iCanRemindThem}, {"they_can_remind_me", theyCanRemindMe}, {"muted", muted}}};
    for (const auto& [key, flag] : flags) {
        if (flag) {
            object.insert(QLatin1String(key), *flag);
        }
    }
    return object;
}

QJsonObject FriendReminderCreateBody::toJson() const
{
    return {
        {QStringLiteral("recipient_connection_ids"), QJsonArray::fromStringList(recipientConnectionIDs)},
        {QStringLiteral("message"), message},
        {QStringLiteral("scheduled_at"), scheduledAt},
        {QStringLiteral("timezone"), timezone},
        {QStringLiteral("idempotency_key"), idempotencyKey},
    };
}

QJsonObject FriendReminderDeliveryActionBody::toJson() const
{
    QJsonObject object{{QStringLiteral("client_event_id"), clientEventID}};
    json::insertOptional(object, "snooze_until", snoozeUntil);
    return object;
}

QList<FriendConnection> decodeFriendRequestsResponse(const QJsonValue& data)
{
    return decodeList(data, "requests", &FriendConnection::fromJson);
}

QList<FriendConnection> decodeFriendContactsResponse(const QJsonValue& data)
{
    return decodeList(data, "contacts", &FriendConnection::fromJson);
}

QList<FriendReminderRecord> decodeFriendRemindersResponse(const QJsonValue& data)
{
    return decodeList(data, "reminders", &FriendReminderRecord::fromJson);
}

// Bounds the work to `maxCount` records even if the backend sends more than was asked for.
QList<FriendReminderRecord> decodeFriendRemindersResponse(const QJsonValue& data, qsizetype maxCount)
{
    return decodeList(data, "reminders", &FriendReminderRecord::fromJson, maxCount);
}

// Deliveries share the record type with reminders and differ in the key of the list.
QList<FriendReminderRecord> decodeFriendReminderDeliveriesResponse(const QJsonValue& data)
{
    return decodeList(data, "deliveries", &FriendReminderRecord::fromJson);
}

QList<FriendReminderRecord> decodeFriendReminderDeliveriesResponse(const QJsonValue& data, qsizetype maxCount)
{
    return decodeList(data, "deliveries", &FriendReminderRecord::fromJson, maxCount);
}

} // namespace vellomark
