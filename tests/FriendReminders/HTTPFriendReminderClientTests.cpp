/*
 * Runs the real HTTP client against a fake backend and checks both sides of a call: the request
 * that reached the server, and the value or exception the caller got. The tests either let the
 * backend answer from its own stored state or install an interceptor that supplies the raw answer.
 * Awaiting a task drives the event loop until the call ends, so recorded requests can be read
 * right afterwards. The tests on time limits give the client a fake clock, so a deadline passes
 * only when the clock is advanced, and they wait for the request to arrive before doing so.
 */
#include "Core/AIWebResult.h"
#include "Core/BackendRequest.h"
#include "Core/VellomarkError.h"
#include "FriendReminders/FriendReminderTestSupport.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vellomark {
namespace {

using test::awaitTask;
using test::FakeBackend;
using test::FakeFriendReminderBackend;

// Runs the task to its end and turns the failure into its message, so that a test can compare it
// in one line. An exception that is not a VellomarkError is not caught here and fails the test
// that called it.
QString failureOf(QCoro::Task<FriendReminderProfile>&& task)
{
    try {
        awaitTask(std::move(task));
    } catch (const VellomarkError& error) {
        return error.message();
    }
    // A call that succeeds gives this marker, which equals none of the expected codes, so the
    // comparison fails with a readable text.
    return QStringLiteral("<no VellomarkError>");
}

// GoogleTest builds a new object for each test, so stored connections, recorded requests,
// interceptors and the session never carry over from one test to the next.
class HTTPFriendReminderClientTest : public ::testing::Test {
protected:
    // Has to stay the first member: the two references below are bound from it, and members are
    // initialised in the order of their declaration.
    test::FriendBackendFixture fixture;
    HTTPFriendReminderClient& client = *fixture.client;
    FakeFriendReminderBackend& backend = fixture.backend;
};

// Walks through the client's operations as one session and compares the last recorded request with
// the expected method, target, authorization and body. The rows share one backend, so each starts
// from the state that the rows before it left behind.
TEST_F(HTTPFriendReminderClientTest, EveryOperationSendsItsMethodPathAndBody)
{
    // The 5 ms are there to show up in the output: the expected text ends in 09:30:00.005Z, so a
    // client that cut the time to whole seconds would fail.
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 30, 0, 5), Qt::UTC);
    struct Case {
        const char* name;
        // Only stored while the table is built and run later in the loop. The lambdas capture by
        // reference, so the locals they use must outlive the loop.
        std::function<void()> call;
        QByteArray method;
        QByteArray target;
        const char* body; // nullptr: no body
    };
    // Bob asks Alice first, so she has a request to answer.
    backend.connections().append({QStringLiteral("req-1"), QStringLiteral("bob"), QStringLiteral("alice"),
                                  QStringLiteral("PENDING"), when, std::nullopt});
    backend.connections().append({QStringLiteral("req-2"), QStringLiteral("bob"), QStringLiteral("alice"),
                                  QStringLiteral("PENDING"), when, std::nullopt});
    backend.connections().append({QStringLiteral("req-3"), QStringLiteral("alice"), QStringLiteral("bob"),
                                  QStringLiteral("PENDING"), when, std::nullopt});
    auto& due =
        backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("m"), when);
    // The identifiers are copied out as strings because the expected targets and the later calls
    // need them, and nothing then depends on the reference once a second reminder is added.
    const QString deliveryID = due.deliveryID;
    const QString reminderID =
        backend
            .addReminder(QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("n"), when.addDays(1))
            .id;

    // The order of the rows matters. fetchRequests counts three before any request is answered,
    // fetchContacts counts two after req-1 has become ACTIVE, and the due delivery is counted
    // before it is snoozed. The contact is deleted only after its permissions were changed.
    const std::vector<Case> cases{
        {"fetchProfile", [&] { awaitTask(client.fetchProfile()); }, "GET", "/v1/friend-reminders/profile",
         nullptr},
        {"updateProfile", [&] { awaitTask(client.updateProfile(QStringLiteral("Ann"))); }, "PATCH",
         "/v1/friend-reminders/profile", R"({"nickname":"Ann"})"},
        {"updateSettings", [&] { awaitTask(client.updateSettings(FriendReminderSettings{})); }, "PATCH",
         "/v1/friend-reminders/profile/settings",
         R"({"allow_receive":true,"daily_receive_limit":10,"paired_only":true,"require_confirmation":false})"},
        {"resetInviteCode", [&] { awaitTask(client.resetInviteCode()); }, "POST",
         "/v1/friend-reminders/invite-code/reset", nullptr},
        {"previewInvite", [&] { awaitTask(client.previewInvite(QStringLiteral("BOB222"))); }, "POST",
         "/v1/friend-reminders/invite-code/preview", R"({"invite_code":"BOB222"})"},
        {"fetchRequests", [&] { EXPECT_EQ(awaitTask(client.fetchRequests()).size(), 3); }, "GET",
         "/v1/friend-reminders/requests", nullptr},
        {"acceptRequest",
         [&] { EXPECT_EQ(awaitTask(client.acceptRequest(QStringLiteral("req-1"))).status, "ACTIVE"); },
         "POST", "/v1/friend-reminders/requests/req-1/accept", nullptr},
        {"rejectRequest", [&] { awaitTask(client.rejectRequest(QStringLiteral("req-2"))); }, "POST",
         "/v1/friend-reminders/requests/req-2/reject", nullptr},
        {"cancelRequest", [&] { awaitTask(client.cancelRequest(QStringLiteral("req-3"))); }, "POST",
         "/v1/friend-reminders/requests/req-3/cancel", nullptr},
        {"fetchContacts", [&] { EXPECT_EQ(awaitTask(client.fetchContacts()).size(), 2); }, "GET",
         "/v1/friend-reminders/contacts", nullptr},
        {"updatePermissions",
         [&] {
             // The two permissions passed as nullopt must be left out of the body altogether, not
             // sent as null or false: the expected object holds muted alone.
             awaitTask(client.updatePermissions(QStringLiteral("conn-alice-bob"), std::nullopt, std::nullopt,
                                                true));
         },
         "PATCH", "/v1/friend-reminders/contacts/conn-alice-bob/permissions", R"({"muted":true})"},
        {"listReminders", [&] { EXPECT_EQ(awaitTask(client.listReminders(10, 0)).size(), 2); }, "GET",
         "/v1/friend-reminders/reminders?limit=10&offset=0", nullptr},
        {"fetchDueDeliveries",
         [&] { EXPECT_EQ(awaitTask(client.fetchDueDeliveries(std::nullopt, 20)).size(), 1); }, "GET",
         "/v1/friend-reminders/deliveries/due?limit=20", nullptr},
        {"fetchDueDeliveries with now", [&] { awaitTask(client.fetchDueDeliveries(when, 5)); }, "GET",
         "/v1/friend-reminders/deliveries/due?limit=5&now=2026-12-14T09:30:00.005Z", nullptr},
        {"recordDeliveryAction",
         [&] {
             // The action appears in two spellings: in lower case as the last path segment of the
             // request, and in upper case as the state in the answer.
             const auto record = awaitTask(client.recordDeliveryAction(
                 deliveryID, FriendReminderDeliveryAction::Snoozed, QStringLiteral("event-1"), when));
             EXPECT_EQ(record.deliveryState, QStringLiteral("SNOOZED"));
         },
         "POST", "/v1/friend-reminders/deliveries/" + deliveryID.toUtf8() + "/snoozed",
         R"({"client_event_id":"event-1","snooze_until":"2026-12-14T09:30:00.005Z"})"},
        {"cancelReminder", [&] { awaitTask(client.cancelReminder(reminderID)); }, "POST",
         "/v1/friend-reminders/reminders/" + reminderID.toUtf8() + "/cancel", nullptr},
        {"deleteContact", [&] { awaitTask(client.deleteContact(QStringLiteral("conn-alice-bob"))); }, "POST",
         "/v1/friend-reminders/contacts/conn-alice-bob/delete", nullptr},
        {"createRequest",
         [&] {
             // Empties the backend's connections so that no link between the two users is left
             // when the new request is made. The rows above need those connections, which is why
             // this one comes last.
             backend.connections().clear();
             EXPECT_EQ(awaitTask(client.createRequest(QStringLiteral("BOB222"))).direction,
                       QStringLiteral("OUTGOING"));
         },
         "POST", "/v1/friend-reminders/requests", R"({"invite_code":"BOB222"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A call that throws ends the whole test instead of just its row, since later rows rely on
        // the state it should have produced.
        ASSERT_NO_THROW(c.call());
        const FakeBackend::Request request = fixture.lastRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.header("Authorization"), FakeFriendReminderBackend::kAliceAuthorization.toUtf8());
        if (c.body) {
            // Both sides are compared as parsed objects, so key order and spacing do not matter,
            // but a missing or an extra key fails the check.
            EXPECT_EQ(request.json(), QJsonDocument::fromJson(c.body).object());
            EXPECT_EQ(request.header("Content-Type"), QByteArrayLiteral("application/json"));
        } else {
            // A POST without a body must be empty and carry no Content-Type. An empty JSON object
            // would fail here.
            EXPECT_TRUE(request.body.isEmpty());
            EXPECT_FALSE(request.hasHeader("Content-Type"));
        }
    }
}

