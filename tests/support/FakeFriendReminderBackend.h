#pragma once

#include "support/FakeBackend.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace vellomark::test {

// The friend-reminder backend in memory, on a FakeBackend (127.0.0.1): two users, Alice
// and Bob, known by their "Authorization" values, who can pair by invite code and send
// each other reminders. It serves the eighteen operations under "/v1/friend-reminders/"
// (any path prefix before it is ignored) with the backend's envelope, snake-case bodies
// and query parameters; a request without a known user gets status 401.
//
// Tests can put answers of their own in front (`intercept`), and read every request the
// server received (`server().requests()`).
class FakeFriendReminderBackend {
public:
    static inline const QString kAliceAuthorization = QStringLiteral("Bearer alice-token");
    static inline const QString kBobAuthorization = QStringLiteral("Bearer bob-token");
    static inline const QString kAliceInviteCode = QStringLiteral("ALICE1");
    static inline const QString kBobInviteCode = QStringLiteral("BOB222");

    struct User {
        QString id;
        QString authorization;
        QString nickname;
        QString inviteCode;
        QJsonObject settings;
    };
    struct Connection {
        QString id;
        QString requester;
        QString addressee;
        QString status; // PENDING, ACTIVE, REJECTED, CANCELLED, DELETED
        QDateTime requestedAt;
        std::optional<QDateTime> respondedAt;
        bool muted = false;
    };
    struct Reminder {
        QString id;
        QString deliveryID;
        QString connectionID;
        QString sender;
        QString receiver;
        QString message;
        QDateTime scheduledAt;
        QString timezone;
        QString status = QStringLiteral("SCHEDULED");
        QString deliveryState = QStringLiteral("SCHEDULED");
        QDateTime createdAt;
    };

    // Ways the backend can misbehave, for the hostile tests and the program's --hostile.
    enum class Hostility {
        None,
        // Each answer's header comes at once, then its body a byte at a time, without end.
        Slow,
        // Each answer's header never ends.
        HugeHeader,
        // Each answer's body never ends.
        HugeBody,
        // Each answer's body comes in chunks that never end.
        EndlessChunked,
        // The due-deliveries call answers every due reminder, whatever limit it was asked for.
        Flood,
    };

    // An answer of the test's own, or nothing to let the backend answer.
    using Intercept = std::function<std::optional<FakeBackend::Response>(const FakeBackend::Request&)>;
    using Now = std::function<QDateTime()>;

    // `paired`: Alice and Bob start as contacts.
    explicit FakeFriendReminderBackend(bool paired = false, quint16 port = 0);

    FakeBackend& server() { return server_; }
    QUrl baseURL() const { return server_.url(); }
    void intercept(Intercept intercept) { intercept_ = std::move(intercept); }
    // The backend's "now" (by default the wall clock).
    void setNow(Now now) { now_ = std::move(now); }
    // `dripIntervalMs`: the pause between two bytes of a slow answer.
    void setHostility(Hostility hostility, int dripIntervalMs = 10'000)
    {
        hostility_ = hostility;
        dripIntervalMs_ = dripIntervalMs;
    }

    // A reminder from `sender` to `receiver` (user ids "alice", "bob") over their
    // connection, due at `scheduledAt`. Needs the two to be contacts.
    Reminder& addReminder(const QString& sender, const QString& receiver, const QString& message,
                          const QDateTime& scheduledAt);
    // `count` of them, numbered in their messages ("Flood 1", ...).
    void addReminders(const QString& sender, const QString& receiver, int count,
                      const QDateTime& scheduledAt);

    QMap<QString, User>& users() { return users_; }
    QList<Connection>& connections() { return connections_; }
    QList<Reminder>& reminders() { return reminders_; }

    // `response` made to misbehave as `hostility` says (Flood changes no answer).
    static void applyHostility(FakeBackend::Response& response, Hostility hostility, int dripIntervalMs);

    // The envelope of a success, and of a failure with a code and messages.
    static QJsonObject success(const QJsonValue& data);
    static QJsonObject failure(const QString& code, const QString& userMessage, const QString& debugMessage);

private:
    FakeBackend::Response answer(const FakeBackend::Request& request);
    FakeBackend::Response serve(const FakeBackend::Request& request);
    FakeBackend::Response route(const User& user, const QByteArray& method, const QStringList& path,
                                const QMap<QString, QString>& query, const QJsonObject& body);
    QJsonObject profileJson(const User& user) const;
    QJsonObject connectionJson(const Connection& connection, const QString& viewer) const;
    QJsonObject reminderJson(const Reminder& reminder, const QString& viewer) const;
    Connection* connection(const QString& id);
    QString nextID(const char* prefix);

    FakeBackend server_;
    Intercept intercept_;
    Now now_;
    Hostility hostility_ = Hostility::None;
    int dripIntervalMs_ = 10'000;
    QMap<QString, User> users_;
    QList<Connection> connections_;
    QList<Reminder> reminders_;
    QMap<QString, QList<QJsonObject>> idempotentAnswers_;
    int sequence_ = 0;
};

} // namespace vellomark::test
