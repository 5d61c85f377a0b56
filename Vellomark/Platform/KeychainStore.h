#pragma once

#include "Platform/KeychainStoring.h"

namespace vellomark {

// The keychain on Linux: items of the Secret Service (through libsecret), each with the
// attributes service = `service` and account = the caller's account and the label
// "<service> <account>", kept in the default collection. An item with the two attributes is
// the account's whichever program wrote it (`secret-tool store` too). A save makes its item
// first, so that an account never loses its old value when storing a new one fails, and
// then removes every other item of the account. A load that finds several (left by an
// older version, or written by another program since) reads the one changed last, in a
// fixed order whatever order the service lists them in.
//
// Failures throw KeychainError with the message of the operation; when no
// Secret Service answers (no session bus, no keyring daemon, no usable collection) the
// error is a KeychainUnavailableError. Calls block until the service answers: keep them
// off the GUI thread where a prompt or a slow bus could stall it.
//
// With Prompts::Never the store never makes the Secret Service ask the user anything: it
// works only in the default collection, and only when that collection exists and is
// unlocked already. A missing or locked default collection is a KeychainUnavailableError
// (no keyring is created, none is unlocked), so a caller with a fallback uses it instead.
class KeychainStore final : public KeychainStoring {
public:
    enum class Prompts { Allowed, Never };

    explicit KeychainStore(QString service, Prompts prompts = Prompts::Allowed);

    void save(const QString& value, const QString& account) override;
    std::optional<QString> load(const QString& account) override;
    void remove(const QString& account) override;

    const QString& service() const { return service_; }

private:
    QString service_;
    Prompts prompts_;
};

} // namespace vellomark
