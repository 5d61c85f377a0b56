#pragma once

#include "Platform/KeychainStoring.h"

#include <QString>

#include <memory>
#include <mutex>

namespace vellomark {

// The source of the anonymous device identifier sent with extraction requests.
class DeviceIdentityProviding {
public:
    virtual ~DeviceIdentityProviding() = default;
    // Throws VellomarkError::storageFailure when the identifier can be neither read nor made.
    virtual QString anonymousDeviceID() = 0;
};

// Keeps one random UUID, made on first use, in the keychain under the account
// "anonymous_device_id.v1". A stored value is returned exactly as stored when it reads as
// a UUID (in either letter case); anything else is replaced by a new upper-case UUID.
//
// The identifier is no secret, and must not change with the keyring's mood. With a
// `fallback` (a private file), the keychain's identifier is mirrored into it, and the
// fallback's identifier is used whenever the keychain is locked, absent or refuses; an
// identifier found only in the fallback is taken over into the keychain once it answers.
// A new identifier is made only when neither holds one, and not while a keychain that
// may hold one is locked (that failure reaches the caller).
//
// Thread-safe: calls are serialised, so two first calls make one identifier.
class DeviceIdentityStore final : public DeviceIdentityProviding {
public:
    static inline const QString kAccount = QStringLiteral("anonymous_device_id.v1");

    explicit DeviceIdentityStore(std::shared_ptr<KeychainStoring> keychainStore,
                                 std::shared_ptr<KeychainStoring> fallback = nullptr);

    QString anonymousDeviceID() override;

private:
    QString identifierInKeychain();
    QString identifierWithFallback();
    void mirror(const QString& identifier);

    std::mutex mutex_;
    std::shared_ptr<KeychainStoring> keychainStore_;
    std::shared_ptr<KeychainStoring> fallback_;
    QString mirrored_; // the identifier known to be in the fallback
};

} // namespace vellomark
