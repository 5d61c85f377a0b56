/*
 * Exercises the friend reminder store with a real client against a fake HTTP backend, checking
 * what it publishes, when, and what it refuses to send. Many tests start an operation, which
 * begins its work before it is awaited, while an interceptor fails, holds back or withholds chosen
 * answers, and then await the task and read the store's lists and messages. Failures land in
 * errorMessage or, for background work, in pollingErrorMessage, and the tests keep the two apart.
 * Two orders matter: an interceptor is set before the request it is meant for, and a held answer
 * is released before its task is awaited.
 */
#include "Core/AIWebResult.h"
#include "Core/BackendExchangeError.h"
#include "Core/BackendRequest.h"
#include "Core/VellomarkError.h"
#include "FriendReminders/FriendReminderTestSupport.h"
#include "FriendReminders/Service/FriendReminderStore.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using test::awaitTask;
using test::FakeBackend;
using test::FakeFriendReminderBackend;

// Matches by prefix, so a path covers everything below it: "requests" also matches
// requests/req-1/accept, and "profile" also matches profile/settings. A caller who needs one
// endpoint gives a longer path, such as "reminders?", or checks the method as well.
bool isPath(const FakeBackend::Request& request, const char* path)
{
    return request.target.startsWith(QByteArray("/v1/friend-reminders/") + path);
}

// The store is declared last because it uses the fixture's client, and so it is also the first to
// be destroyed.
class FriendReminderStoreTest : public ::testing::Test {
protected:
    test::MemoryLogSink log;
    test::FriendBackendFixture fixture;
    FakeFriendReminderBackend& backend = fixture.backend;
    FriendReminderStore store{fixture.client, PrivacyLogger()};

    // Counts over the whole life of the server, whatever the method or the answer, and by prefix
    // as isPath does. An exact total is meaningful only if earlier steps that asked for the same
    // path are included in it.
    int requestsTo(const char* path)
    {
        int count = 0;
        for (const auto& request : fixture.backend.server().requests()) {
            count += isPath(request, path) ? 1 : 0;
        }
        return count;
    }
};

TEST_F(FriendReminderStoreTest, RefreshAllPublishesInItsOrderWhateverFinishesFirst)
{
    backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("m"),
                        QDateTime::currentDateTimeUtc());
    // The profile answers last, once the other three have been answered.
    const auto profileHold = std::make_shared<test::AnswerHold>();
    backend.intercept([&](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
        if (isPath(request, "profile")) {
            FakeBackend::Response late = FakeBackend::Response::json(
                200,
                FakeFriendReminderBackend::success(QJsonObject{{QStringLiteral("invite_code"), "ALICE1"}}));
            // The answer stays back until release() is called on the hold, which the test shares
            // with the response.
            late.hold = profileHold;
            return late;
        }
        return std::nullopt;
    });
    QStringList order;
    // One list collects all four signals, so it shows their order relative to each other. A
    // repeated signal would fail the comparison too.
    QObject::connect(&store, &FriendReminderStore::profileChanged, [&] { order << "profile"; });
    QObject::connect(&store, &FriendReminderStore::requestsChanged, [&] { order << "requests"; });
    QObject::connect(&store, &FriendReminderStore::contactsChanged, [&] { order << "contacts"; });
    QObject::connect(&store, &FriendReminderStore::recordsChanged, [&] { order << "records"; });

    auto first = store.refreshAll();
    EXPECT_TRUE(store.isLoading());
    // That this can be awaited while the profile is still held proves that the second refresh does
    // not queue behind the first; if it did, the test would stall here.
    awaitTask(store.refreshAll()); // returns at once while the first runs
    EXPECT_TRUE(store.isLoading());
    // With three answers in and the profile released only now, the profile is truly the last to
    // arrive, and yet it has to be published first.
    ASSERT_TRUE(backend.server().waitForAnswered(3));
    profileHold->release();
    awaitTask(std::move(first));
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(order, (QStringList{"profile", "requests", "contacts", "records"}));
    EXPECT_EQ(store.contacts().size(), 1);
    EXPECT_EQ(store.records().size(), 1);
    EXPECT_EQ(requestsTo("profile"), 1) << "the second refresh sent nothing";
    EXPECT_TRUE(log.contains(
        QStringLiteral("event=friend_reminder_store_refreshed metadata_keys=contacts,records,requests")));
}

