/*
 * Checks how friend reminder data is read from JSON, bounded and written back. Most tests turn a
 * short JSON text into an object, pass it to a fromJson function or a list decoder, and compare
 * the resulting fields or expect an exception. Between them they fix which missing values get a
 * default, which input is trimmed, clamped or cut, and which is rejected. The tests share no
 * state, and those that run through a table add the current row to the failure message.
 */
#include "Core/AIWebResult.h"
#include "FriendReminders/Service/FriendReminderModels.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

// Text that doesn't parse gives an empty object, not an error. A typing mistake in a test's JSON
// would therefore be decoded like "{}", so look at the literal first when a test unexpectedly sees
// defaults.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Separates three kinds of input: a missing member, a null one and one that is present but empty.
// Each row decodes one profile and hands it to its own check.
TEST(FriendReminderModelsTest, ProfileDefaultsClampsAndTrimming)
{
    struct Case {
        const char* json;
        std::function<void(const FriendReminderProfile&)> check;
    };
    // A profile without settings takes the machine's own time zone, so the expected value is read
    // at run time and not written out.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const std::vector<Case> cases{
        {"{}",
         [&](const FriendReminderProfile& p) {
             EXPECT_EQ(p.nickname, std::nullopt);
             EXPECT_EQ(p.inviteCode, QString());
             // With no settings member at all the full defaults apply, including quiet hours and a
             // zone. The next row gives an empty settings object, which has neither.
             EXPECT_EQ(p.settings.quietStartLocalTime, QStringLiteral("22:00"));
             EXPECT_EQ(p.settings.quietEndLocalTime, QStringLiteral("08:00"));
             EXPECT_EQ(p.settings.timezone, zone);
             EXPECT_EQ(p.settings.dailyReceiveLimit, 10);
             EXPECT_EQ(p.dailySendLimit, 20);
             EXPECT_EQ(p.todaySentCount, 0);
         }},
        {R"({"settings": {}})",
         [](const FriendReminderProfile& p) {
             EXPECT_EQ(p.settings, FriendReminderSettings{})
                 << "an empty object keeps no quiet hours, no zone";
             EXPECT_TRUE(p.settings.allowReceive);
             EXPECT_FALSE(p.settings.requireConfirmation);
             EXPECT_TRUE(p.settings.pairedOnly);
         }},
        {R"({"daily_send_limit": 0, "today_sent_count": -3, "incoming_request_count": -3})",
         [](const FriendReminderProfile& p) {
             // The send limit is raised to at least 1, so 0 becomes 1 here and -5 does too in the
             // next row. The sent count has its floor at 0, so -3 becomes 0.
             EXPECT_EQ(p.dailySendLimit, 1);
             EXPECT_EQ(p.todaySentCount, 0);
             EXPECT_EQ(p.incomingRequestCount, -3) << "only two counts are clamped";
         }},
        {R"({"daily_send_limit": -5, "nickname": "  Ann \n", "invite_code": " ab "})",
         [](const FriendReminderProfile& p) {
             EXPECT_EQ(p.dailySendLimit, 1);
             // The nickname loses its surrounding white space, while the invite code beside it
             // keeps its own.
             EXPECT_EQ(p.nickname, QStringLiteral("Ann"));
             EXPECT_EQ(p.inviteCode, QStringLiteral(" ab ")) << "kept as received";
         }},
        {R"({"nickname": "   ", "settings": null, "contact_count": null})",
         [&](const FriendReminderProfile& p) {
             // A nickname of spaces alone is empty once trimmed and then counts as absent, not as
             // an empty name.
             EXPECT_EQ(p.nickname, std::nullopt);
             EXPECT_EQ(p.settings.timezone, zone) << "null counts as missing";
             EXPECT_EQ(p.contactCount, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(FriendReminderProfile::fromJson(object(c.json)));
    }
}

// Pairs a JSON text with the decoder that must refuse it. The rows cover values of the wrong type,
// a fraction where a whole number is needed, an invite preview lacking either of its two required
// members, dates without a time or without a zone, and lists that are missing, null or hold
// something other than objects.
TEST(FriendReminderModelsTest, WrongTypesAndMissingRequiredMembersFail)
{
    const std::vector<std::pair<const char*, std::function<void(const QJsonObject&)>>> failing{
        {R"({"nickname": 5})", [](const QJsonObject& o) { FriendReminderProfile::fromJson(o); }},
        {R"({"settings": {"allow_receive": "yes"}})",
         [](const QJsonObject& o) { FriendReminderProfile::fromJson(o); }},
        {R"({"daily_send_limit": 2.5})", [](const QJsonObject& o) { FriendReminderProfile::fromJson(o); }},
        {R"({"settings": []})", [](const QJsonObject& o) { FriendReminderProfile::fromJson(o); }},
        {R"({"display_name": "Bo"})", [](const QJsonObject& o) { FriendInvitePreview::fromJson(o); }},
        {R"({"contact_user_id": "u1"})", [](const QJsonObject& o) { FriendInvitePreview::fromJson(o); }},
        {R"({"muted": 1})", [](const QJsonObject& o) { FriendConnection::fromJson(o); }},
        {R"({"requested_at": "2026-12-14"})", [](const QJsonObject& o) { FriendConnection::fromJson(o); }},
        {R"({"due_at": "2026-12-14"})", [](const QJsonObject& o) { FriendReminderRecord::fromJson(o); }},
        {R"({"due_at": "2026-12-14T10:00:00"})",
         [](const QJsonObject& o) { FriendReminderRecord::fromJson(o); }},
        {R"({"scheduled_at": 17})", [](const QJsonObject& o) { FriendReminderRecord::fromJson(o); }},
        {R"({"message": ["x"]})", [](const QJsonObject& o) { FriendReminderRecord::fromJson(o); }},
        {R"({})", [](const QJsonObject& o) { decodeFriendRequestsResponse(o); }},
        {R"({"contacts": {}})", [](const QJsonObject& o) { decodeFriendContactsResponse(o); }},
        {R"({"reminders": [1]})", [](const QJsonObject& o) { decodeFriendRemindersResponse(o); }},
        {R"({"deliveries": null})", [](const QJsonObject& o) { decodeFriendReminderDeliveriesResponse(o); }},
    };
    for (const auto& [json, decode] : failing) {
        SCOPED_TRACE(json);
        // EXPECT_THROW also accepts exceptions derived from the named type, so a more specific
        // decoding error satisfies a row as well.
        EXPECT_THROW(decode(object(json)), JsonDecodingError);
    }
    // The counterpart to the first failing list row: an empty list is a valid answer, a missing
    // one is an error.
    EXPECT_TRUE(decodeFriendRequestsResponse(object(R"({"requests": []})")).isEmpty());
}

// Dates are compared as instants. The fraction ".250" must survive as 250 milliseconds, and 11:00
// at +01:00 must equal 10:00 UTC.
TEST(FriendReminderModelsTest, DatesWithAndWithoutFractionsAndBareDatesFailAsTheDateError)
{
    const auto withFraction =
        FriendReminderRecord::fromJson(object(R"({"due_at": "2026-12-14T10:00:00.250Z"})"));
    const auto withoutFraction =
        FriendReminderRecord::fromJson(object(R"({"created_at": "2026-12-14T11:00:00+01:00"})"));
    EXPECT_EQ(withFraction.dueAt, QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0, 250), Qt::UTC));
    EXPECT_EQ(withoutFraction.createdAt, QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC));
    // Caught by hand because the message is checked as well as the type. An exception of another
    // type passes this handler and fails the test.
    try {
        FriendReminderRecord::fromJson(object(R"({"scheduled_at": "2026-12-14"})"));
        FAIL() << "a bare date must not decode";
    } catch (const BackendDateError& error) {
        EXPECT_STREQ(error.what(), "Invalid ISO-8601 date.");
    }
}

