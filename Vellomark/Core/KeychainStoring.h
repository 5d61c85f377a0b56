#pragma once

#include "Core/VellomarkError.h"

#include <QString>

#include <optional>

namespace vellomark {

// Small sensitive text values kept per account name under one service name. Every
// failure is a VellomarkError::storageFailure with one of the messages below.
class KeychainStoring {
public:
    static inline const QString kSaveFailure = QStringLiteral("Failed to save sensitive value to Keychain.");
    static inline const QString kLoadFailure =
        QStringLiteral("Failed to load sensitive value from Keychain.");
    static inline const QString kDeleteFailure =
        QStringLiteral("Failed to delete sensitive value from Keychain.");

    virtual ~KeychainStoring() = default;

    // Stores `value` under `account`, replacing an earlier value.
    virtual void save(const QString& value, const QString& account) = 0;
    // The stored value, or nothing when the account has no item (or its bytes are not
    // UTF-8).
    virtual std::optional<QString> load(const QString& account) = 0;
    // Removes the account's item; removing a missing item is not an error.
    virtual void remove(const QString& account) = 0;
};

// The storage failure of a keychain that did not answer at all (no session bus, no
// Secret Service on it), as opposed to one that answered with an error. Callers that can
// do without the keychain catch this type; everyone else sees a plain storage failure.
class KeychainUnavailableError : public VellomarkError {
public:
    explicit KeychainUnavailableError(QString message)
        : VellomarkError(Kind::StorageFailure, std::move(message))
    {
    }
};

} // namespace vellomark
