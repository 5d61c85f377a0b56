#pragma once

#include "Platform/UserDefaults.h"

#include <QList>
#include <QString>

#include <memory>

namespace vellomark {

struct LocalMigrationResult {
    // The version stored before the run (0 when none was).
    qint64 foundVersion = 0;
    // The version this build writes.
    qint64 currentVersion = 0;
    // The versions stamped by this run: [1] for a fresh installation, empty otherwise.
    QList<qint64> appliedVersions;

    bool operator==(const LocalMigrationResult&) const = default;
};

// Records which layout of the local storage this build writes and refuses to go on
// quietly with data from a newer build. There is one layout, version 1, so the gate
// only stamps a fresh installation.
class LocalMigrationCoordinator {
public:
    static constexpr qint64 kCurrentVersion = 1;
    static inline const QString kDefaultSchemaVersionKey = QStringLiteral("storage.schemaVersion");

    explicit LocalMigrationCoordinator(std::shared_ptr<UserDefaults> defaults,
                                       QString schemaVersionKey = kDefaultSchemaVersionKey);

    // Reads the stored version: above 1 throws VellomarkError::storageFailure ("Local
    // schema is newer than this app build.") and writes nothing; 1 returns without
    // writing; anything below (missing, 0, negative, or not a whole number) is stamped 1.
    LocalMigrationResult ensureMigrated() const;

private:
    std::shared_ptr<UserDefaults> defaults_;
    QString schemaVersionKey_;
};

} // namespace vellomark