// Similar members have different defaults in different types, so code shared between these
// decoders could easily break one of them. The assertions below set the cases side by side.
TEST(FriendReminderModelsTest, ConnectionAndRecordDefaults)
{
    const auto connection = FriendConnection::fromJson(object(R"({"display_name": "   "})"));
    // A display name that is blank after trimming is replaced by this fallback, whereas the invite
    // preview further down keeps its blank name as received.
    EXPECT_EQ(connection.displayName, QStringLiteral("Vellomark"));
    EXPECT_EQ(connection.status, QStringLiteral("PENDING"));
    // 36 characters is a UUID without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(connection.connectionID.size(), 36);
    EXPECT_NE(FriendConnection::fromJson(object("{}")), FriendConnection::fromJson(object("{}")))
        << "a missing identifier is made anew at each decode";
    // An identifier is made up when the member is missing; one that is present but empty is kept
    // empty.
    EXPECT_EQ(FriendConnection::fromJson(object(R"({"connection_id": ""})")).connectionID, QString());
    EXPECT_EQ(FriendInvitePreview::fromJson(object(R"({"contact_user_id": "u", "display_name": "  "})"))
                  .displayName,
              QStringLiteral("  "));

    const auto record =
        FriendReminderRecord::fromJson(object(R"({"message": " \n hello \n ", "display_name": " Bo "})"));
    EXPECT_EQ(record.message, QStringLiteral("hello"));
    EXPECT_EQ(record.displayName, QStringLiteral("Bo"));
    EXPECT_EQ(record.direction, QStringLiteral("OUTGOING"));
    EXPECT_EQ(record.status, QStringLiteral("SCHEDULED"));
    // A record's missing connection identifier stays empty, while a connection without one gets a
    // generated value.
    EXPECT_EQ(record.connectionID, QString());
    EXPECT_EQ(record.reminderID.size(), 36);
    EXPECT_EQ(FriendReminderRecord::fromJson(object(R"({"message": "  "})")).message, QString());
    // id() prefers the delivery identifier and falls back to the reminder identifier. This record
    // has no delivery, so the two are equal; the next check has both and expects "d".
    EXPECT_EQ(record.id(), record.reminderID);
    EXPECT_EQ(FriendReminderRecord::fromJson(object(R"({"reminder_id": "r", "delivery_id": "d"})")).id(),
              QStringLiteral("d"));
}