// The page's first load failed while the backend was down: the next refresh that works takes
// the failure back, while a failure of the user's own operation stays until the next one.
TEST_F(FriendReminderStoreTest, ALaterGoodRefreshClearsTheFailureOfTheFirstLoad)
{
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(FriendReminderStore&)> refresh;
    } refreshes[] = {
        {"pairing state", [](FriendReminderStore& s) { return s.refreshPairingState(); }},
        {"records", [](FriendReminderStore& s) { return s.refreshReminderRecords(10); }},
    };
    // Each refresh gets a store of its own, since the message left by one pass would distort the
    // next. Within a pass the message goes from backend_unavailable, through a failed refresh that
    // keeps it, to none after a good one.
    for (const auto& refresh : refreshes) {
        SCOPED_TRACE(refresh.name);
        FriendReminderStore fresh{fixture.client, PrivacyLogger()};
        backend.intercept(
            [](const FakeBackend::Request&) { return std::optional(FakeBackend::Response::text(503, {})); });
        awaitTask(fresh.refreshAll());
        EXPECT_EQ(fresh.errorMessage(), QStringLiteral("backend_unavailable"));
        awaitTask(refresh.refresh(fresh));
        EXPECT_EQ(fresh.errorMessage(), QStringLiteral("backend_unavailable")) << "a failed refresh keeps it";
        // An empty interceptor hands requests back to the fake backend, so from here on they
        // succeed.
        backend.intercept({});
        awaitTask(refresh.refresh(fresh));
        EXPECT_EQ(fresh.errorMessage(), std::nullopt);

        // With no contact chosen this fails by validation alone. The good refresh after it leaves
        // the message in place, so the store has to know where a message came from and must not
        // clear errorMessage on every success.
        EXPECT_FALSE(awaitTask(fresh.sendReminder({}, QStringLiteral("m"), QDateTime::currentDateTimeUtc())));
        EXPECT_EQ(fresh.errorMessage(), FriendReminderStore::kChooseContact);
        awaitTask(refresh.refresh(fresh));
        EXPECT_EQ(fresh.errorMessage(), FriendReminderStore::kChooseContact);
    }
}

TEST_F(FriendReminderStoreTest, AFailedRefreshKeepsWhatCameBeforeAndOlderLists)
{
    awaitTask(store.refreshAll());
    ASSERT_EQ(store.contacts().size(), 1);
    backend.users()[QStringLiteral("alice")].nickname = QStringLiteral("New");
    // The requests fail once the other calls have been answered, so that the profile comes
    // first: a failure stops the calls still open.
    const auto failureHold = std::make_shared<test::AnswerHold>();
    backend.intercept([&](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
        if (isPath(request, "requests")) {
            // The HTTP status is 200 and the failure stands in the body, so this does not take the
            // path of a 503. These words come out as friend_reminder_service_not_ready.
            FakeBackend::Response failed = FakeBackend::Response::json(
                200, FakeFriendReminderBackend::failure("C1", QString(),
                                                        QStringLiteral("Internal Server Error!")));
            failed.hold = failureHold;
            return failed;
        }
        return std::nullopt;
    });
    // The backend now has no friend links, so publishing its contacts would empty the store's
    // list. These links are not the same thing as backend.server().connections(), which belong to
    // the HTTP server.
    backend.connections().clear();
    const int answeredBefore = backend.server().connections().size();
    auto refresh = store.refreshAll();
    // The server counts answers from its start, so those of the first refresh are added. The three
    // new ones are the reads other than requests; without this wait the failure could stop the
    // profile read, and the nickname New would not show.
    ASSERT_TRUE(backend.server().waitForAnswered(answeredBefore + 3));
    failureHold->release();
    awaitTask(std::move(refresh));
    EXPECT_EQ(store.profile()->nickname, QStringLiteral("New"));
    EXPECT_EQ(store.contacts().size(), 1) << "the old contacts stay";
    EXPECT_EQ(store.errorMessage(), QStringLiteral("friend_reminder_service_not_ready"));
    EXPECT_FALSE(store.isLoading());
    EXPECT_TRUE(
        log.contains(QStringLiteral("event=friend_reminder_store_refresh_failed metadata_keys=error_type")));
}

