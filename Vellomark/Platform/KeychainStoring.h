#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace vellomark {

// Small sensitive text values kept per account name under one service name. Every
// failure is a KeychainError with one of the messages below.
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

// A failed keychain operation; `message()` is the operation's message above, which the
// application shows as a storage failure.
class KeychainError : public std::runtime_error {
public:
    explicit KeychainError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The failure of a keychain that did not answer at all (no session bus, no Secret
// Service on it), as opposed to one that answered with an error. Callers that can do
// without the keychain catch this type; everyone else sees a plain KeychainError.
class KeychainUnavailableError : public KeychainError {
public:
    using KeychainError::KeychainError;
};

} // namespace vellomark