// The instant and the zone name come from different places: the time is converted from the zone of
// the given QDateTime, while the timezone field names the system's zone.
TEST_F(HTTPFriendReminderClientTest, CreatingRemindersSendsUtcTimeTheZoneAndTheKey)
{
    // Shanghai is eight hours ahead of UTC, so 18:00 there has to go out as 10:00:00.000Z on the
    // same day.
    const QDateTime local(QDate(2026, 12, 14), QTime(18, 0), QTimeZone(QByteArrayLiteral("Asia/Shanghai")));
    const auto created = awaitTask(client.createReminders(
        {QStringLiteral("conn-alice-bob")}, QStringLiteral("Tea"), local, QStringLiteral("KEY-1")));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.first().message, QStringLiteral("Tea"));
    const QJsonObject body = fixture.lastRequest().json();
    EXPECT_EQ(body.value(QLatin1String("scheduled_at")).toString(),
              QStringLiteral("2026-12-14T10:00:00.000Z"));
    EXPECT_EQ(body.value(QLatin1String("timezone")).toString(),
              QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    // The key must arrive exactly as the caller passed it. If the client made its own, a repeated
    // call could not be recognised by its key.
    EXPECT_EQ(body.value(QLatin1String("idempotency_key")).toString(), QStringLiteral("KEY-1"));
    EXPECT_EQ(body.value(QLatin1String("recipient_connection_ids")).toArray(),
              QJsonArray{QStringLiteral("conn-alice-bob")});
}

