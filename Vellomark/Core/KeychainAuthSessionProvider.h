#pragma once

#include "Core/AuthSessionProviding.h"
#include "Platform/KeychainStoring.h"

#include <QString>

#include <memory>
#include <mutex>

namespace vellomark {

// The backend session kept in the keychain: one item, account kAccount under the
// application's service, whose text is the whole "Authorization" header value
// ("Bearer <token>"), trimmed. No item, a blank one, one with a control character
// inside (it could split the header), or a keychain that cannot be read means no
// session. The value is read by reload() (which blocks on the keychain: call it off the
// GUI thread) and answered from memory afterwards; it is never logged or written
// anywhere else. Thread-safe.
class KeychainAuthSessionProvider final : public AuthSessionProviding {
public:
    static inline const QString kAccount = QStringLiteral("backend_authorization.v1");

    explicit KeychainAuthSessionProvider(std::shared_ptr<KeychainStoring> keychain);

    std::optional<AuthSession> currentSession() const override;

    // Reads the item again. Returns true when the session differs from the one held before.
    bool reload();

private:
    std::shared_ptr<KeychainStoring> keychain_;
    mutable std::mutex mutex_;
    std::optional<AuthSession> session_;
};

} // namespace vellomark
