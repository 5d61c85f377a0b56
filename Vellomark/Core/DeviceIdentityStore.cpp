#include "Core/DeviceIdentityStore.h"

#include "Core/JsonCoding.h"
#include "Core/VellomarkError.h"

#include <QUuid>

#include <exception>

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
    std::exception_ptr keychainFailure;
    bool keychainUnavailable = false;
    try {
        inKeychain = keychainStore_->load(kAccount);
    } catch (const KeychainUnavailableError&) {
        keychainFailure = std::current_exception();
        keychainUnavailable = true;
    } catch (const KeychainError&) {
        keychainFailure = std::current_exception(); // locked, or refused
    }
    if (isUuid(inKeychain)) {
        mirror(*inKeychain);
        return *inKeychain;
    }

    std::optional<QString> inFallback;
    try {
        inFallback = fallback_->load(kAccount);
    } catch (const KeychainError&) {
        inFallback.reset();
    }
    if (isUuid(inFallback)) {
        mirrored_ = *inFallback;
        if (!keychainFailure) {
            try {
                keychainStore_->save(*inFallback, kAccount);
            } catch (const KeychainError&) {
                // The fallback keeps it meanwhile.
            }
        }
        return *inFallback;
    }

    // Neither holds one. A locked keychain may: making another would change it.
    if (keychainFailure && !keychainUnavailable) {
        std::rethrow_exception(keychainFailure);
    }
    const QString identifier = uuidText(QUuid::createUuid());
    bool stored = false;
    if (!keychainFailure) {
        try {
            keychainStore_->save(identifier, kAccount);
            stored = true;
        } catch (const KeychainError&) {
            stored = false;
        }
    }
    try {
        fallback_->save(identifier, kAccount);
        mirrored_ = identifier;
        stored = true;
    } catch (const KeychainError&) {
        if (!stored) {
            throw;
        }
    }
    return identifier;
}

// Keeps the fallback's copy equal to the keychain's identifier.
void DeviceIdentityStore::mirror(const QString& identifier)
{
    if (mirrored_ == identifier) {
        return;
    }
    try {
        if (fallback_->load(kAccount) != identifier) {
            fallback_->save(identifier, kAccount);
        }
        mirrored_ = identifier;
    } catch (const KeychainError&) {
        // Tried again at the next call.
    }
}

} // namespace vellomark
