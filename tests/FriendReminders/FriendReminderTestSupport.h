#pragma once

#include "Core/AuthSessionProviding.h"
#include "FriendReminders/Service/HTTPFriendReminderClient.h"
#include "support/AwaitTask.h"
#include "support/FakeFriendReminderBackend.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <memory>

namespace vellomark::test {

// Runs what is queued on the event loop (and deferred deletions) a few rounds over.
inline void drainEvents()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A session seam whose session the test sets.
class FixedSession final : public AuthSessionProviding {
public:
    std::optional<AuthSession> session;
    std::optional<AuthSession> currentSession() const override { return session; }
};

// The real client against the fake backend, signed in as Alice.
struct FriendBackendFixture {
    explicit FriendBackendFixture(
        bool paired = true,
        HTTPFriendReminderClient::Timeouts timeouts = HTTPFriendReminderClient::Timeouts{},
        Clock& clock = SystemClock::shared())
        : backend(paired)
    {
        session->session = AuthSession{FakeFriendReminderBackend::kAliceAuthorization};
        client = std::make_shared<HTTPFriendReminderClient>(
            network.get(), session, HTTPFriendReminderClient::Endpoints::on(backend.baseURL()), timeouts,
            clock);
    }
    // Requests still open end with the network manager; their callers finish before the test
    // does.
    ~FriendBackendFixture()
    {
        network.reset();
        drainEvents();
    }

    FakeFriendReminderBackend backend;
    std::unique_ptr<QNetworkAccessManager> network = std::make_unique<QNetworkAccessManager>();
    std::shared_ptr<FixedSession> session = std::make_shared<FixedSession>();
    std::shared_ptr<HTTPFriendReminderClient> client;

    FakeBackend::Request lastRequest() { return backend.server().requests().last(); }
};

} // namespace vellomark::test
