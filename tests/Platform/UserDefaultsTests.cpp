#include "Platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

using vellomark::UserDefaults;
using vellomark::test::IsolatedHomeTest;

class UserDefaultsTest : public IsolatedHomeTest {};

TEST_F(UserDefaultsTest, ValuesSurviveAReopenWithTheirTypes)
{
    const QString path = UserDefaults::standardFilePath();
    EXPECT_TRUE(path.startsWith(home().configHome() + QStringLiteral("/Vellomark/")));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    {
        UserDefaults defaults(path);
        EXPECT_TRUE(defaults.setBool(QStringLiteral("flightReminders.sound.enabled"), false));
        EXPECT_TRUE(defaults.setInteger(QStringLiteral("count"), 42));
        EXPECT_TRUE(defaults.setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans")));
        EXPECT_TRUE(defaults.setData(QStringLiteral("blob.v1"), QByteArray("\x00\x01\xff", 3)));
        EXPECT_TRUE(defaults.setDate(QStringLiteral("when"), when));
    }
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.boolValue(QStringLiteral("flightReminders.sound.enabled")), false);
    EXPECT_EQ(reopened.integerValue(QStringLiteral("count")), 42);
    EXPECT_EQ(reopened.stringValue(QStringLiteral("app.language")), QStringLiteral("zh-Hans"));
    EXPECT_EQ(reopened.dataValue(QStringLiteral("blob.v1")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(reopened.dateValue(QStringLiteral("when")), when);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(UserDefaultsTest, AReaderOfTheWrongTypeGetsNothing)
{
    UserDefaults defaults(UserDefaults::standardFilePath());
    defaults.setInteger(QStringLiteral("number"), 1);
    defaults.setString(QStringLiteral("text"), QStringLiteral("true"));
    defaults.setDouble(QStringLiteral("fraction"), 1.5);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("number")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("text")));
    EXPECT_FALSE(defaults.integerValue(QStringLiteral("text")));
    EXPECT_FALSE(defaults.integerValue(QStringLiteral("fraction")));
    EXPECT_FALSE(defaults.dataValue(QStringLiteral("text")));
    EXPECT_FALSE(defaults.dateValue(QStringLiteral("number")));
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("missing")));
    EXPECT_TRUE(defaults.value(QStringLiteral("missing")).isUndefined());
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideOnTheFirstWrite)
{
    const QString path = UserDefaults::standardFilePath();
    UserDefaults(path).setBool(QStringLiteral("seed"), true);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{not json");
    }
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains(QStringLiteral("seed")));
    EXPECT_TRUE(QFile::exists(path)); // nothing touched until a change is made
    ASSERT_TRUE(defaults.setBool(QStringLiteral("fresh"), true));
    QFile aside(path + QStringLiteral(".corrupt"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{not json"));
    EXPECT_EQ(UserDefaults(path).boolValue(QStringLiteral("fresh")), true);
}

TEST_F(UserDefaultsTest, StandardInstanceFollowsTheConfigHome)
{
    auto first = UserDefaults::standard();
    EXPECT_EQ(first, UserDefaults::standard());
    first->setInteger(QStringLiteral("k"), 1);
    vellomark::test::ScopedHome other;
    auto second = UserDefaults::standard();
    EXPECT_NE(first, second);
    EXPECT_FALSE(second->contains(QStringLiteral("k")));
}
