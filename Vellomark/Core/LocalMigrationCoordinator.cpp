/*
 * Compares the schema version in user defaults with the one this build writes, then throws,
 * returns unchanged or stamps the current version.
 */
#include "Core/LocalMigrationCoordinator.h"

#include "Core/VellomarkError.h"

namespace vellomark {

LocalMigrationCoordinator::LocalMigrationCoordinator(std::shared_ptr<UserDefaults> defaults,
                                                     QString schemaVersionKey)
    : defaults_(std::move(defaults)), schemaVersionKey_(std::move(schemaVersionKey))
{
}

LocalMigrationResult LocalMigrationCoordinator::ensureMigrated() const
{
    // The raw value is kept beside the integer reading because a number such as 1.5 has no whole
    // form but must still be refused.
    const QJsonValue stored = defaults_->value(schemaVersionKey_);
    const auto version = defaults_->integerValue(schemaVersionKey_);
    // A fractional number above the supported version is as newer as a whole one.
    if ((version && *version > kCurrentVersion) ||
        (!version && stored.isDouble() && stored.toDouble() > kCurrentVersion)) {
        throw VellomarkError::storageFailure(QStringLiteral("Local schema is newer than this app build."));
    }
    // An empty optional equals no number, so a missing version goes on to the stamp and returns
    // {0, 1, {1}}.
    if (version == kCurrentVersion) {
        return {kCurrentVersion, kCurrentVersion, {}};
    }
    defaults_->setInteger(schemaVersionKey_, kCurrentVersion);
    return {version.value_or(0), kCurrentVersion, {kCurrentVersion}};
}

} // namespace vellomark
