#include "Core/AIWebResult.h"
#include "Core/BackendRequest.h"
#include "Core/VellomarkError.h"
#include "FriendReminders/FriendReminderTestSupport.h"
#include "FriendReminders/Service/FriendReminderStore.h"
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

bool isPath(const FakeBackend::Request& request, const char* path)
{
    return request.target.startsWith(QByteArray("/v1/friend-reminders/") + path);
}

class FriendReminderStoreTest : public ::testing::Test {
protected:
    test::MemoryLogSink log;
    test::FriendBackendFixture fixture;
    FakeFriendReminderBackend& backend = fixture.backend;
    FriendReminderStore store{fixture.client, PrivacyLogger()};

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
    backend.intercept([](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
        if (isPath(request, "profile")) {
            FakeBackend::Response late = FakeBackend::Response::json(
                200,
                FakeFriendReminderBackend::success(QJsonObject{{QStringLiteral("invite_code"), "ALICE1"}}));
            late.delayMs = 300;
            return late;
        }
        return std::nullopt;
    });
    QStringList order;
    QObject::connect(&store, &FriendReminderStore::profileChanged, [&] { order << "profile"; });
    QObject::connect(&store, &FriendReminderStore::requestsChanged, [&] { order << "requests"; });
    QObject::connect(&store, &FriendReminderStore::contactsChanged, [&] { order << "contacts"; });
    QObject::connect(&store, &FriendReminderStore::recordsChanged, [&] { order << "records"; });

    auto first = store.refreshAll();
    EXPECT_TRUE(store.isLoading());
    awaitTask(store.refreshAll()); // returns at once while the first runs
    EXPECT_TRUE(store.isLoading());
    awaitTask(std::move(first));
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(order, (QStringList{"profile", "requests", "contacts", "records"}));
    EXPECT_EQ(store.contacts().size(), 1);
    EXPECT_EQ(store.records().size(), 1);
    EXPECT_EQ(requestsTo("profile"), 1) << "the second refresh sent nothing";
    EXPECT_TRUE(log.contains(
        QStringLiteral("event=friend_reminder_store_refreshed metadata_keys=contacts,records,requests")));
}

TEST_F(FriendReminderStoreTest, AFailedRefreshKeepsWhatCameBeforeAndOlderLists)
{
    awaitTask(store.refreshAll());
    ASSERT_EQ(store.contacts().size(), 1);
    backend.users()[QStringLiteral("alice")].nickname = QStringLiteral("New");
    backend.intercept([](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
        if (isPath(request, "requests")) {
            return FakeBackend::Response::json(
                200, FakeFriendReminderBackend::failure("C1", QString(),
                                                        QStringLiteral("Internal Server Error!")));
        }
        return std::nullopt;
    });
    backend.connections().clear();
    awaitTask(store.refreshAll());
    EXPECT_EQ(store.profile()->nickname, QStringLiteral("New"));
    EXPECT_EQ(store.contacts().size(), 1) << "the old contacts stay";
    EXPECT_EQ(store.errorMessage(), QStringLiteral("friend_reminder_service_not_ready"));
    EXPECT_FALSE(store.isLoading());
    EXPECT_TRUE(
        log.contains(QStringLiteral("event=friend_reminder_store_refresh_failed metadata_keys=error_type")));
}

