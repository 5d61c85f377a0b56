#include "Core/LocalMigrationCoordinator.h"
#include "Core/VellomarkError.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vellomark;

namespace {

class LocalMigrationCoordinatorTest : public test::IsolatedHomeTest {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(UserDefaults::standardFilePath());
    LocalMigrationCoordinator gate{defaults};
    const QString key = QStringLiteral("storage.schemaVersion");
};

TEST_F(LocalMigrationCoordinatorTest, StampsAFreshInstallationOnceAndThenWritesNothing)
{
    EXPECT_EQ(gate.ensureMigrated(), (LocalMigrationResult{0, 1, {1}}));
    EXPECT_EQ(defaults->integerValue(key), 1);

    QFile::remove(defaults->filePath()); // a write would bring the file back
    EXPECT_EQ(gate.ensureMigrated(), (LocalMigrationResult{1, 1, {}}));
    EXPECT_FALSE(QFile::exists(defaults->filePath()));
}

TEST_F(LocalMigrationCoordinatorTest, StoredVersionsBelowOneAreStamped)
{
    struct Case {
        QJsonValue stored;
        qint64 found;
    };
    const Case cases[] = {{-3, -3}, {0, 0}, {QStringLiteral("1"), 0}, {0.5, 0}};
    for (const Case& c : cases) {
        defaults->setValue(key, c.stored);
        EXPECT_EQ(gate.ensureMigrated(), (LocalMigrationResult{c.found, 1, {1}}));
        EXPECT_EQ(defaults->integerValue(key), 1);
    }
}

TEST_F(LocalMigrationCoordinatorTest, ANewerSchemaIsRefusedAndLeftInPlace)
{
    for (const QJsonValue& stored : {QJsonValue(2), QJsonValue(1.5), QJsonValue(1e20)}) {
        defaults->setValue(key, stored);
        try {
            gate.ensureMigrated();
            ADD_FAILURE() << "no error for " << stored.toDouble();
        } catch (const VellomarkError& error) {
            EXPECT_EQ(error, VellomarkError::storageFailure(
                                 QStringLiteral("Local schema is newer than this app build.")));
        }
        EXPECT_EQ(UserDefaults(defaults->filePath()).value(key), stored);
    }
}

TEST_F(LocalMigrationCoordinatorTest, UsesTheKeyItIsGiven)
{
    LocalMigrationCoordinator other(defaults, QStringLiteral("other.schemaVersion"));
    EXPECT_EQ(other.ensureMigrated().appliedVersions, QList<qint64>{1});
    EXPECT_FALSE(defaults->contains(key));
}

} // namespace
