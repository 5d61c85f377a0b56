/*
 * Exercises an HTTP client that posts text to a backend and turns its JSON answer into task
 * candidates, using scripted answers in place of a real service. The small builders make a
 * candidate, wrap candidates in a result and wrap that in an envelope, which a test hands to the
 * fake backend before making the call. The fixture's run() waits for the call and flattens success
 * or a typed exception into an Outcome, so that tests can compare failures as plain strings. The
 * backend keeps the requests it has received for the whole test, so assertions pick them by
 * position and a new answer must be set before the call that needs it.
 */
#include "Capture/Core/HTTPAIClient.h"
#include "Core/AIWebResult.h"
#include "Core/BackendRequest.h"
#include "Core/JsonCoding.h"
#include "Core/VellomarkError.h"
#include "support/AwaitTask.h"
#include "support/FakeBackend.h"
#include "support/FakeClock.h"
#include "support/FakeFriendReminderBackend.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace vellomark;
using vellomark::test::FakeBackend;

namespace {

// Stands in for the store of the device identifier. A test can make it throw through fails, and
// read from calls whether the client asked for the identifier at all.
class FakeDeviceIdentity final : public DeviceIdentityProviding {
public:
    QString identifier = QStringLiteral("6F1C2A0E-9B7D-4C1E-8A3F-2D4B5C6E7F80");
    bool fails = false;
    int calls = 0;
    QString anonymousDeviceID() override
    {
        // Counted before the possible throw, so a failed lookup shows up in calls too.
        ++calls;
        if (fails) {
            throw VellomarkError::storageFailure(
                QStringLiteral("Failed to load sensitive value from Keychain."));
        }
        return identifier;
    }
};

// Supplies a fixed session. An empty optional means there is no session, while an optional holding
// an empty or blank string is a session whose value is unusable; the client has to cope with both.
class FakeAuth final : public AuthSessionProviding {
public:
    explicit FakeAuth(std::optional<QString> value) : value_(std::move(value)) {}
    std::optional<AuthSession> currentSession() const override
    {
        return value_ ? std::optional(AuthSession{*value_}) : std::nullopt;
    }

private:
    std::optional<QString> value_;
};

// Builds a candidate with the fields the decoder accepts. With dueAt left Undefined the key is
// absent, whereas Null writes an explicit null; both must decode, so the two are kept apart here.
QJsonObject candidate(const QString& title, const QJsonValue& dueAt = QJsonValue::Undefined)
{
    QJsonObject object{{QStringLiteral("title"), title},
                       {QStringLiteral("priority"), QStringLiteral("HIGH")},
                       {QStringLiteral("confidence"), 0.9},
                       {QStringLiteral("needsReview"), false},
                       {QStringLiteral("tags"), QJsonArray{QStringLiteral("Work")}}};
    if (!dueAt.isUndefined()) {
        object.insert(QStringLiteral("dueAt"), dueAt);
    }
    return object;
}

// Wraps data the way the backend answers. Undefined leaves data or userMessage out, and Null sends
// it as null. debugMessage is present in every envelope built here, so the cases that expect a
// fixed fallback message also show that the internal text does not reach the caller.
QJsonObject envelope(const QJsonValue& data, const QString& code = QStringLiteral("S000000"),
                     const QJsonValue& userMessage = QJsonValue::Undefined)
{
    QJsonObject object{{QStringLiteral("code"), code},
                       {QStringLiteral("debugMessage"), QStringLiteral("internal")}};
    if (!data.isUndefined()) {
        object.insert(QStringLiteral("data"), data);
    }
    if (!userMessage.isUndefined()) {
        object.insert(QStringLiteral("userMessage"), userMessage);
    }
    return object;
}

// The summary is always filled in, so a case about a missing summary has to build its data by
// hand.
QJsonObject result(const QJsonArray& tasks)
{
    return {{QStringLiteral("tasks"), tasks}, {QStringLiteral("summary"), QStringLiteral("Found some")}};
}

// How a call ended: the result, or the kind and message of its failure.
struct Outcome {
    // Set exactly when the call succeeded; run() then leaves failure empty. Otherwise failure
    // holds the text, which assertions print or compare.
    std::optional<TaskExtractionResult> result;
    QString failure;
};

class HTTPAIClientTest : public ::testing::Test {
protected:
    // Must stay declared before endpoint, whose initialiser asks it for a URL; members are
    // initialised in order of declaration.
    FakeBackend backend;
    QNetworkAccessManager network;
    // Shared with the clients under test, so a test can change it or read its counter after
    // handing it over.
    std::shared_ptr<FakeDeviceIdentity> device = std::make_shared<FakeDeviceIdentity>();
    QUrl endpoint = backend.url(QStringLiteral("/vellomark/api/v1/ai/extract-tasks"));