// Names and messages of any length are cut as they are read to what the page shows:
// names to 40 characters, messages to 160, the last one "…" when something was cut.
TEST(FriendReminderModelsTest, NamesAndMessagesAreBoundedAsTheyAreRead)
{
    const QString million(1'000'000, QLatin1Char('x'));
    // The ellipsis counts towards the limit: 39 letters and the mark make 40. For messages it is
    // 159 and the mark, making 160.
    const QString name40 = QString(39, QLatin1Char('x')) + QChar(0x2026);
    const QString message160 = QString(159, QLatin1Char('x')) + QChar(0x2026);
    const QJsonObject huge{{QStringLiteral("display_name"), million},
                           {QStringLiteral("nickname"), million},
                           {QStringLiteral("message"), million},
                           {QStringLiteral("contact_user_id"), QStringLiteral("u")}};
    EXPECT_EQ(FriendConnection::fromJson(huge).displayName, name40);
    EXPECT_EQ(FriendReminderRecord::fromJson(huge).displayName, name40);
    EXPECT_EQ(FriendReminderRecord::fromJson(huge).message, message160);
    EXPECT_EQ(FriendReminderProfile::fromJson(huge).nickname, name40);
    EXPECT_EQ(FriendInvitePreview::fromJson(huge).displayName, name40);

    // What fits is kept whole, counted in characters as the user sees them.
    const QString chinese160 = QString(160, QChar(0x597D));
    // The message is 163 characters long with its spaces, but 160 once trimmed, so trimming must
    // come before the length check or it would be cut. The character used takes three bytes in
    // UTF-8, so a limit counted in bytes would cut both values.
    const QJsonObject fitting{
        {QStringLiteral("display_name"), QString(40, QChar(0x597D))},
        {QStringLiteral("message"), QStringLiteral("  ") + chinese160 + QStringLiteral(" ")}};
    EXPECT_EQ(FriendReminderRecord::fromJson(fitting).displayName, QString(40, QChar(0x597D)));
    EXPECT_EQ(FriendReminderRecord::fromJson(fitting).message, chinese160);
}

