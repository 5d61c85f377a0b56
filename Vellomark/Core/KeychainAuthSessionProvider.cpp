#include "Core/KeychainAuthSessionProvider.h"

#include "Core/TextMetrics.h"

#include <algorithm>

namespace vellomark {

KeychainAuthSessionProvider::KeychainAuthSessionProvider(std::shared_ptr<KeychainStoring> keychain)
    : keychain_(std::move(keychain))
{
}

std::optional<AuthSession> KeychainAuthSessionProvider::currentSession() const
{
    std::lock_guard lock(mutex_);
    return session_;
}

bool KeychainAuthSessionProvider::reload()
{
    std::optional<AuthSession> session;
    try {
        const std::optional<QString> stored = keychain_ ? keychain_->load(kAccount) : std::nullopt;
        if (stored) {
            const auto value = trimmedNonEmpty(*stored);
            // A value with a line break or another control character inside could split
            // the header: it is no session.
            const bool headerSafe = value && std::none_of(value->cbegin(), value->cend(), [](QChar c) {
                                        return c.unicode() < 0x20 || c.unicode() == 0x7f;
                                    });
            if (headerSafe) {
                session = AuthSession{*value};
            }
        }
    } catch (const KeychainError&) {
        // A locked or missing keyring: no session.
    }
    std::lock_guard lock(mutex_);
    const bool changed = session != session_;
    session_ = std::move(session);
    return changed;
}

} // namespace vellomark
