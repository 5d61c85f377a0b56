#pragma once

#include "Core/AuthSessionProviding.h"
#include "FriendReminders/Service/HTTPFriendReminderClient.h"
#include "support/AwaitTask.h"
#include "support/FakeFriendReminderBackend.h"

#include <QNetworkAccessManager>

#include <memory>

namespace vellomark::test {

// A session seam whose session the test sets.
class FixedSession final : public AuthSessionProviding {
public:
    std::optional<AuthSession> session;
    std::optional<AuthSession> currentSession() const override { return session; }
};

// The real client against the fake backend, signed in as Alice.
struct FriendBackendFixture {
    explicit FriendBackendFixture(bool paired = true,
                                  HTTPFriendReminderClient::Timeouts timeouts = HTTPFriendReminderClient::Timeouts{})
        : backend(paired)
    {
        session->session = AuthSession{FakeFriendReminderBackend::kAliceAuthorization};
        client = std::make_shared<HTTPFriendReminderClient>(
            &network, session, HTTPFriendReminderClient::Endpoints::on(backend.baseURL()), timeouts);
    }

    FakeFriendReminderBackend backend;
    QNetworkAccessManager network;
    std::shared_ptr<FixedSession> session = std::make_shared<FixedSession>();
    std::shared_ptr<HTTPFriendReminderClient> client;

    FakeBackend::Request lastRequest() { return backend.server().requests().last(); }
};

} // namespace vellomark::test