// Covers two checks the client makes before it sends: there must be a usable session, and an
// identifier must not change which path is addressed.
TEST_F(HTTPFriendReminderClientTest, NoSessionSendsNothingAndIdentifiersStayOneSegment)
{
    fixture.session->session.reset();
    const auto before = backend.server().requests().size();
    EXPECT_EQ(failureOf(client.fetchProfile()), QStringLiteral("backend_session_missing"));
    // An authorization made of spaces counts as no session and gives the same code as a missing
    // one.
    fixture.session->session = AuthSession{QStringLiteral("   ")};
    EXPECT_EQ(failureOf(client.fetchProfile()), QStringLiteral("backend_session_missing"));
    EXPECT_EQ(backend.server().requests().size(), before) << "nothing goes out without a session";

    fixture.session->session = AuthSession{FakeFriendReminderBackend::kAliceAuthorization};
    // The slashes are escaped to %2F, so the whole text stays one path segment between requests
    // and accept. This request does go out, and the failure comes from the backend's answer.
    EXPECT_THROW(awaitTask(client.acceptRequest(QStringLiteral("a/../../profile"))), VellomarkError);
    EXPECT_EQ(fixture.lastRequest().target,
              QByteArrayLiteral("/v1/friend-reminders/requests/a%2F..%2F..%2Fprofile/accept"));
    const int sent = static_cast<int>(backend.server().requests().size());
    try {
        // Two dots contain nothing that escaping would change, yet as a segment they mean the
        // parent directory. The client therefore has to refuse them before sending, which the
        // unchanged request count confirms.
        awaitTask(client.deleteContact(QStringLiteral("..")));
        FAIL();
    } catch (const VellomarkError& error) {
        EXPECT_EQ(error.message(), HTTPFriendReminderClient::kInvalidItemURLCode);
    }
    EXPECT_EQ(backend.server().requests().size(), sent) << "nothing is sent for an unusable identifier";
}

