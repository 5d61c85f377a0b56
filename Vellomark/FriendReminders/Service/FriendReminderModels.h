#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellomark {

// The values exchanged with the friend-reminder backend. Every member has a snake-case
// JSON key. Decoding is lenient: a missing or null member takes its default, several
// texts are trimmed; a member of the wrong JSON type, a malformed date or a missing
// required member throws (JsonDecodingError, BackendDateError for a date), and with it
// the whole backend call fails. Keys not named here are ignored.
//
// Names and reminder texts are bounded as they are read (boundedText), to what the page
// shows of them: a name to the length a nickname may have, a message to the length the
// composer lets one be written. A longer one keeps its beginning and ends with "…".
inline constexpr qsizetype kFriendNameMaxLength = 40;
inline constexpr qsizetype kFriendMessageMaxLength = 160;

// The user's rules for receiving friend reminders; decoded and sent with the same keys.
struct FriendReminderSettings {
    bool allowReceive = true;
    bool requireConfirmation = false;
    // A local time of day such as "22:00".
    std::optional<QString> quietStartLocalTime;
    std::optional<QString> quietEndLocalTime;
    qint64 dailyReceiveLimit = 10;
    bool pairedOnly = true;
    // A time-zone identifier of the tz database.
    std::optional<QString> timezone;

    bool operator==(const FriendReminderSettings&) const = default;

    // The settings used while nothing was received: quiet hours 22:00 to 08:00 and the
    // machine's current time zone at the moment of the call.
    static FriendReminderSettings defaults();
    // Absent members are left out of the object.
    QJsonObject toJson() const;
    static FriendReminderSettings fromJson(const QJsonValue& value);
};

// The user's own friend profile.
struct FriendReminderProfile {
    std::optional<QString> nickname;
    // Kept as received.
    QString inviteCode;
    FriendReminderSettings settings;
    qint64 incomingRequestCount = 0;
    qint64 outgoingRequestCount = 0;
    qint64 contactCount = 0;
    qint64 todayReceivedCount = 0;
    // Never below 0.
    qint64 todaySentCount = 0;
    // Never below 1.
    qint64 dailySendLimit = 20;

    bool operator==(const FriendReminderProfile&) const = default;

    static FriendReminderProfile fromJson(const QJsonValue& value);
};

// The person an invite code belongs to. Both members are required and kept as received
// (the name bounded).
struct FriendInvitePreview {
    QString contactUserID;
    QString displayName;

    bool operator==(const FriendInvitePreview&) const = default;

    static FriendInvitePreview fromJson(const QJsonValue& value);
};

// A pairing request (status "PENDING") or an established contact.
struct FriendConnection {
    // A missing one becomes a new UUID; an empty one stays empty.
    QString connectionID;
    std::optional<QString> contactUserID;
    QString displayName = QStringLiteral("Vellomark");
    std::optional<QString> direction;
    QString status = QStringLiteral("PENDING");
    bool iCanRemindThem = false;
    bool theyCanRemindMe = false;
    bool muted = false;
    qint64 todayReceivedCount = 0;
    std::optional<QDateTime> requestedAt;
    std::optional<QDateTime> respondedAt;

    bool operator==(const FriendConnection&) const = default;

    const QString& id() const { return connectionID; }
    // Status "PENDING" and direction "INCOMING" or "RECEIVED", in any letter case.
    bool isIncomingRequest() const;
    // Status "PENDING" and direction "OUTGOING" or "SENT", in any letter case.
    bool isOutgoingRequest() const;

    static FriendConnection fromJson(const QJsonValue& value);
};

// One reminder, sent or received, with the delivery that carries it.
struct FriendReminderRecord {
    // A missing one becomes a key made from the reminder's content (contentKey), the same
    // at every fetch.
    QString reminderID;
    std::optional<QString> deliveryID;
    QString connectionID;
    std::optional<QString> senderUserID;
    std::optional<QString> receiverUserID;
    // The other person of the reminder.
    QString displayName = QStringLiteral("Vellomark");
    QString direction = QStringLiteral("OUTGOING");
    // The reminder text, trimmed and bounded.
    QString message;
    std::optional<QDateTime> scheduledAt;
    std::optional<QString> timezone;
    QString status = QStringLiteral("SCHEDULED");
    std::optional<QString> deliveryState;
    std::optional<QDateTime> dueAt;
    std::optional<QDateTime> createdAt;

    bool operator==(const FriendReminderRecord&) const = default;

    // The delivery identifier when there is one, else the reminder identifier.
    const QString& id() const { return deliveryID ? *deliveryID : reminderID; }
    // Received (direction "INCOMING" or "RECEIVED"), not awaiting confirmation, and with
    // a delivery identifier: the records that may become flights.
    bool canShowFlightReminder() const;
    // An identifier made from what stays the same over the reminder's life: connection,
    // sender, receiver, message, scheduled and creation times (not the name shown, nor
    // the delivery's state). The first 16 bytes of their SHA-256 in the 36-character form
    // of a UUID (version 8), upper case.
    QString contentKey() const;

    static FriendReminderRecord fromJson(const QJsonValue& value);
};

// What the receiving application did with a delivery; the raw value is the last path
// segment of the delivery-action call.
enum class FriendReminderDeliveryAction {
    Shown,
    Dismissed,
    Snoozed,
    Accepted,
    Rejected,
    AddedToToday,
    Skipped
};

QString toRaw(FriendReminderDeliveryAction action);
std::optional<FriendReminderDeliveryAction> friendReminderDeliveryActionFromRaw(const QString& raw);

// The request bodies.
struct FriendProfileUpdateBody {
    QString nickname;
    QJsonObject toJson() const;
};

struct FriendRequestCreateBody {
    QString inviteCode;
    QJsonObject toJson() const;
};

struct FriendConnectionPermissionBody {
    std::optional<bool> iCanRemindThem;
    std::optional<bool> theyCanRemindMe;
    std::optional<bool> muted;
    // Absent flags are left out.
    QJsonObject toJson() const;
};

struct FriendReminderCreateBody {
    QStringList recipientConnectionIDs;
    QString message;
    // Already text: ISO 8601 with milliseconds in UTC.
    QString scheduledAt;
    QString timezone;
    QString idempotencyKey;
    QJsonObject toJson() const;
};

struct FriendReminderDeliveryActionBody {
    QString clientEventID;
    std::optional<QString> snoozeUntil;
    QJsonObject toJson() const;
};

// The list wrappers of answers: the "data" object must hold the named list. With
// `maxCount`, only the first `maxCount` elements are read; the rest are ignored.
QList<FriendConnection> decodeFriendRequestsResponse(const QJsonValue& data);
QList<FriendConnection> decodeFriendContactsResponse(const QJsonValue& data);
QList<FriendReminderRecord> decodeFriendRemindersResponse(const QJsonValue& data);
QList<FriendReminderRecord> decodeFriendRemindersResponse(const QJsonValue& data, qsizetype maxCount);
QList<FriendReminderRecord> decodeFriendReminderDeliveriesResponse(const QJsonValue& data);
QList<FriendReminderRecord> decodeFriendReminderDeliveriesResponse(const QJsonValue& data,
                                                                   qsizetype maxCount);

} // namespace vellomark
