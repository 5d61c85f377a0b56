#include "Platform/SqliteDatabase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace vellomark {
namespace {

class SqliteDatabaseTest : public test::IsolatedHomeTest {
protected:
    QString file(const QString& name) const { return home().path() + QLatin1Char('/') + name; }
};

TEST_F(SqliteDatabaseTest, ALinkInPlaceOfTheFileIsRefusedAndLinkedFoldersAreFollowed)
{
    {
        SqliteDatabase target(file(QStringLiteral("target.sqlite")));
        target.execute("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    }
    ASSERT_TRUE(QFile::link(file(QStringLiteral("target.sqlite")), file(QStringLiteral("link.sqlite"))));
    try {
        SqliteDatabase linked(file(QStringLiteral("link.sqlite")));
        ADD_FAILURE() << "a link was opened";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.code(), SQLITE_CANTOPEN_SYMLINK);
    }

    QDir().mkpath(file(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(file(QStringLiteral("real")), file(QStringLiteral("folder"))));
    SqliteDatabase(file(QStringLiteral("folder/inside.sqlite"))).execute("CREATE TABLE t (x)");
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("real/inside.sqlite"))));
}

TEST_F(SqliteDatabaseTest, AReadOnlyConnectionNeverWrites)
{
    const QString path = file(QStringLiteral("data.sqlite"));
    SqliteDatabase(path).execute("CREATE TABLE t (x); INSERT INTO t VALUES (1); PRAGMA user_version = 2");
    SqliteDatabase reader(path, SqliteDatabase::Access::ReadOnly);
    EXPECT_TRUE(reader.isReadOnly());
    EXPECT_EQ(reader.integerResult("PRAGMA user_version"), 2);
    EXPECT_THROW(reader.execute("PRAGMA user_version = 1"), SqliteError);
    EXPECT_THROW(reader.execute("INSERT INTO t VALUES (2)"), SqliteError);
    EXPECT_EQ(reader.integerResult("SELECT count(*) FROM t"), 1);
    EXPECT_FALSE(SqliteDatabase(path).isReadOnly());
}

} // namespace
} // namespace vellomark