TEST_F(FriendReminderStoreTest, AnswersOfTheSessionBeforeSignOutAreNeverPublished)
{
    // The contacts answer only after the sign-out.
    const auto contactsHold = std::make_shared<test::AnswerHold>();
    backend.intercept([&](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
        if (isPath(request, "contacts")) {
            FakeBackend::Response late = FakeBackend::Response::json(
                200,
                FakeFriendReminderBackend::success(QJsonObject{{QStringLiteral("contacts"), QJsonArray()}}));
            late.hold = contactsHold;
            return late;
        }
        return std::nullopt;
    });
    int published = 0;
    QObject::connect(&store, &FriendReminderStore::profileChanged, [&] { ++published; });
    QObject::connect(&store, &FriendReminderStore::recordsChanged, [&] { ++published; });
    auto refresh = store.refreshAll();
    auto poll = store.pollDueDeliveries();
    store.clearForSignOut();
    // The sign-out may itself announce emptied data, so counting starts after it. Whatever is
    // counted from here on comes from an answer that arrived too late.
    published = 0;
    contactsHold->release();
    // Both tasks are awaited before the checks, or a late answer could still be on its way when
    // they run. Being overtaken by a sign-out counts as a normal end and leaves no error message.
    awaitTask(std::move(refresh));
    awaitTask(std::move(poll));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(store.profile(), std::nullopt);
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(store.errorMessage(), std::nullopt);
}

TEST_F(FriendReminderStoreTest, SendingValidatesRefusesADoubleSendAndUsesFreshKeys)
{
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(600);
    // Both inputs are bad here, and the missing contact is the one reported.
    EXPECT_FALSE(awaitTask(store.sendReminder({}, QStringLiteral(" "), when)));
    EXPECT_EQ(store.errorMessage(), FriendReminderStore::kChooseContact);
    // Blanks and a line break count as an empty message once trimmed.
    EXPECT_FALSE(
        awaitTask(store.sendReminder({QStringLiteral("conn-alice-bob")}, QStringLiteral(" \n "), when)));
    EXPECT_EQ(store.errorMessage(), FriendReminderStore::kMessageRequired);
    EXPECT_EQ(backend.server().requests().size(), 0);

    // The call runs up to its first wait before it returns, so isSendingReminder is already true
    // on the next line, and the second call finds it set and gives up.
    auto first = store.sendReminder({QStringLiteral("conn-alice-bob")}, QStringLiteral(" Tea "), when);
    EXPECT_TRUE(store.isSendingReminder());
    EXPECT_FALSE(
        awaitTask(store.sendReminder({QStringLiteral("conn-alice-bob")}, QStringLiteral("Tea"), when)))
        << "a double click";
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_FALSE(store.isSendingReminder());
    EXPECT_TRUE(
        awaitTask(store.sendReminder({QStringLiteral("conn-alice-bob")}, QStringLiteral("Tea"), when)));
    QSet<QString> keys;
    int creations = 0;
    for (const auto& request : backend.server().requests()) {
        if (request.method == "POST" && isPath(request, "reminders")) {
            ++creations;
            // Two completed sends of the same text are two reminders, so their keys must differ; a
            // repeated key would mark the second as a retry of the first. The refused double click
            // adds neither a request nor a key.
            keys.insert(request.json().value(QLatin1String("idempotency_key")).toString());
            // The first send was given " Tea " with blanks around it, so this also shows that the
            // trimmed text is what goes out.
            EXPECT_EQ(request.json().value(QLatin1String("message")).toString(), QStringLiteral("Tea"));
        }
    }
    EXPECT_EQ(creations, 2);
    EXPECT_EQ(keys.size(), 2);
    EXPECT_EQ(store.records().size(), 2);
}

