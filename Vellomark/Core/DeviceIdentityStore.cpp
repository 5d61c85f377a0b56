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
    try {
        try {
            return identifierIn(*keychainStore_, fallback_.get());
        } catch (const KeychainUnavailableError&) {
            if (!fallback_) {
                throw;
            }
        }
        return identifierIn(*fallback_, nullptr);
    } catch (const KeychainError& error) {
        throw VellomarkError::storageFailure(error.message());
    }
}

QString DeviceIdentityStore::identifierIn(KeychainStoring& store, KeychainStoring* adoptFrom)
{
    const std::optional<QString> stored = store.load(kAccount);
    if (isUuid(stored)) {
        return *stored;
    }
    std::optional<QString> identifier;
    if (adoptFrom) {
        try {
            identifier = adoptFrom->load(kAccount);
        } catch (const KeychainError&) {
            identifier.reset(); // nothing to take over
        }
    }
    if (!isUuid(identifier)) {
        identifier = uuidText(QUuid::createUuid());
    }
    store.save(*identifier, kAccount);
    return *identifier;
}

} // namespace vellomark