    // Makes a client for the fake backend with no identity or session unless given. The empty
    // argument before the timeout is the key generator, so clients made here use the default one.
    HTTPAIClient client(std::shared_ptr<DeviceIdentityProviding> identity = nullptr,
                        std::shared_ptr<AuthSessionProviding> auth = nullptr,
                        std::chrono::milliseconds timeout = HTTPAIClient::kRequestTimeout)
    {
        return HTTPAIClient(endpoint, &network, std::move(identity), std::move(auth), {}, timeout);
    }

    // Waits until the coroutine has finished, which also keeps the default arguments, temporaries
    // of the caller, alive for as long as the call needs them. Exceptions of the four types below
    // become text with a type prefix, so a right message under the wrong type still fails a
    // comparison. An exception of another type passes through and fails the test.
    static Outcome run(AIClient& client, const QString& text = QStringLiteral("Pay the invoice"),
                       std::stop_token stop = {})
    {
        try {
            return {test::awaitTask(client.extractTasks(text, stop)), {}};
        } catch (const VellomarkError& error) {
            return {std::nullopt,
                    QStringLiteral("VellomarkError(%1): %2").arg(int(error.kind())).arg(error.message())};
        } catch (const BackendDateError& error) {
            return {std::nullopt,
                    QStringLiteral("BackendDateError: %1").arg(QString::fromUtf8(error.what()))};
        } catch (const JsonDecodingError& error) {
            return {std::nullopt,
                    QStringLiteral("JsonDecodingError: %1").arg(QString::fromUtf8(error.what()))};
        } catch (const BackendTransportError& error) {
            return {std::nullopt, QStringLiteral("BackendTransportError(%1): %2")
                                      .arg(int(error.reason()))
                                      .arg(QString::fromUtf8(error.what()))};
        }
    }