TEST_F(FriendReminderStoreTest, DuePollsAndDeliveryActionsKeepTheListsCurrent)
{
    // Both deliveries are dated 60 s back, so the poll finds them due.
    const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString first =
        backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("a"), past)
            .deliveryID;
    const QString second =
        backend.addReminder(QStringLiteral("bob"), QStringLiteral("alice"), QStringLiteral("b"), past)
            .deliveryID;
    const auto due = awaitTask(store.pollDueDeliveries());
    EXPECT_EQ(due.size(), 2);
    EXPECT_EQ(store.dueDeliveries().size(), 2);
    EXPECT_EQ(store.pollingErrorMessage(), std::nullopt);
    EXPECT_EQ(requestsTo("reminders?limit=10&offset=0"), 1) << "the records are refreshed";

    // The last argument is the new time of a snoozed delivery, here 600 - 60 = 540 s from now. The
    // Shown action further down passes none.
    const auto snoozed = awaitTask(store.recordDeliveryAction(first, FriendReminderDeliveryAction::Snoozed,
                                                              QStringLiteral("e1"), past.addSecs(600)));
    ASSERT_TRUE(snoozed);
    EXPECT_EQ(store.dueDeliveries().size(), 2) << "a snoozed delivery stays due";
    awaitTask(
        store.recordDeliveryAction(second, FriendReminderDeliveryAction::Shown, QStringLiteral("e2"), {}));
    EXPECT_EQ(store.dueDeliveries().size(), 1);

    backend.intercept(
        [](const FakeBackend::Request&) { return std::optional(FakeBackend::Response::text(503, {})); });
    EXPECT_EQ(awaitTask(store.recordDeliveryAction(first, FriendReminderDeliveryAction::Shown, "e3", {})),
              std::nullopt);
    EXPECT_EQ(store.pollingErrorMessage(), QStringLiteral("backend_unavailable"));
    EXPECT_EQ(store.errorMessage(), std::nullopt);
    // On failure the returned list and the stored one differ: the caller gets nothing to hand
    // over, while dueDeliveries still holds the first delivery, whose Shown action failed as well.
    EXPECT_TRUE(awaitTask(store.pollDueDeliveries()).isEmpty());
    EXPECT_EQ(store.dueDeliveries().size(), 1) << "a failed poll keeps the list";
    EXPECT_TRUE(
        log.contains(QStringLiteral("event=friend_reminder_due_poll_failed metadata_keys=error_type")));
}

TEST_F(FriendReminderStoreTest, PairingNormalisesCodesAndNeedsAPreview)
{
    // The self check needs the user's own invite code, which comes with the profile, so that is
    // fetched first. Codes are trimmed and upper-cased before they are compared: "  alice1 \n"
    // becomes ALICE1.
    awaitTask(store.refreshProfile());
    awaitTask(store.previewInvite(QStringLiteral("  alice1 \n")));
    EXPECT_EQ(store.errorMessage(), FriendReminderStore::kCannotAddSelf);
    // The refused preview left nothing to confirm, so even a valid code is turned down.
    EXPECT_FALSE(awaitTask(store.sendPairRequest(QStringLiteral("BOB222"))));
    EXPECT_EQ(store.errorMessage(), FriendReminderStore::kPreviewRequired);

    awaitTask(store.previewInvite(QStringLiteral(" bob222\n")));
    EXPECT_EQ(fixture.lastRequest().json().value(QLatin1String("invite_code")).toString(),
              QStringLiteral("BOB222"));
    EXPECT_EQ(store.previewedInviteCode(), QStringLiteral("BOB222"));
    EXPECT_EQ(store.previewedInvite()->displayName, QStringLiteral("Bob"));

    // Already contacts: the backend refuses, the store refreshes and keeps the code.
    EXPECT_FALSE(awaitTask(store.sendPairRequest(QStringLiteral("bob222"))));
    EXPECT_EQ(store.errorMessage(), QStringLiteral("friend_connection_exists"));
    EXPECT_TRUE(store.previewedInvite().has_value());
    // This test has not loaded the contacts before, so the one found here comes from the refresh
    // that follows the refusal.
    EXPECT_EQ(store.contacts().size(), 1) << "refreshed";

    // A failed preview drops the earlier one. If Bob's preview stayed, the page would show a
    // person who does not belong to the code entered last.
    awaitTask(store.previewInvite(QStringLiteral("nobody")));
    EXPECT_EQ(store.errorMessage(), QStringLiteral("friend_invite_code_invalid"));
    EXPECT_EQ(store.previewedInvite(), std::nullopt);
}

