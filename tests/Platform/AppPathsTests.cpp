#include "Platform/AppPaths.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vellomark {
namespace {

class AppPathsTest : public test::IsolatedHomeTest {
protected:
    QString file(const QString& name) const { return home().path() + QLatin1Char('/') + name; }

    static int modeOf(const QString& path)
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }
};

TEST_F(AppPathsTest, ApplicationSupportFollowsTheDataHome)
{
    EXPECT_EQ(AppPaths::dataDirectory(), home().dataHome() + QStringLiteral("/Vellomark"));
    EXPECT_EQ(AppPaths::homeDirectory(), home().path());
    test::ScopedEnvironment environment;
    environment.unset("XDG_DATA_HOME");
    EXPECT_EQ(AppPaths::dataDirectory(), home().path() + QStringLiteral("/.local/share/Vellomark"));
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
    EXPECT_EQ(AppPaths::bundledFilePath(QStringLiteral("VellomarkAgentHook"), bin), std::nullopt);
    QFile(installed).open(QIODevice::WriteOnly);
    EXPECT_EQ(AppPaths::bundledHookHelperPath(bin), installed);
    QFile(beside).open(QIODevice::WriteOnly);
    EXPECT_EQ(AppPaths::bundledHookHelperPath(bin), beside) << "the copy beside the app wins";
}

TEST_F(AppPathsTest, PrivateFilesAreNeverLinksAndKeepTheOwnersPermissions)
{
    struct Case {
        const char* name;
        int modeBefore; // -1: no file yet
        bool ok;
        int modeAfter;
    };
    const Case cases[] = {
        {"missing", -1, true, 0600},
        {"shared", 0644, true, 0600},
        {"read-only and shared", 0444, true, 0400},
        {"private", 0600, true, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name));
        if (c.modeBefore >= 0) {
            QFile(path).open(QIODevice::WriteOnly);
            ::chmod(QFile::encodeName(path).constData(), mode_t(c.modeBefore));
        }
        EXPECT_EQ(AppPaths::ensurePrivateFile(path), c.ok);
        EXPECT_EQ(modeOf(path), c.modeAfter);
    }

    const QString target = file(QStringLiteral("shared"));
    ::chmod(QFile::encodeName(target).constData(), 0644);
    ASSERT_TRUE(QFile::link(target, file(QStringLiteral("link"))));
    EXPECT_FALSE(AppPaths::ensurePrivateFile(file(QStringLiteral("link"))));
    EXPECT_EQ(modeOf(target), 0644) << "the link's target is left alone";
    QDir().mkpath(file(QStringLiteral("folder")));
    EXPECT_FALSE(AppPaths::ensurePrivateFile(file(QStringLiteral("folder"))));
}

} // namespace
} // namespace vellomark
