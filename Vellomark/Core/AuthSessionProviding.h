#pragma once

#include <QString>

#include <optional>

namespace vellomark {

// The signed-in backend session, as far as requests need it.
struct AuthSession {
    // The complete value of the "Authorization" header: a scheme word, one space, the
    // credential.
    QString authorizationHeaderValue;

    bool operator==(const AuthSession&) const = default;
};

// The source of the backend credential; asked once per request.
class AuthSessionProviding {
public:
    virtual ~AuthSessionProviding() = default;
    // The current session, or nothing when there is none.
    virtual std::optional<AuthSession> currentSession() const = 0;
};

} // namespace vellomark