TEST_F(FriendReminderStoreTest, RequestAnswersMoveRequestsToContactsOnce)
{
    backend.connections().clear();
    // The link is pending and runs from bob to alice, which makes it an incoming request for
    // alice, the signed-in user.
    backend.connections().append({QStringLiteral("req-1"), QStringLiteral("bob"), QStringLiteral("alice"),
                                  QStringLiteral("PENDING"), QDateTime::currentDateTimeUtc(), std::nullopt});
    awaitTask(store.refreshAll());
    ASSERT_EQ(store.incomingRequests().size(), 1);
    // The request stays in the list until the backend has answered, which is why
    // requests().first() is still valid for the second click.
    auto accept = store.acceptRequest(store.requests().first());
    awaitTask(store.acceptRequest(store.requests().first())); // the second click sends nothing
    awaitTask(std::move(accept));
    // The accepted request has to leave one list as it enters the other, or the same friend would
    // appear twice.
    EXPECT_TRUE(store.requests().isEmpty());
    ASSERT_EQ(store.contacts().size(), 1);
    EXPECT_EQ(store.contacts().first().status, QStringLiteral("ACTIVE"));
    EXPECT_EQ(requestsTo("requests/req-1/accept"), 1);
    EXPECT_EQ(store.profile()->contactCount, 1) << "the profile is refreshed";
}

TEST_F(FriendReminderStoreTest, NicknamesAreCheckedBeforeSaving)
{
    // The limit is 40 characters: 41 are refused here and exactly 40 are saved below. Blanks alone
    // count as no name. Neither refusal reaches the backend.
    EXPECT_FALSE(awaitTask(store.updateNickname(QString(41, QLatin1Char('n')))));
    EXPECT_EQ(store.nicknameSaveState(), FriendNicknameSaveState::Failed);
    EXPECT_EQ(store.errorMessage(), FriendReminderStore::kNicknameInvalid);
    EXPECT_FALSE(awaitTask(store.updateNickname(QStringLiteral("   "))));
    EXPECT_EQ(backend.server().requests().size(), 0);
    auto saving = store.updateNickname(QString(40, QLatin1Char('n')));
    EXPECT_FALSE(awaitTask(store.updateNickname(QStringLiteral("Other")))) << "one save at a time";
    EXPECT_TRUE(awaitTask(std::move(saving)));
    EXPECT_EQ(store.nicknameSaveState(), FriendNicknameSaveState::Saved);
    EXPECT_EQ(store.profile()->nickname, QString(40, QLatin1Char('n')));
    // Saved describes the text last sent, so an edit has to take it back to Idle.
    store.markNicknameEdited();
    EXPECT_EQ(store.nicknameSaveState(), FriendNicknameSaveState::Idle);
}