    // Gives the text run() produces for an InvalidAIResponse error; the two formats must stay
    // identical, or the comparisons fail for the wrong reason.
    static QString invalid(const QString& message)
    {
        return QStringLiteral("VellomarkError(%1): %2")
            .arg(int(VellomarkError::Kind::InvalidAIResponse))
            .arg(message);
    }
};

// Follows one full exchange: what is sent, how the answer is normalised, and how the idempotency
// key changes from request to request.
TEST_F(HTTPAIClientTest, PostsTheTextWithItsContextAndReturnsNormalisedCandidates)
{
    const QString title40 = QStringLiteral("Prepare the quarterly report for the board");
    // The third candidate gathers values that need normalising: blanks around the title, a
    // confidence of 0.5 although needsReview is false, and an estimate of zero minutes.
    QJsonObject third = candidate(QStringLiteral("  Book flights  "), QStringLiteral("2026-03-01T08:30:00Z"));
    third.insert(QStringLiteral("confidence"), 0.5);
    third.insert(QStringLiteral("estimatedMinutes"), 0);
    QJsonObject data = result({candidate(title40, QStringLiteral("2026-03-01T16:30:00.250+08:00")),
                               candidate(QStringLiteral("Call Ana"), QJsonValue::Null), third});
    data.insert(QStringLiteral("provider"), QStringLiteral("backend"));
    data.insert(QStringLiteral("model"), QStringLiteral("m-1"));
    // Uses 201 rather than 200 to show that another status in the two hundreds counts as success.
    backend.respondWith(FakeBackend::Response::json(201, envelope(data)));

    int keys = 0;
    // The counting generator makes the keys predictable: key-1 for the first request and key-2 for
    // the second. The session value has two spaces inside, to show that the header carries it
    // unchanged.
    HTTPAIClient authorised(endpoint, &network, device,
                            std::make_shared<FakeAuth>(QStringLiteral("Bearer  t0ken")),
                            [&] { return QStringLiteral("key-%1").arg(++keys); });
    const Outcome outcome = run(authorised, QStringLiteral("  Pay the invoice\n"));
    ASSERT_TRUE(outcome.result) << outcome.failure.toStdString();

    ASSERT_EQ(backend.requests().size(), 1);
    const FakeBackend::Request request = backend.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/vellomark/api/v1/ai/extract-tasks");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer  t0ken");
    const QJsonObject body = request.json();
    // QJsonObject returns its keys sorted, hence the alphabetical list. Comparing the whole list
    // also catches a field that should not be sent.
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("device_id"), QStringLiteral("idempotency_key"),
                                        QStringLiteral("locale"), QStringLiteral("ocr_text"),
                                        QStringLiteral("timezone")}));
    // The text goes out with its leading blanks and final newline; the client must not trim it.
    EXPECT_EQ(body.value(QStringLiteral("ocr_text")).toString(), QStringLiteral("  Pay the invoice\n"));
    EXPECT_EQ(body.value(QStringLiteral("timezone")).toString(),
              QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    EXPECT_EQ(body.value(QStringLiteral("locale")).toString(), QLocale::system().name());
    EXPECT_EQ(body.value(QStringLiteral("device_id")).toString(), device->identifier);
    EXPECT_EQ(body.value(QStringLiteral("idempotency_key")).toString(), QStringLiteral("key-1"));

    const TaskExtractionResult& extracted = *outcome.result;
    EXPECT_EQ(extracted.summary, QStringLiteral("Found some"));
    EXPECT_EQ(extracted.provider, QStringLiteral("backend"));
    EXPECT_EQ(extracted.model, QStringLiteral("m-1"));
    ASSERT_EQ(extracted.tasks.size(), 3);
    // The title has 42 characters and is cut to 30, which leaves "Prepare the quarterly report f".
    EXPECT_EQ(extracted.tasks[0].title, title40.left(30));
    EXPECT_EQ(extracted.tasks[0].tags, QStringList{QStringLiteral("work")});
    const QDateTime due(QDate(2026, 3, 1), QTime(8, 30), QTimeZone::utc());
    // 16:30:00.250 at +08:00 is 08:30:00.250 in UTC, so both the offset and the milliseconds must
    // survive parsing.
    EXPECT_EQ(extracted.tasks[0].dueAt, due.addMSecs(250));
    EXPECT_EQ(extracted.tasks[1].dueAt, std::nullopt);
    EXPECT_EQ(extracted.tasks[2].title, QStringLiteral("Book flights"));
    EXPECT_EQ(extracted.tasks[2].dueAt, due);
    // The backend sent needsReview as false with a confidence of 0.5, yet the candidate comes out
    // marked for review. The other two have a confidence of 0.9.
    EXPECT_TRUE(extracted.tasks[2].needsReview);
    // An estimate of 0 is treated as no estimate, not as a task that takes no time.
    EXPECT_EQ(extracted.tasks[2].estimatedMinutes, std::nullopt);

    // Each request gets a new key; by default a new upper-case UUID.
    ASSERT_TRUE(run(authorised).result);
    EXPECT_EQ(backend.requests().at(1).json().value(QStringLiteral("idempotency_key")).toString(),
              QStringLiteral("key-2"));
    HTTPAIClient plain = client(device);
    ASSERT_TRUE(run(plain).result);
    ASSERT_TRUE(run(plain).result);
    // Positions 0 and 1 belong to the client with the counting generator, so the plain client's
    // two requests are at 2 and 3. Adding a call earlier in this test shifts these indexes.
    const QString first = backend.requests().at(2).json().value(QStringLiteral("idempotency_key")).toString();
    const QString second =
        backend.requests().at(3).json().value(QStringLiteral("idempotency_key")).toString();
    EXPECT_TRUE(uuidFromText(first).has_value() && first == first.toUpper()) << first.toStdString();
    EXPECT_NE(first, second);
}

// Without a device store, both device_id and idempotency_key are absent from the body, rather than
// sent empty.
TEST_F(HTTPAIClientTest, WithoutDeviceStoreOrSessionTheRequestCarriesNeither)
{
    backend.respondWith(FakeBackend::Response::json(200, envelope(result({}))));
    // Four ways of having no usable session: no provider, a provider without a session, an empty
    // value and a value of white space only. Each must leave out the Authorization header.
    const std::shared_ptr<AuthSessionProviding> providers[] = {
        nullptr, std::make_shared<FakeAuth>(std::nullopt), std::make_shared<FakeAuth>(QString()),
        std::make_shared<FakeAuth>(QStringLiteral(" \n\t"))};
    for (const auto& provider : providers) {
        HTTPAIClient anonymous = client(nullptr, provider);
        const Outcome outcome = run(anonymous);
        ASSERT_TRUE(outcome.result) << outcome.failure.toStdString();
        EXPECT_TRUE(outcome.result->tasks.isEmpty());
        EXPECT_EQ(outcome.result->summary, QStringLiteral("Found some"));
        const FakeBackend::Request request = backend.requests().last();
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_EQ(request.json().keys(), (QStringList{QStringLiteral("locale"), QStringLiteral("ocr_text"),
                                                      QStringLiteral("timezone")}));
    }
}