// Pins how status, code and the two messages of an answer become the one text that the caller
// sees. The same call is used throughout, so only the answer differs.
TEST_F(HTTPFriendReminderClientTest, EnvelopesBecomeFailureCodes)
{
    struct Case {
        int status;
        const char* body;
        QString expected;
    };
    // The rows pin precedence. A status of 500 or 302 fails even with a success code. A known
    // debugMessage wins over the userMessage "Nope", and it is trimmed but matched by case, so
    // CANNOT_ADD_SELF comes back unchanged. The "illegal request" text is translated under C000302
    // only; under C000303 it is just trimmed.
    const std::vector<Case> cases{
        {500, R"({"code":"S000000","data":{}})", HTTPFriendReminderClient::kUnavailableMessage},
        {302, R"({"code":"S000000","data":{}})", HTTPFriendReminderClient::kUnavailableMessage},
        {200, R"({"code":"S000000"})", QStringLiteral("friend_reminder_request_failed")},
        {200, R"({"code":"C1","debugMessage":"  cannot_add_self \n"})",
         QStringLiteral("friend_request_cannot_add_self")},
        {200, R"({"code":"C1","debugMessage":"CANNOT_ADD_SELF","userMessage":""})",
         QStringLiteral("CANNOT_ADD_SELF")},
        {200, R"({"code":"C1","userMessage":"Nope","debugMessage":"cannot_add_self"})",
         QStringLiteral("friend_request_cannot_add_self")},
        {200, R"({"code":"C000302","userMessage":"An ILLEGAL Request"})",
         QStringLiteral("friend_reminder_request_invalid")},
        {200, R"({"code":"C000303","userMessage":" An ILLEGAL Request "})",
         QStringLiteral("An ILLEGAL Request")},
        {200, R"({"code":"C9","debugMessage":"oops: No static resource v1/x"})",
         QStringLiteral("friend_reminder_service_not_ready")},
        {200, R"({"code":"C9","userMessage":"Internal Server Error"})",
         QStringLiteral("friend_reminder_service_not_ready")},
        {200, R"({"code":"C9","userMessage":"The Service Is Not Ready yet"})",
         QStringLiteral("friend_reminder_service_not_ready")},
        {200, R"({"code":"C9","userMessage":" Contacts are down. "})", QStringLiteral("Contacts are down.")},
        {200, R"({"code":"C9","debugMessage":"delivery_action_state_invalid"})",
         QStringLiteral("friend_reminder_delivery_action_invalid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Replaces the interceptor of the previous row. It refers to the loop's c, so the call it
        // answers has to finish within the same turn.
        backend.intercept([&](const FakeBackend::Request&) {
            return std::optional(FakeBackend::Response::text(c.status, QByteArray(c.body)));
        });
        EXPECT_EQ(failureOf(client.fetchProfile()), c.expected);
    }
}

// Answers with status 200 that cannot be decoded must throw, and must not pass for an empty list.
// A bad date has an exception type of its own, apart from other decoding errors.
TEST_F(HTTPFriendReminderClientTest, UnreadableAnswersFailTheCall)
{
    struct Case {
        const char* body;
        bool dateError;
    };
    // The rows give an object where a list belongs, a missing list, a text where a boolean
    // belongs, a date without a time, an envelope without a code, and text that is not JSON.
    for (const Case& c : std::vector<Case>{
             {R"({"code":"S000000","data":{"requests":{}}})", false},
             {R"({"code":"S000000","data":{}})", false},
             {R"({"code":"S000000","data":{"requests":[{"muted":"no"}]}})", false},
             {R"({"code":"S000000","data":{"requests":[{"requested_at":"2026-12-14"}]}})", true},
             {R"({"data":{"requests":[]}})", false},
             {"not json", false},
         }) {
        SCOPED_TRACE(c.body);
        backend.intercept([&](const FakeBackend::Request&) {
            return std::optional(FakeBackend::Response::text(200, QByteArray(c.body)));
        });
        if (c.dateError) {
            EXPECT_THROW(awaitTask(client.fetchRequests()), BackendDateError);
        } else {
            EXPECT_THROW(awaitTask(client.fetchRequests()), JsonDecodingError);
        }
    }
}

TEST_F(HTTPFriendReminderClientTest, AnswersTooLargeOrNotHttpAndRedirectsFail)
{
    backend.intercept([](const FakeBackend::Request&) {
        // JSON allows leading spaces, so the padding leaves a well-formed envelope behind it. Size
        // alone, ten bytes and the envelope above the limit, is what has to end the call.
        return std::optional(FakeBackend::Response::text(
            200, QByteArray(HTTPFriendReminderClient::kMaxAnswerBytes + 10, ' ') + R"({"code":"S000000"})"));
    });
    try {
        awaitTask(client.fetchProfile());
        FAIL();
    } catch (const BackendTransportError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), kBackendAnswerTooLargeMessage);
    }
    backend.intercept([](const FakeBackend::Request&) {
        FakeBackend::Response response = FakeBackend::Response::text(307, {});
        // Nothing is expected to be fetched from this address. The call must fail with the message
        // for an unusable status, not with a connection error from the target.
        response.headers.append(
            {QByteArrayLiteral("Location"), QByteArrayLiteral("http://127.0.0.1:1/elsewhere")});
        return std::optional(response);
    });
    EXPECT_EQ(failureOf(client.fetchProfile()), HTTPFriendReminderClient::kUnavailableMessage);
    // One request for the oversized answer and one for the redirect make two.
    EXPECT_EQ(backend.server().requests().size(), 2) << "the redirect is not followed";
    backend.intercept([](const FakeBackend::Request&) {
        FakeBackend::Response response;
        response.raw = QByteArrayLiteral("garbage\r\n\r\n");
        return std::optional(response);
    });
    // Any exception will do, because the point is that bytes which are no HTTP answer never look
    // like a success.
    EXPECT_ANY_THROW(awaitTask(client.fetchProfile()));
}

