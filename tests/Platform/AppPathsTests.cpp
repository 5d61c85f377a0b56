#include "Platform/AppPaths.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

class AppPathsTest : public test::IsolatedHomeTest {};

TEST_F(AppPathsTest, ApplicationSupportFollowsTheDataHome)
{
    EXPECT_EQ(AppPaths::dataDirectory(), home().dataHome() + QStringLiteral("/Vellomark"));
    EXPECT_EQ(AppPaths::homeDirectory(), home().path());
    test::ScopedEnvironment environment;
    environment.unset("XDG_DATA_HOME");
    EXPECT_EQ(AppPaths::dataDirectory(),
              home().path() + QStringLiteral("/.local/share/Vellomark"));
}

TEST_F(AppPathsTest, HookHelperIsFoundBesideTheAppOrInLibexec)
{
    const QString root = home().path() + QStringLiteral("/prefix");
    const QString bin = root + QStringLiteral("/bin");
    const QString libexec = root + QStringLiteral("/libexec/vellomark");
    QDir().mkpath(bin);
    QDir().mkpath(libexec);
    const QString beside = bin + QStringLiteral("/VellomarkAgentHook");
    const QString installed = libexec + QStringLiteral("/VellomarkAgentHook");

    EXPECT_EQ(AppPaths::bundledHookHelperPath(bin), beside) << "neither exists: the path beside the app";
    QFile(installed).open(QIODevice::WriteOnly);
    EXPECT_EQ(AppPaths::bundledHookHelperPath(bin), installed);
    QFile(beside).open(QIODevice::WriteOnly);
    EXPECT_EQ(AppPaths::bundledHookHelperPath(bin), beside) << "the copy beside the app wins";
}

} // namespace
} // namespace vellomark
