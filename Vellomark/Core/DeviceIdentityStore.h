#pragma once

#include "Platform/KeychainStoring.h"

#include <QString>

#include <memory>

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
// The identifier is no secret: when the keychain does not answer at all (a session
// without a keyring), it is kept in `fallback` instead, when one is given. An identifier
// kept there is taken over into the keychain once the keychain answers, so it stays the
// same.
class DeviceIdentityStore final : public DeviceIdentityProviding {
public:
    static inline const QString kAccount = QStringLiteral("anonymous_device_id.v1");

    explicit DeviceIdentityStore(std::shared_ptr<KeychainStoring> keychainStore,
                                 std::shared_ptr<KeychainStoring> fallback = nullptr);

    QString anonymousDeviceID() override;

private:
    QString identifierIn(KeychainStoring& store, KeychainStoring* adoptFrom);

    std::shared_ptr<KeychainStoring> keychainStore_;
    std::shared_ptr<KeychainStoring> fallback_;
};

} // namespace vellomark