TEST_F(HTTPAIClientTest, AnswersOutsideTwoHundredAreUnavailableWhateverTheirBody)
{
    // The list holds the neighbours of the accepted range, 199 and 300, besides redirects and
    // common errors. The body is a complete success envelope, so a client that looked at the body
    // before the status would wrongly succeed.
    for (const int status : {199, 300, 307, 400, 404, 500, 503}) {
        FakeBackend::Response response =
            FakeBackend::Response::json(status, envelope(result({candidate("x")})));
        // Gives the redirect statuses a target that leads back to this same backend, so a followed
        // redirect would show up as a second request.
        response.headers.append({"Location", backend.url(QStringLiteral("/elsewhere")).toEncoded()});
        backend.respondWith(response);
        // The backend keeps requests across the loop, so the check compares growth rather than a
        // total.
        const qsizetype before = backend.requests().size();
        HTTPAIClient plain = client();
        EXPECT_EQ(run(plain).failure, invalid(HTTPAIClient::kUnavailableMessage)) << status;
        EXPECT_EQ(backend.requests().size(), before + 1) << "a redirect is not followed";
    }
}

// Three kinds of failure are told apart: an envelope that reports no success, an answer that
// cannot be decoded, and a date that cannot be parsed. A readable failure shows userMessage when
// it is text, even empty text, and the fixed message when it is absent or null.
TEST_F(HTTPAIClientTest, EnvelopesThatAreNoSuccessOrCannotBeReadFailWithTheirMessage)
{
    struct Case {
        const char* name;
        QByteArray body;
        QString failure;
    };
    auto json = [](const QJsonObject& object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    const QString unreadable =
        QStringLiteral("JsonDecodingError: %1").arg(QLatin1String(kUnreadableBackendAnswer));
    const QString badDate = QStringLiteral("BackendDateError: Invalid ISO-8601 date.");
    // Success needs the exact code and data together: S000000 with null data fails, and so does
    // s000000 with good data. One bad candidate fails the whole answer; with the blank title in
    // the middle of three, the two good ones are not returned either.
    const std::vector<Case> cases = {
        {"null data with a message",
         json(envelope(QJsonValue::Null, QStringLiteral("S000000"), QStringLiteral("Try again soon."))),
         invalid(QStringLiteral("Try again soon."))},
        {"no data, no message", json(envelope(QJsonValue::Undefined)),
         invalid(HTTPAIClient::kExtractionFailedMessage)},
        {"code in other letter case", json(envelope(result({}), QStringLiteral("s000000"))),
         invalid(HTTPAIClient::kExtractionFailedMessage)},
        {"failure code, empty message", json(envelope(result({}), QStringLiteral("E100"), QString())),
         invalid(QString())},
        {"failure code, null message",
         json(envelope(QJsonValue::Undefined, QStringLiteral("E100"), QJsonValue::Null)),
         invalid(HTTPAIClient::kExtractionFailedMessage)},
        {"not JSON", QByteArrayLiteral("<html>502</html>"), unreadable},
        {"empty body", QByteArray(), unreadable},
        {"no code", json({{QStringLiteral("data"), result({})}}), unreadable},
        {"code not text", json({{QStringLiteral("code"), 0}}), unreadable},
        {"message not text", json(envelope(result({}), QStringLiteral("S000000"), 5)), unreadable},
        {"data not an object", json(envelope(QJsonArray{})), unreadable},
        {"candidate without tags",
         json(envelope(result({QJsonObject{{QStringLiteral("title"), QStringLiteral("x")}}}))), unreadable},
        {"no summary", json(envelope(QJsonObject{{QStringLiteral("tasks"), QJsonArray{}}})), unreadable},
        {"date without zone", json(envelope(result({candidate("a", QStringLiteral("2026-03-01T08:30:00"))}))),
         badDate},
        {"bare date", json(envelope(result({candidate("a", QStringLiteral("2026-03-01"))}))), badDate},
        {"date as number", json(envelope(result({candidate("a", 1772353800)}))), badDate},
        {"blank title among three",
         json(envelope(result({candidate("one"), candidate(" \n "), candidate("three")}))),
         invalid(QStringLiteral("Task title is required."))},
    };
    for (const Case& c : cases) {
        FakeBackend::Response response;
        response.body = c.body;
        backend.respondWith(response);
        HTTPAIClient plain = client();
        EXPECT_EQ(run(plain).failure, c.failure) << c.name;
    }
}

// The number in the expected text is the transport error's reason: 1 for a time-out, 2 for a
// cancellation and 0 for the other failures here.
TEST_F(HTTPAIClientTest, TransportFailuresTimeOutsAndCancellationsKeepTheirOwnError)
{
    // With 150 ms the time-out is reached quickly; the two answers below cover a reply that is
    // late and one that is withheld.
    HTTPAIClient quick = client(nullptr, nullptr, std::chrono::milliseconds(150));
    // The answer would come long after the client gave up, however busy the machine.
    FakeBackend::Response slow = FakeBackend::Response::json(200, envelope(result({})));
    slow.delayMs = 10 * test::kGenerousWaitMs;
    backend.respondWith(slow);
    EXPECT_EQ(run(quick).failure, QStringLiteral("BackendTransportError(1): The request timed out."));

    FakeBackend::Response silent;
    silent.withheld = true;
    backend.respondWith(silent);
    EXPECT_EQ(run(quick).failure, QStringLiteral("BackendTransportError(1): The request timed out."));

    // Stopped while the request is with the (silent) backend.
    std::stop_source stop;
    // Stopping from the arrival signal, rather than after a pause, makes sure the request has
    // reached the backend. The withheld answer is still in force, so no reply can win the race
    // against the stop.
    const QMetaObject::Connection stopOnArrival =
        QObject::connect(&backend, &FakeBackend::requestReceived, [&] { stop.request_stop(); });
    HTTPAIClient patient = client();
    EXPECT_EQ(run(patient, QStringLiteral("x"), stop.get_token()).failure,
              QStringLiteral("BackendTransportError(2): cancelled"));
    // The handler refers to the local stop source, while the backend belongs to the fixture and
    // outlives it. Disconnecting also keeps the next request from triggering it again.
    QObject::disconnect(stopOnArrival);

    FakeBackend::Response garbage;
    garbage.raw = QByteArrayLiteral("SSH-2.0-OpenSSH_9.2\r\n\r\n");
    backend.respondWith(garbage);
    // Only the reason and the prefix are checked, as the remaining text comes from the network
    // layer.
    EXPECT_TRUE(run(patient).failure.startsWith(QStringLiteral("BackendTransportError(0): ")));

    // Expects nothing to listen on this local port, so the connection itself fails. No identity or
    // session is passed, which keeps the refusal to send credentials in clear out of this case.
    HTTPAIClient nobody(QUrl(QStringLiteral("http://127.0.0.1:1/x")), &network, nullptr, nullptr);
    EXPECT_TRUE(run(nobody).failure.startsWith(QStringLiteral("BackendTransportError(0): ")));
}

// A server that drips its answer holds the call until its deadline; a header or body over
// its limit (endless, chunked or not) ends it at once. Either way the connection is dropped
// as soon as the call fails: the server cannot hand the system more than the limit and the
// buffers between the two (see mostBytesBeforeCutOff), and the next call gets its answer.
TEST_F(HTTPAIClientTest, HostileAnswersEndTheCallAndTheConnectionWithinTheirLimit)
{
    using Hostility = test::FakeFriendReminderBackend::Hostility;
    // endsAtDeadline selects how the call should end: by the clock, with a time-out message, or by
    // size, with the message for an answer that is too large. The limit is 0 for the slow answer,
    // which passes none.
    struct Case {
        const char* name;
        Hostility hostility;
        bool endsAtDeadline;
        // The limit the answer passes.
        qint64 limit;
    };
    const std::vector<Case> cases{
        {"one byte now and then", Hostility::Slow, true, 0},
        {"a header without end", Hostility::HugeHeader, false, HTTPAIClient::kMaxHeaderBytes},
        {"a body without end", Hostility::HugeBody, false, HTTPAIClient::kMaxAnswerBytes},
        {"chunks without end", Hostility::EndlessChunked, false, HTTPAIClient::kMaxAnswerBytes},
    };
    const FakeBackend::Response normal = FakeBackend::Response::json(200, envelope(result({})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clock and server are new for each case, so time moved in one case cannot affect the next
        // and the hostile connection is the server's first.
        test::FakeClock clock;
        FakeBackend server;
        // The transfer time-out is out of reach: only the deadline ends a call that keeps receiving.
        HTTPAIClient hostileClient(server.url(QStringLiteral("/v1/ai/extract-tasks")), &network, nullptr,
                                   nullptr, {}, std::chrono::hours(1), clock);
        FakeBackend::Response hostile = normal;
        test::FakeFriendReminderBackend::applyHostility(hostile, c.hostility, 20);
        server.respondWith(hostile);

        std::optional<QString> failure;
        // The coroutine reaches failure through the lambda's captures, so the lambda must remain a
        // named variable that outlives the call; a temporary would leave them dangling. The task
        // is taken by value so that the coroutine owns it.
        auto watch = [&](QCoro::Task<TaskExtractionResult> call) -> QCoro::Task<void> {
            try {
                co_await std::move(call);
                failure = QStringLiteral("<answered>");
            } catch (const BackendTransportError& error) {
                failure = QString::fromUtf8(error.what());
            } catch (...) {
                // Every ending sets failure, so an unexpected exception shows up as a wrong text
                // at once instead of as a wait that runs out.
                failure = QStringLiteral("<another failure>");
            }
        };
        auto watching = watch(hostileClient.extractTasks(QStringLiteral("Pay the invoice")));
        // The clock may move only after the request has arrived, so that the deadline is tested on
        // a call already under way.
        ASSERT_TRUE(server.waitForRequests(1));
        if (c.endsAtDeadline) {
            // Stops one millisecond short of the deadline and gives the call a brief real wait to
            // fail too early. The last millisecond then reaches the deadline exactly, which must
            // be enough to end the call.
            clock.advance(HTTPAIClient::kRequestDeadline - std::chrono::milliseconds(1));
            test::waitUntil([&] { return failure.has_value(); }, 200);
            EXPECT_FALSE(failure.has_value()) << "still receiving before the deadline";
            clock.advance(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(test::waitUntil([&] { return failure.has_value(); }));
        EXPECT_EQ(*failure, c.endsAtDeadline ? QStringLiteral("The request timed out.")
                                             : kBackendAnswerTooLargeMessage);

        ASSERT_TRUE(server.waitForClosed(0)) << "the client dropped the connection";
        const FakeBackend::Connection connection = server.connections().value(0);
        // An upper bound, not an exact count: bytes the server has handed over may still sit in
        // buffers when the client closes, so bytesSent can exceed what the client read.
        EXPECT_LE(connection.bytesSent, test::mostBytesBeforeCutOff(c.limit, connection));

        server.respondWith(normal);
        // The same client is used again. In the slow case the clock has already moved by a full
        // deadline, so an answer here also shows that the next call's deadline starts afresh.
        EXPECT_TRUE(run(hostileClient).result.has_value()) << "the next call is answered";
    }
}

// A device identifier or a session is each enough on its own to have a plain http address on
// another host refused. The tests above use both over plain http with the local backend, which is
// allowed.
TEST_F(HTTPAIClientTest, CredentialsAreNeverSentInClearToAnotherMachine)
{
    const QUrl remote(QStringLiteral("http://api.example.com/vellomark/api/v1/ai/extract-tasks"));
    const QString refused = invalid(kInsecureBackendMessage);
    HTTPAIClient withDevice(remote, &network, device, nullptr);
    EXPECT_EQ(run(withDevice).failure, refused);
    // The refusal has to come before the identifier is looked up, so the address check must stay
    // ahead of that step.
    EXPECT_EQ(device->calls, 0) << "the keychain is not even asked";
    HTTPAIClient withSession(remote, &network, nullptr,
                             std::make_shared<FakeAuth>(QStringLiteral("Bearer x")));
    EXPECT_EQ(run(withSession).failure, refused);
    EXPECT_TRUE(backend.requests().isEmpty());
}

// An error from the identity store reaches the caller with its own kind and message. The client
// does not fall back to a request without device_id, as it does when it has no store.
TEST_F(HTTPAIClientTest, AFailingDeviceStoreEndsTheCallBeforeAnythingIsSent)
{
    device->fails = true;
    HTTPAIClient failing = client(device);
    EXPECT_EQ(run(failing).failure,
              QStringLiteral("VellomarkError(%1): Failed to load sensitive value from Keychain.")
                  .arg(int(VellomarkError::Kind::StorageFailure)));
    EXPECT_TRUE(backend.requests().isEmpty());
}

} // namespace