// Every operation that calls the backend: where its failure is published and logged,
// that an answer arriving after a sign-out is dropped, and that the operations the page
// can start twice send one request at a time.
TEST_F(FriendReminderStoreTest, EveryCallPublishesItsFailureDropsLateAnswersAndRunsOnceAtATime)
{
    using Operation = std::function<QCoro::Task<void>(FriendReminderStore&)>;
    // Gives operations with different result types one signature by awaiting them and dropping the
    // result. The inner lambda is a coroutine whose capture lives in the closure, not in the
    // coroutine frame, so the Operation must outlive the tasks it starts. It does, because the
    // case table outlives the loop that awaits them.
    auto ignoring = [](auto operation) -> Operation {
        return [operation](FriendReminderStore& target) -> QCoro::Task<void> {
            auto running = operation(target);
            co_await std::move(running);
        };
    };
    // The backend need not know these IDs, because the interceptor refuses the requests that carry
    // them.
    FriendConnection contact;
    contact.connectionID = QStringLiteral("conn-x");
    FriendReminderRecord record;
    record.reminderID = QStringLiteral("rem-x");
    const QDateTime when = QDateTime::currentDateTimeUtc();
    // Method and path together pick the request to fail, since both a GET and a PATCH go to
    // profile. A null event means that no failure may be logged. setUp, where given, runs on each
    // store beforehand, and its own requests must not match the row, or they would be refused too.
    struct Case {
        const char* name;
        Operation run;
        QByteArray method;
        const char* path; // the request that fails, under /v1/friend-reminders/
        bool background;  // published in pollingErrorMessage rather than errorMessage
        const char* event;
        bool once; // a second start while one runs sends nothing
        Operation setUp = {};
    };
    // sendPairRequest is the one row with a setUp, because the store sends no pair request without
    // a previewed code. A new store operation that calls the backend belongs in this table.
    const std::vector<Case> cases{
        {"refreshAll", ignoring([](auto& s) { return s.refreshAll(); }), "GET", "profile", false,
         "friend_reminder_store_refresh_failed", true},
        {"refreshProfile", ignoring([](auto& s) { return s.refreshProfile(); }), "GET", "profile", false,
         nullptr, false},
        {"refreshPairingState", ignoring([](auto& s) { return s.refreshPairingState(); }), "GET", "contacts",
         true, "friend_reminder_pairing_state_refresh_failed", false},
        {"refreshReminderRecords", ignoring([](auto& s) { return s.refreshReminderRecords(10); }), "GET",
         "reminders?", true, "friend_reminder_records_refresh_failed", false},
        {"previewInvite", ignoring([](auto& s) { return s.previewInvite(QStringLiteral("BOB222")); }), "POST",
         "invite-code/preview", false, "friend_invite_preview_failed", false},
        {"sendPairRequest", ignoring([](auto& s) { return s.sendPairRequest(QStringLiteral("BOB222")); }),
         "POST", "requests", false, "friend_pair_request_failed", true,
         ignoring([](auto& s) { return s.previewInvite(QStringLiteral("BOB222")); })},
        {"acceptRequest", ignoring([&](auto& s) { return s.acceptRequest(contact); }), "POST",
         "requests/conn-x/accept", false, "friend_pair_request_action_failed", true},
        {"updateSettings", ignoring([](auto& s) { return s.updateSettings(FriendReminderSettings{}); }),
         "PATCH", "profile/settings", false, "friend_reminder_settings_update_failed", false},
        {"updateNickname", ignoring([](auto& s) { return s.updateNickname(QStringLiteral("Ann")); }), "PATCH",
         "profile", false, "friend_nickname_update_failed", true},
        {"resetInviteCode", ignoring([](auto& s) { return s.resetInviteCode(); }), "POST",
         "invite-code/reset", false, nullptr, true},
        {"updatePermissions",
         ignoring([&](auto& s) { return s.updatePermissions(contact, true, std::nullopt, std::nullopt); }),
         "PATCH", "contacts/conn-x/permissions", false, nullptr, false},
        {"deleteContact", ignoring([&](auto& s) { return s.deleteContact(contact); }), "POST",
         "contacts/conn-x/delete", false, nullptr, true},
        {"sendReminder", ignoring([&](auto& s) {
             return s.sendReminder({QStringLiteral("conn-x")}, QStringLiteral("m"), when);
         }),
         "POST", "reminders", false, "friend_reminders_create_failed", true},
        {"cancelReminder", ignoring([&](auto& s) { return s.cancelReminder(record); }), "POST",
         "reminders/rem-x/cancel", false, nullptr, true},
        {"pollDueDeliveries", ignoring([](auto& s) { return s.pollDueDeliveries(); }), "GET",
         "deliveries/due", true, "friend_reminder_due_poll_failed", false},
        {"recordDeliveryAction", ignoring([](auto& s) {
             return s.recordDeliveryAction(QStringLiteral("del-x"), FriendReminderDeliveryAction::Shown,
                                           QStringLiteral("e"), std::nullopt);
         }),
         "POST", "deliveries/del-x/shown", true, "friend_reminder_delivery_action_failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty in the first half of a pass, so refusals come at once, and set in the second half,
        // so they wait. The interceptor captures it by reference and therefore sees the change.
        std::shared_ptr<test::AnswerHold> hold;
        auto matches = [&c](const FakeBackend::Request& request) {
            return request.method == c.method && isPath(request, c.path);
        };
        backend.intercept([&](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
            if (!matches(request)) {
                return std::nullopt;
            }
            FakeBackend::Response refused = FakeBackend::Response::text(503, {});
            refused.hold = hold;
            return refused;
        });
        // Includes matching requests of earlier rows and of the first store, so the check below
        // subtracts a number taken just before its own starts.
        auto sent = [&] {
            const auto requests = backend.server().requests();
            return std::count_if(requests.cbegin(), requests.cend(), matches);
        };

        FriendReminderStore failing{fixture.client, PrivacyLogger()};
        if (c.setUp) {
            awaitTask(c.setUp(failing));
        }
        // Cleared after setUp and before the run, so a line found below belongs to this operation.
        // Otherwise an earlier row's failure could satisfy one check or break the other.
        log.clear();
        awaitTask(c.run(failing));
        const auto& published = c.background ? failing.pollingErrorMessage() : failing.errorMessage();
        const auto& untouched = c.background ? failing.errorMessage() : failing.pollingErrorMessage();
        // One failure must not show in two places: for pollDueDeliveries the background message is
        // set and errorMessage stays empty.
        EXPECT_EQ(published, QStringLiteral("backend_unavailable"));
        EXPECT_EQ(untouched, std::nullopt);
        if (c.event) {
            EXPECT_TRUE(log.contains(QStringLiteral("event=") + QLatin1String(c.event) + QLatin1Char(' ')));
        } else {
            EXPECT_FALSE(log.contains(QStringLiteral("_failed"))) << "this failure is not logged";
        }

        FriendReminderStore signingOut{fixture.client, PrivacyLogger()};
        if (c.setUp) {
            awaitTask(c.setUp(signingOut));
        }
        // The refusal comes only after the sign-out.
        hold = std::make_shared<test::AnswerHold>();
        const auto before = sent();
        auto late = c.run(signingOut);
        // Both starts come before anything is awaited, so the second meets the first still
        // running. Where once is false two requests may go out, and the answers to both have to be
        // dropped.
        auto second = c.run(signingOut);
        // The request must have reached the server before the sign-out, or the test would only
        // show that an unsent request brings no answer.
        ASSERT_TRUE(test::waitUntil([&] { return sent() > before; }));
        signingOut.clearForSignOut();
        hold->release();
        awaitTask(std::move(late));
        awaitTask(std::move(second));
        EXPECT_EQ(signingOut.errorMessage(), std::nullopt);
        EXPECT_EQ(signingOut.pollingErrorMessage(), std::nullopt);
        EXPECT_EQ(signingOut.profile(), std::nullopt);
        // Counted after both tasks have ended, so a second request sent late would be noticed as
        // well.
        if (c.once) {
            EXPECT_EQ(sent() - before, 1) << "the second start sent nothing";
        }
        // Leftover events run while hold and matches still exist, because the interceptor refers
        // to both and they end with this pass.
        test::drainEvents();
    }
}

// When one of the parallel reads of a refresh fails, the others are stopped at once: the
// failure shows without waiting for a read that would never end (the clock never reaches
// its time limit here).
TEST(FriendReminderStoreCancelTest, AFailedReadStopsTheOthersAndShowsAtOnce)
{
    test::MemoryLogSink log;
    test::FakeClock clock;
    const std::chrono::minutes never{600};
    test::FriendBackendFixture fixture(true, HTTPFriendReminderClient::Timeouts{never, never, never, never},
                                       clock);
    // Contacts fail, requests are answered as usual, and every other read gets no answer. With the
    // clock standing still such a read ends only by being stopped, so a store that waited for it
    // would keep awaitTask from finishing.
    fixture.backend.intercept(
        [](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
            if (isPath(request, "contacts")) {
                return FakeBackend::Response::json(
                    200, FakeFriendReminderBackend::failure("C1", QStringLiteral("Contacts are down."),
                                                            QString()));
            }
            if (!isPath(request, "requests")) {
                FakeBackend::Response withheld;
                withheld.withheld = true;
                return withheld;
            }
            return std::nullopt;
        });
    // The same failure is expected in errorMessage after a full refresh and in pollingErrorMessage
    // after a pairing refresh. The backend's sentence "Contacts are down." is shown unchanged in
    // both.
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "refresh all" : "refresh pairing state");
        FriendReminderStore store{fixture.client, PrivacyLogger()};
        if (all) {
            awaitTask(store.refreshAll());
            EXPECT_EQ(store.errorMessage(), QStringLiteral("Contacts are down."));
            EXPECT_FALSE(store.isLoading());
        } else {
            awaitTask(store.refreshPairingState());
            EXPECT_EQ(store.pollingErrorMessage(), QStringLiteral("Contacts are down."));
        }
        EXPECT_EQ(store.profile(), std::nullopt) << "the stopped profile read publishes nothing";
    }
}

