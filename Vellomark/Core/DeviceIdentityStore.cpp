#include "Core/DeviceIdentityStore.h"

#include "Core/JsonCoding.h"
#include "Core/VellomarkError.h"

#include <QUuid>

namespace vellomark {

namespace {

bool isUuid(const std::optional<QString>& text)
{
    return text && uuidFromText(*text).has_value();
}

} // namespace

DeviceIdentityStore::DeviceIdentityStore(std::shared_ptr<KeychainStoring> keychainStore,
                                         std::shared_ptr<KeychainStoring> fallback)
    : keychainStore_(std::move(keychainStore)), fallback_(std::move(fallback))
{
}

QString DeviceIdentityStore::anonymousDeviceID()
{
    std::lock_guard lock(mutex_);
    try {
        return fallback_ ? identifierWithFallback() : identifierInKeychain();
    } catch (const KeychainError& error) {
        throw VellomarkError::storageFailure(error.message());
    }
}

QString DeviceIdentityStore::identifierInKeychain()
{
    const std::optional<QString> stored = keychainStore_->load(kAccount);
    if (isUuid(stored)) {
        return *stored;
    }
    const QString identifier = uuidText(QUuid::createUuid());
    keychainStore_->save(identifier, kAccount);
    return identifier;
}

QString DeviceIdentityStore::identifierWithFallback()
{
    std::optional<QString> inKeychain;
    bool keychainRead = false;
    try {
        inKeychain = keychainStore_->load(kAccount);
        keychainRead = true;
    } catch (const KeychainError&) {
        // Locked, absent or refusing: the file keeps the identifier meanwhile.
    }

    if (handedOut_.isEmpty()) {
        handedOut_ = firstIdentifier(inKeychain, keychainRead);
    }
    if (keychainRead && inKeychain != handedOut_) {
        try {
            keychainStore_->save(handedOut_, kAccount);
        } catch (const KeychainError&) {
            // Tried again at the next call; the file holds it.
        }
    }
    return handedOut_;
}

// The identifier this run hands out. The file's copy comes first: it is the one handed out
// last, also while the keychain could not be read. Otherwise the keychain's, copied into
// the file; otherwise a new one, which must reach at least one of the two.
QString DeviceIdentityStore::firstIdentifier(std::optional<QString>& inKeychain, bool keychainRead)
{
    std::optional<QString> inFallback;
    try {
        inFallback = fallback_->load(kAccount);
    } catch (const KeychainError&) {
        inFallback.reset();
    }
    if (isUuid(inFallback)) {
        return *inFallback;
    }

    const bool fromKeychain = isUuid(inKeychain);
    QString identifier = fromKeychain ? *inKeychain : uuidText(QUuid::createUuid());
    try {
        fallback_->save(identifier, kAccount);
    } catch (const KeychainError&) {
        if (fromKeychain) {
            return identifier;
        }
        if (!keychainRead) {
            throw;
        }
        keychainStore_->save(identifier, kAccount); // its failure reaches the caller
        inKeychain = identifier;
    }
    return identifier;
}

} // namespace vellomark