// A reminder that comes without an identifier gets one made from its content: the same
// at every fetch, different for another reminder, and unchanged by what changes over a
// delivery's life.
TEST(FriendReminderModelsTest, AReminderWithoutAnIdentifierGetsAStableKeyFromItsContent)
{
    // There is no reminder_id here, which is what makes the decoder derive one. The members varied
    // below show which of the others enter into it.
    const char* json = R"({"connection_id": "c1", "sender_user_id": "bob", "receiver_user_id": "alice",
                           "message": "Tea", "scheduled_at": "2026-12-14T09:30:00Z",
                           "created_at": "2026-12-14T09:00:00.250Z", "delivery_id": "d1",
                           "display_name": "Bob", "delivery_state": "SCHEDULED"})";
    const FriendReminderRecord first = FriendReminderRecord::fromJson(object(json));
    // Two separate decodes must agree, unlike a connection without an identifier, which gets a new
    // one each time.
    EXPECT_EQ(first.reminderID, FriendReminderRecord::fromJson(object(json)).reminderID);
    EXPECT_TRUE(QUuid::fromString(first.reminderID).isNull() == false);
    // The derived key must parse as a UUID and be in upper case without braces. Changing its form
    // would give the same reminder a different identifier.
    EXPECT_EQ(first.reminderID, first.reminderID.toUpper());
    EXPECT_EQ(first.reminderID.size(), 36);

    QJsonObject later = object(json);
    later.insert(QStringLiteral("delivery_state"), QStringLiteral("CLAIMED"));
    later.insert(QStringLiteral("display_name"), QStringLiteral("Bobby"));
    // 17:30 at +08:00 is 09:30 UTC, the time in the first text. The key must therefore be built
    // from the instant and not from the date as written.
    later.insert(QStringLiteral("scheduled_at"), QStringLiteral("2026-12-14T17:30:00.000+08:00"));
    EXPECT_EQ(FriendReminderRecord::fromJson(later).reminderID, first.reminderID)
        << "the same instant, another state and name";

    // Each row changes one member of the original, so a failure names the member that no longer
    // affects the key. The last row sets created_at to null, so the absence of a creation time
    // must count as a difference too.
    for (const auto& [key, value] : std::vector<std::pair<const char*, QJsonValue>>{
             {"message", QStringLiteral("Coffee")},
             {"sender_user_id", QStringLiteral("carol")},
             {"connection_id", QStringLiteral("c2")},
             {"scheduled_at", QStringLiteral("2026-12-14T09:31:00Z")},
             {"created_at", QJsonValue()}}) {
        SCOPED_TRACE(key);
        QJsonObject other = object(json);
        // insert() replaces the value already stored under the key, so the object still has a
        // single entry for it.
        other.insert(QLatin1String(key), value);
        EXPECT_NE(FriendReminderRecord::fromJson(other).reminderID, first.reminderID);
    }
    QJsonObject given = object(json);
    given.insert(QStringLiteral("reminder_id"), QStringLiteral("r-1"));
    // An identifier that is sent wins over the derived one, even with the same content around it.
    EXPECT_EQ(FriendReminderRecord::fromJson(given).reminderID, QStringLiteral("r-1"));
}

// The limit has to stop the reading itself, not shorten a finished list. Thirty valid records are
// followed by a string that cannot be decoded, so reaching index 30 throws.
TEST(FriendReminderModelsTest, RecordListsReadNoMoreThanAskedFor)
{
    QJsonArray records;
    for (int i = 0; i < 30; ++i) {
        records.append(QJsonObject{{QStringLiteral("reminder_id"), QString::number(i)}});
    }
    records.append(QStringLiteral("not a record, and never read"));
    const QJsonObject data{{QStringLiteral("deliveries"), records}, {QStringLiteral("reminders"), records}};
    const auto due = decodeFriendReminderDeliveriesResponse(data, 20);
    ASSERT_EQ(due.size(), 20);
    // Records are numbered from 0, so the twentieth is "19": the limit keeps the start of the list
    // and its order.
    EXPECT_EQ(due.last().reminderID, QStringLiteral("19"));
    EXPECT_EQ(decodeFriendRemindersResponse(data, 0).size(), 0);
    EXPECT_THROW(decodeFriendRemindersResponse(data), JsonDecodingError) << "without a limit, all are read";
    // A limit of 31 takes in the string after the thirty records and must fail just as reading
    // without a limit does.
    EXPECT_THROW(decodeFriendRemindersResponse(data, 31), JsonDecodingError);
}