TEST_F(FriendReminderStoreTest, AnswersOfTheSessionBeforeSignOutAreNeverPublished)
{
    backend.intercept([](const FakeBackend::Request& request) -> std::optional<FakeBackend::Response> {
        if (isPath(request, "contacts")) {
            FakeBackend::Response late = FakeBackend::Response::json(
                200,
                FakeFriendReminderBackend::success(QJsonObject{{QStringLiteral("contacts"), QJsonArray()}}));
            late.delayMs = 200;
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
    published = 0;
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
    EXPECT_FALSE(awaitTask(store.sendReminder({}, QStringLiteral(" "), when)));
    EXPECT_EQ(store.errorMessage(), FriendReminderStore::kChooseContact);
    EXPECT_FALSE(
        awaitTask(store.sendReminder({QStringLiteral("conn-alice-bob")}, QStringLiteral(" \n "), when)));
    EXPECT_EQ(store.errorMessage(), FriendReminderStore::kMessageRequired);
    EXPECT_EQ(backend.server().requests().size(), 0);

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
            keys.insert(request.json().value(QLatin1String("idempotency_key")).toString());
            EXPECT_EQ(request.json().value(QLatin1String("message")).toString(), QStringLiteral("Tea"));
        }
    }
    EXPECT_EQ(creations, 2);
    EXPECT_EQ(keys.size(), 2);
    EXPECT_EQ(store.records().size(), 2);
}

TEST_F(FriendReminderStoreTest, DuePollsAndDeliveryActionsKeepTheListsCurrent)
{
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
    EXPECT_EQ(store.pollingErrorMessage(), HTTPFriendReminderClient::kUnavailableMessage);
    EXPECT_EQ(store.errorMessage(), std::nullopt);
    EXPECT_TRUE(awaitTask(store.pollDueDeliveries()).isEmpty());
    EXPECT_EQ(store.dueDeliveries().size(), 1) << "a failed poll keeps the list";
    EXPECT_TRUE(
        log.contains(QStringLiteral("event=friend_reminder_due_poll_failed metadata_keys=error_type")));
}

TEST_F(FriendReminderStoreTest, PairingNormalisesCodesAndNeedsAPreview)
{
    awaitTask(store.refreshProfile());
    awaitTask(store.previewInvite(QStringLiteral("  alice1 \n")));
    EXPECT_EQ(store.errorMessage(), FriendReminderStore::kCannotAddSelf);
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
    EXPECT_EQ(store.contacts().size(), 1) << "refreshed";

    awaitTask(store.previewInvite(QStringLiteral("nobody")));
    EXPECT_EQ(store.errorMessage(), QStringLiteral("friend_invite_code_invalid"));
    EXPECT_EQ(store.previewedInvite(), std::nullopt);
}

TEST_F(FriendReminderStoreTest, RequestAnswersMoveRequestsToContactsOnce)
{
    backend.connections().clear();
    backend.connections().append({QStringLiteral("req-1"), QStringLiteral("bob"), QStringLiteral("alice"),
                                  QStringLiteral("PENDING"), QDateTime::currentDateTimeUtc(), std::nullopt});
    awaitTask(store.refreshAll());
    ASSERT_EQ(store.incomingRequests().size(), 1);
    auto accept = store.acceptRequest(store.requests().first());
    awaitTask(store.acceptRequest(store.requests().first())); // the second click sends nothing
    awaitTask(std::move(accept));
    EXPECT_TRUE(store.requests().isEmpty());
    ASSERT_EQ(store.contacts().size(), 1);
    EXPECT_EQ(store.contacts().first().status, QStringLiteral("ACTIVE"));
    EXPECT_EQ(requestsTo("requests/req-1/accept"), 1);
    EXPECT_EQ(store.profile()->contactCount, 1) << "the profile is refreshed";
}

TEST_F(FriendReminderStoreTest, NicknamesAreCheckedBeforeSaving)
{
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
    store.markNicknameEdited();
    EXPECT_EQ(store.nicknameSaveState(), FriendNicknameSaveState::Idle);
}

TEST(FriendReminderStoreMessageTest, FailuresBecomeTexts)
{
    auto of = [](auto error) {
        return FriendReminderStore::userFacingMessage(std::make_exception_ptr(error));
    };
    EXPECT_EQ(of(VellomarkError::invalidAIResponse(QStringLiteral("friend_invite_code_invalid"))),
              QStringLiteral("friend_invite_code_invalid"));
    EXPECT_EQ(of(VellomarkError::invalidAIResponse(QStringLiteral("INTERNAL SERVER ERROR"))),
              QStringLiteral("friend_reminder_service_not_ready"));
    EXPECT_EQ(of(VellomarkError::invalidAIResponse(QString())),
              QStringLiteral("friend_reminder_request_failed"));
    EXPECT_EQ(of(JsonDecodingError("x")), QStringLiteral("friend_reminder_request_failed"));
    EXPECT_EQ(of(BackendDateError()), QStringLiteral("friend_reminder_request_failed"));
    EXPECT_EQ(of(BackendTransportError(BackendTransportError::Reason::TimedOut, QNetworkReply::TimeoutError,
                                       QStringLiteral("The request timed out."))),
              QStringLiteral("The request timed out."));
    EXPECT_EQ(FriendReminderStore::errorTypeName(std::make_exception_ptr(BackendDateError())),
              QStringLiteral("BackendDateError"));
}

TEST_F(FriendReminderStoreTest, SettingsWithoutAProfileAreTheDefaults)
{
    EXPECT_EQ(store.settings(), FriendReminderSettings::defaults());
    FriendReminderSettings changed = store.settings();
    changed.dailyReceiveLimit = 3;
    awaitTask(store.updateSettings(changed));
    ASSERT_TRUE(store.profile());
    EXPECT_EQ(store.settings().dailyReceiveLimit, 3) << "fetched after the update";
}

} // namespace
} // namespace vellomark