TEST(FriendReminderStoreMessageTest, FailuresBecomeTexts)
{
    // Wraps the error with its concrete type kept, as if it had been thrown and caught, so that
    // the store can tell the types apart.
    auto of = [](auto error) {
        return FriendReminderStore::userFacingMessage(std::make_exception_ptr(error));
    };
    EXPECT_EQ(of(VellomarkError::invalidAIResponse(QStringLiteral("friend_invite_code_invalid"))),
              QStringLiteral("friend_invite_code_invalid"));
    // The client has sorted the backend's words: the store reads none of them.
    EXPECT_EQ(of(VellomarkError::invalidAIResponse(QStringLiteral("INTERNAL SERVER ERROR"))),
              QStringLiteral("INTERNAL SERVER ERROR"));
    // An empty text would leave the user with a blank message, so the general code takes its
    // place.
    EXPECT_EQ(of(VellomarkError::invalidAIResponse(QString())),
              QStringLiteral("friend_reminder_request_failed"));
    EXPECT_EQ(of(JsonDecodingError("x")), QStringLiteral("friend_reminder_request_failed"));
    EXPECT_EQ(of(BackendDateError()), QStringLiteral("friend_reminder_request_failed"));
    // A failed exchange travels as its code, never in the network layer's words.
    EXPECT_EQ(of(BackendTransportError(BackendTransportError::Reason::TimedOut, QNetworkReply::TimeoutError,
                                       QStringLiteral("The request timed out."))),
              QStringLiteral("backend_timed_out"));
    EXPECT_EQ(
        of(BackendTransportError(BackendTransportError::Reason::Failed, QNetworkReply::ConnectionRefusedError,
                                 QStringLiteral("Connection refused"))),
        QStringLiteral("backend_unreachable"));
    // The 401 and the 503 carry the same text, so the status alone decides between a refused
    // session and an unavailable backend. Without a status the general code is used.
    EXPECT_EQ(of(BackendExchangeError(401, HTTPFriendReminderClient::kUnavailableMessage)),
              QStringLiteral("backend_session_refused"));
    EXPECT_EQ(of(BackendExchangeError(503, HTTPFriendReminderClient::kUnavailableMessage)),
              QStringLiteral("backend_unavailable"));
    EXPECT_EQ(of(BackendExchangeError(std::nullopt, HTTPFriendReminderClient::kNoHTTPResponseMessage)),
              QStringLiteral("friend_reminder_request_failed"));
    // The name comes without its namespace and takes in none of the error's text.
    EXPECT_EQ(FriendReminderStore::errorTypeName(std::make_exception_ptr(BackendDateError())),
              QStringLiteral("BackendDateError"));
}

TEST_F(FriendReminderStoreTest, SettingsWithoutAProfileAreTheDefaults)
{
    // With no profile loaded, settings() falls back to the defaults, so a caller can copy and
    // change them without checking for a profile first.
    EXPECT_EQ(store.settings(), FriendReminderSettings::defaults());
    FriendReminderSettings changed = store.settings();
    changed.dailyReceiveLimit = 3;
    // The store has no profile to write the new limit into, so the 3 read below has to come back
    // from the backend.
    awaitTask(store.updateSettings(changed));
    ASSERT_TRUE(store.profile());
    EXPECT_EQ(store.settings().dailyReceiveLimit, 3) << "fetched after the update";
}

} // namespace
} // namespace vellomark