// Directions are matched without regard to case and have synonyms: "received" means incoming and
// "sent" means outgoing.
TEST(FriendReminderModelsTest, RequestDirectionsAndFlightEligibility)
{
    struct ConnectionCase {
        const char* json;
        bool incoming;
        bool outgoing;
    };
    // A request needs both a pending status and a known direction. The row without a direction is
    // neither incoming nor outgoing, and an active connection is no longer a request in spite of
    // its direction.
    for (const ConnectionCase& c : std::vector<ConnectionCase>{
             {R"({"status": "pending", "direction": "received"})", true, false},
             {R"({"status": "PENDING", "direction": "Incoming"})", true, false},
             {R"({"status": "PENDING", "direction": "sent"})", false, true},
             {R"({"status": "PENDING"})", false, false},
             {R"({"status": "ACTIVE", "direction": "INCOMING"})", false, false},
         }) {
        SCOPED_TRACE(c.json);
        const auto connection = FriendConnection::fromJson(object(c.json));
        EXPECT_EQ(connection.isIncomingRequest(), c.incoming);
        EXPECT_EQ(connection.isOutgoingRequest(), c.outgoing);
    }
    struct RecordCase {
        const char* json;
        bool showable;
    };
    // A record may fly when it is incoming, has a delivery identifier and isn't awaiting
    // confirmation. A missing state is no obstacle. The last row fails because a record without a
    // direction is read as outgoing.
    for (const RecordCase& c : std::vector<RecordCase>{
             {R"({"direction": "incoming", "delivery_id": "d", "delivery_state": "pending_confirmation"})",
              false},
             {R"({"direction": "incoming", "delivery_id": "d"})", true},
             {R"({"direction": "RECEIVED", "delivery_id": "d", "delivery_state": "CLAIMED"})", true},
             {R"({"direction": "INCOMING"})", false},
             {R"({"delivery_id": "d"})", false},
         }) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(FriendReminderRecord::fromJson(object(c.json)).canShowFlightReminder(), c.showable);
    }
}

// Optional members that are unset must be absent from the JSON rather than written as null or
// false.
TEST(FriendReminderModelsTest, BodiesAndSettingsEncodeTheirKeys)
{
    // Only the muted flag is set here, so the two permissions must not appear in the body. In the
    // next check false is a set value and has to be written.
    EXPECT_EQ((FriendConnectionPermissionBody{std::nullopt, std::nullopt, true}.toJson()),
              object(R"({"muted": true})"));
    EXPECT_EQ((FriendConnectionPermissionBody{false, true, std::nullopt}.toJson()),
              object(R"({"i_can_remind_them": false, "they_can_remind_me": true})"));
    EXPECT_EQ(FriendReminderSettings{}.toJson(),
              object(R"({"allow_receive": true, "require_confirmation": false, "daily_receive_limit": 10,
                         "paired_only": true})"))
        << "absent members are left out";
    // Encodes settings and decodes them again, so a key spelled differently in the two directions
    // would show as a lost value. The zone is given a fixed name first.
    FriendReminderSettings settings = FriendReminderSettings::defaults();
    settings.timezone = QStringLiteral("Asia/Shanghai");
    EXPECT_EQ(FriendReminderSettings::fromJson(settings.toJson()), settings);
    EXPECT_EQ((FriendReminderDeliveryActionBody{QStringLiteral("e"), std::nullopt}.toJson()),
              object(R"({"client_event_id": "e"})"));
    // This raw form, with hyphens, is also the last part of the path under which the bridge tests
    // see the action reported.
    EXPECT_EQ(toRaw(FriendReminderDeliveryAction::AddedToToday), QStringLiteral("added-to-today"));
    // The lookup is case-sensitive, unlike the matching of directions and states above, and an
    // unknown text gives no value instead of throwing.
    EXPECT_EQ(friendReminderDeliveryActionFromRaw(QStringLiteral("Shown")), std::nullopt);
}

} // namespace
} // namespace vellomark