// A server that drips its answer holds no call past its deadline; a header or body over its
// limit (endless, chunked or not) ends the call at once. Either way the connection is
// dropped as soon as the call fails: the server cannot hand the system more than the
// limit and the buffers between the two (see mostBytesBeforeCutOff), and the next call
// gets its answer. The transfer time-out is set out of reach, so only the deadline can end
// a call that keeps receiving bytes.
TEST(HTTPFriendReminderClientHostileTest, EveryCallEndsByItsDeadlineOrAtItsLimitAndDropsTheConnection)
{
    using Hostility = FakeFriendReminderBackend::Hostility;
    struct Case {
        const char* name;
        Hostility hostility;
        // When empty, the interceptor returns nullopt and the backend answers by itself in the
        // manner set by the hostility.
        std::function<void(FakeBackend::Response&)> change; // of the backend's answer
        bool endsAtDeadline;
        QString message;
        // The limit the answer passes.
        qint64 limit;
    };
    const QString timedOut = QStringLiteral("The request timed out.");
    const qint64 headerLimit = HTTPFriendReminderClient::kMaxHeaderBytes;
    const qint64 bodyLimit = HTTPFriendReminderClient::kMaxAnswerBytes;
    const std::vector<Case> cases{
        {"one byte now and then", Hostility::Slow, {}, true, timedOut, 0},
        {"a header without end",
         Hostility::HugeHeader,
         {},
         false,
         kBackendAnswerTooLargeMessage,
         headerLimit},
        {"a body without end", Hostility::HugeBody, {}, false, kBackendAnswerTooLargeMessage, bodyLimit},
        {"chunks without end",
         Hostility::EndlessChunked,
         {},
         false,
         kBackendAnswerTooLargeMessage,
         bodyLimit},
        {"one header field four times the limit", Hostility::None,
         [&](FakeBackend::Response& answer) { answer.headerPaddingBytes = 4 * headerLimit; }, false,
         kBackendAnswerTooLargeMessage, headerLimit},
        {"forty fields of 2 KiB", Hostility::None,
         [](FakeBackend::Response& answer) {
             // The values alone add up to 40 x 2048 = 81920 bytes, spread over many fields, so the
             // limit has to count the header as a whole, unlike the row above with its single long
             // field.
             for (int i = 0; i < 40; ++i) {
                 answer.headers.append({"X-Field-" + QByteArray::number(i), QByteArray(2048, 'a')});
             }
         },
         false, kBackendAnswerTooLargeMessage, headerLimit},
        {"a body of twice the limit, announced", Hostility::None,
         [&](FakeBackend::Response& answer) { answer.body = QByteArray(2 * bodyLimit, ' '); }, false,
         kBackendAnswerTooLargeMessage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the fixture because the client is given a reference to it: locals are
        // destroyed in reverse order, so the clock outlives the client.
        test::FakeClock clock;
        // The third value, 30 s, is the deadline that the clock steps below are measured against.
        const HTTPFriendReminderClient::Timeouts timeouts{600s, 600s, 30s, 40s};
        test::FriendBackendFixture fixture(true, timeouts, clock);
        fixture.backend.setHostility(c.hostility, 20);
        fixture.backend.intercept([&](const FakeBackend::Request&) -> std::optional<FakeBackend::Response> {
            if (!c.change) {
                return std::nullopt;
            }
            // Starts from a valid, empty list of deliveries, so that the change made by the row is
            // the only thing that can make the call fail.
            FakeBackend::Response answer =
                FakeBackend::Response::json(200, FakeFriendReminderBackend::success(QJsonObject{
                                                     {QStringLiteral("deliveries"), QJsonArray()}}));
            c.change(answer);
            return answer;
        });

        bool done = false;
        std::optional<BackendTransportError> failure;
        // Awaits the call beside the test body, which needs its hands free to move the clock. The
        // task is taken by value and so lives in the coroutine, but the captured variables and the
        // lambda itself must outlive it.
        auto watch = [&](QCoro::Task<QList<FriendReminderRecord>> call) -> QCoro::Task<void> {
            try {
                co_await std::move(call);
            } catch (const BackendTransportError& error) {
                failure = error;
            } catch (...) {
            }
            done = true;
        };
        // The returned task is kept in a variable so that the coroutine stays owned while the
        // event loop runs.
        auto watching = watch(fixture.client->fetchDueDeliveries(std::nullopt, 20));
        // The answer must be under way before the clock moves. Otherwise the deadline could pass
        // before the server has seen the request, and no dripping would be tested.
        ASSERT_TRUE(fixture.backend.server().waitForRequests(1));
        if (c.endsAtDeadline) {
            // Stops at 29.999 s, where the call must still be open. The last millisecond then
            // makes exactly 30 s, so a deadline that is too early or too late fails.
            clock.advance(30s - 1ms);
            // This wait is expected to run out. It gives a call that ends too soon the chance to
            // show it.
            test::waitUntil([&] { return done; }, 200);
            EXPECT_FALSE(done) << "still receiving before the deadline";
            clock.advance(1ms);
        }
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(QString::fromUtf8(failure->what()), c.message);
        EXPECT_EQ(failure->reason(), c.endsAtDeadline ? BackendTransportError::Reason::TimedOut
                                                      : BackendTransportError::Reason::TooLarge);
        // A timer left behind on the clock would mean that a finished call can still be reached by
        // its deadline.
        EXPECT_EQ(clock.pendingCount(), 0) << "the deadline goes with the call";

        // Each row has its own server, so index 0 is the connection of the call that just failed.
        ASSERT_TRUE(fixture.backend.server().waitForClosed(0)) << "the client dropped the connection";
        const FakeBackend::Connection connection = fixture.backend.server().connections().value(0);
        EXPECT_LE(connection.bytesSent, test::mostBytesBeforeCutOff(c.limit, connection));

        // Back to ordinary answers before the same client calls again, to show that the failed
        // call left it usable. No reminders were added, so the list is empty.
        fixture.backend.setHostility(Hostility::None);
        fixture.backend.intercept({});
        EXPECT_TRUE(awaitTask(fixture.client->fetchDueDeliveries(std::nullopt, 20)).isEmpty())
            << "the next call is answered";
    }
}

// Shows that the creation has its own limit: the same clock step that would end an ordinary call
// must leave it waiting.
TEST(HTTPFriendReminderClientTimeoutTest, EachOperationUsesItsLimit)
{
    // Pins the defaults, since the rest of the test replaces them with its own values.
    EXPECT_EQ(HTTPFriendReminderClient::Timeouts{}.standard, 15s);
    EXPECT_EQ(HTTPFriendReminderClient::Timeouts{}.createReminders, 20s);

    // A short limit for every call but the creation, which keeps a long one; time passes only
    // when the test moves the clock.
    test::FakeClock clock;
    test::FriendBackendFixture fixture(true, HTTPFriendReminderClient::Timeouts{200ms, 600s}, clock);
    // Shared between the test and the answer: the interceptor attaches it to the creation's
    // answer, and the test releases it later.
    const auto creationHold = std::make_shared<test::AnswerHold>();
    fixture.backend.intercept(
        [&](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
            FakeBackend::Response late = FakeBackend::Response::json(
                200,
                FakeFriendReminderBackend::success(QJsonObject{{QStringLiteral("reminders"), QJsonArray()}}));
            // The method tells the two calls apart: the creation is a POST whose answer is held
            // until released, while the fetch gets an answer that is withheld, so only its time
            // limit can end it.
            if (request.method == "POST") {
                late.hold = creationHold;
                return late;
            }
            late.withheld = true;
            return late;
        });
    std::optional<BackendTransportError> fetchFailure;
    bool fetchDone = false;
    auto fetch = [&]() -> QCoro::Task<void> {
        try {
            auto call = fixture.client->fetchDueDeliveries(std::nullopt, 20);
            co_await std::move(call);
        } catch (const BackendTransportError& error) {
            fetchFailure = error;
        }
        fetchDone = true;
    };
    auto fetching = fetch();
    ASSERT_TRUE(fixture.backend.server().waitForRequests(1));
    // Exactly the standard limit, moved only once the request has arrived.
    clock.advance(200ms);
    ASSERT_TRUE(test::waitUntil([&] { return fetchDone; }));
    ASSERT_TRUE(fetchFailure.has_value()) << "the fetch timed out";
    EXPECT_EQ(fetchFailure->reason(), BackendTransportError::Reason::TimedOut);

    // An empty optional means no answer yet, which has to stay distinct from the empty list that
    // the answer delivers.
    std::optional<QList<FriendReminderRecord>> created;
    auto create = [&]() -> QCoro::Task<void> {
        auto call = fixture.client->createReminders({QStringLiteral("conn-alice-bob")}, QStringLiteral("x"),
                                                    QDateTime::currentDateTimeUtc(), QStringLiteral("k"));
        created = co_await std::move(call);
    };
    auto creating = create();
    // The count includes the fetch above, so the creation is the second request.
    ASSERT_TRUE(fixture.backend.server().waitForRequests(2));
    // 1.5 s is well past the 200 ms of ordinary calls and far below the creation's 600 s.
    clock.advance(1500ms);
    // Lets an expired limit take effect before the check. A creation that wrongly timed out here
    // would never set its result, and the wait after the release would fail.
    QCoreApplication::processEvents();
    EXPECT_FALSE(created.has_value()) << "still waiting after 1.5 s";
    creationHold->release();
    ASSERT_TRUE(test::waitUntil([&] { return created.has_value(); }))
        << "an answer after 1.5 s is within the creation's limit";
    EXPECT_TRUE(created->isEmpty());
}

} // namespace
} // namespace vellomark
