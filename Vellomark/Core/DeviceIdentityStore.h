#pragma once

#include "Platform/KeychainStoring.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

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
// `fallback` (a private file), the identifier is kept in both: the file's copy is read first
// and handed out whatever the keychain does; an identifier only in the keychain (from before
// the file existed) is copied into the file; and the keychain is given the handed-out one
// whenever it can be read. So an identifier made while the keyring was locked or absent stays
// once the keyring opens again. Only when neither holds one is a new one made.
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
    QString firstIdentifier(std::optional<QString>& inKeychain, bool keychainRead);

    std::mutex mutex_;
    std::shared_ptr<KeychainStoring> keychainStore_;
    std::shared_ptr<KeychainStoring> fallback_;
    QString handedOut_; // with a fallback: the identifier of this run, once known
};

} // namespace vellomark
