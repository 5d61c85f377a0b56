/*
 * Checks where the program finds its data folder, its hook helper and its modules, and how it
 * makes a file private. The choice of a module is tested twice: over a map of invented owners and
 * modes, which allows folders of other users without needing such accounts, and then on disk with
 * real links and permissions. In both, a module is taken from the build folder only if nobody but
 * the user can write to it or its folder, and if the parent folders cannot be used by others to
 * swap them. When no place qualifies, chooseModulePath answers nothing, while modulePath gives the
 * path beside the program.
 */
#include "Platform/AppPaths.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ios>
#include <map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace vellomark {
namespace {

class AppPathsTest : public test::IsolatedHomeTest {
protected:
    // Only builds the path of an entry directly in the test's home; nothing is created.
    QString file(const QString& name) const { return home().path() + QLatin1Char('/') + name; }

    // Gives the permission bits, with setuid, setgid and sticky kept by the 07777 mask. lstat does
    // not follow links, so a link gives its own mode and not its target's. An entry that cannot be
    // examined, such as a missing one, gives -1.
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
    // Without the variable the data folder falls back to .local/share in the home, the default of
    // the XDG base directories.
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

    // A path comes back even when no helper exists, so a result here does not prove there is a
    // file. bundledFilePath tells the two apart by answering nothing.
    EXPECT_EQ(AppPaths::bundledHookHelperPath(bin), beside) << "neither exists: the path beside the app";
    EXPECT_EQ(AppPaths::bundledFilePath(QStringLiteral("VellomarkAgentHook"), bin), std::nullopt);
    // Opening for writing creates an empty file, and the temporary QFile closes it at once. The
    // lookup needs no more than that: the file has no content and no execute permission.
    QFile(installed).open(QIODevice::WriteOnly);
    EXPECT_EQ(AppPaths::bundledHookHelperPath(bin), installed);
    QFile(beside).open(QIODevice::WriteOnly);
    EXPECT_EQ(AppPaths::bundledHookHelperPath(bin), beside) << "the copy beside the app wins";
}

// A module missing beside the executable is taken from the build tree's folder only where no
// one but the user can have put it there.
TEST(AppPathsModuleTest, AModuleComesFromTheProgramsFolderLibexecOrABuildFolderOnlyTheUserWrites)
{
    // These ids are only compared with the owners and groups in the facts below, so no such
    // accounts have to exist on the machine.
    constexpr uid_t kUser = 1000;
    constexpr uid_t kOther = 1001;
    // The user's private group, and a group others belong to.
    constexpr gid_t kPrivate = 1000;
    constexpr gid_t kShared = 100;
    const QString name = QStringLiteral("vellomark-glib.so");
    const QString program = QStringLiteral("/opt/vm/bin");
    const QString libexec = QStringLiteral("/opt/vm/libexec/vellomark/vellomark-glib.so");
    const QString build = QStringLiteral("/home/u/src/build/Vellomark");
    const QString built = build + QStringLiteral("/vellomark-glib.so");
    // The values are, in order: is a folder, is a plain file, owner, mode, and the group, which is
    // left out where it does not decide the case.
    const AppPaths::PathFacts folder{true, false, kUser, 0755};
    const AppPaths::PathFacts rootFolder{true, false, 0, 0755};
    const AppPaths::PathFacts file{false, true, kUser, 0755};
    using Facts = std::map<QString, AppPaths::PathFacts>;
    // The build tree in a home of the user's, its module in place.
    const Facts buildTree{{QStringLiteral("/"), rootFolder},
                          {QStringLiteral("/home"), rootFolder},
                          {QStringLiteral("/home/u"), folder},
                          {QStringLiteral("/home/u/src"), folder},
                          {QStringLiteral("/home/u/src/build"), folder},
                          {build, folder},
                          {built, file}};
    // Makes a case from the good tree with a small change: paths in changes are added or replaced,
    // then those in removed are taken out. It works on a copy, so no case affects another.
    const auto with = [&buildTree](const Facts& changes, const std::vector<QString>& removed = {}) {
        Facts facts = buildTree;
        for (const auto& [path, fact] : changes) {
            facts[path] = fact;
        }
        for (const QString& path : removed) {
            facts.erase(path);
        }
        return facts;
    };
    // Only the facts of /tmp vary here; everything below it belongs to the user and is in order.
    // The tree comes back with its build folder, so that a case uses the two together.
    const auto tmpTree = [&](AppPaths::PathFacts tmp) {
        const QString folderInTmp = QStringLiteral("/tmp/build/Vellomark");
        return std::pair{Facts{{QStringLiteral("/"), rootFolder},
                               {QStringLiteral("/tmp"), tmp},
                               {QStringLiteral("/tmp/build"), folder},
                               {folderInTmp, folder},
                               {folderInTmp + QStringLiteral("/vellomark-glib.so"), file}},
                         folderInTmp};
    };
    // In a folder with mode 01777 anyone may create entries, but the sticky bit stops users from
    // renaming or deleting those of others. That makes root's /tmp acceptable as a parent. Without
    // the bit (0777) anyone could swap the build folder, and a sticky folder's own owner still
    // can, so those two trees must give nothing.
    const auto [stickyTmp, inTmp] = tmpTree({true, false, 0, 01777});
    const auto [openTmp, inOpenTmp] = tmpTree({true, false, 0, 0777});
    const auto [othersStickyTmp, inOthersTmp] = tmpTree({true, false, kOther, 01777});

    // A worked pair: mode 0775 on the build folder has the group write bit, so with group 100 it
    // is refused, and with group 1000, the user's private one, it passes. Mode 0777 on a parent is
    // refused even with group 1000, because the write bit for others is set too. Root may own a
    // parent folder but not the build folder itself. The program's own folder comes first and is
    // not held to these rules: a module there is taken even with mode 0777 and another owner.
    const struct {
        const char* name;
        Facts facts;
        // An empty path means there is no build folder to try, and a relative one is not used.
        QString buildDirectory;
        std::optional<QString> expected;
    } cases[] = {
        {"beside the program", with({{program + QStringLiteral("/vellomark-glib.so"), file}}), build,
         program + QStringLiteral("/vellomark-glib.so")},
        {"beside the program, even owned by another user",
         with({{program + QStringLiteral("/vellomark-glib.so"), {false, true, kOther, 0777}}}), build,
         program + QStringLiteral("/vellomark-glib.so")},
        {"in the install's libexec", with({{libexec, file}}), build, libexec},
        {"a build folder only the user writes", buildTree, build, built},
        {"a build folder that is root's own parents'", with({{QStringLiteral("/home/u"), rootFolder}}), build,
         built},
        {"a build folder in a sticky /tmp", stickyTmp, inTmp, inTmp + QStringLiteral("/vellomark-glib.so")},
        {"no build folder at all", buildTree, QString(), std::nullopt},
        {"the module missing from the build folder", with({}, {built}), build, std::nullopt},
        {"the build folder missing", with({}, {built, build}), build, std::nullopt},
        {"a build folder its group may write", with({{build, {true, false, kUser, 0775, kShared}}}), build,
         std::nullopt},
        {"everything writable by the user's private group (umask 002)",
         with({{QStringLiteral("/home/u"), {true, false, kUser, 0775, kPrivate}},
               {QStringLiteral("/home/u/src"), {true, false, kUser, 0775, kPrivate}},
               {build, {true, false, kUser, 0775, kPrivate}},
               {built, {false, true, kUser, 0775, kPrivate}}}),
         build, built},
        {"a module its group may write", with({{built, {false, true, kUser, 0775, kShared}}}), build,
         std::nullopt},
        {"a parent folder its group may write",
         with({{QStringLiteral("/home/u/src"), {true, false, kUser, 0775, kShared}}}), build, std::nullopt},
        {"a parent folder others may write, though its group is the user's",
         with({{QStringLiteral("/home/u/src"), {true, false, kUser, 0777, kPrivate}}}), build, std::nullopt},
        {"a build folder others may write", with({{build, {true, false, kUser, 0757}}}), build, std::nullopt},
        {"a build folder of another user", with({{build, {true, false, kOther, 0755}}}), build, std::nullopt},
        {"a build folder of root's", with({{build, rootFolder}}), build, std::nullopt},
        {"a module others may write", with({{built, {false, true, kUser, 0757}}}), build, std::nullopt},
        {"a module of another user", with({{built, {false, true, kOther, 0755}}}), build, std::nullopt},
        {"a module that is no plain file", with({{built, folder}}), build, std::nullopt},
        {"a parent folder of another user",
         with({{QStringLiteral("/home/u/src"), {true, false, kOther, 0755}}}), build, std::nullopt},
        {"a parent folder others may write", with({{QStringLiteral("/home/u"), {true, false, kUser, 0777}}}),
         build, std::nullopt},
        {"a /tmp that is not sticky", openTmp, inOpenTmp, std::nullopt},
        {"a sticky folder of another user", othersStickyTmp, inOthersTmp, std::nullopt},
        {"a build folder given by a relative path", buildTree, QStringLiteral("src/build/Vellomark"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Facts facts = c.facts;
        // The user, the facts of each path and the test for a private group are all handed in, so
        // the choice can be made about files and accounts that do not exist.
        const AppPaths::ModuleSearch search{
            program, c.buildDirectory, kUser,
            [&facts](const QString& path) -> std::optional<AppPaths::PathFacts> {
                // A path that is not in the map answers nothing, which is how the search learns
                // that a file or folder is missing.
                const auto found = facts.find(path);
                return found == facts.end() ? std::nullopt : std::optional(found->second);
            },
            [](gid_t group) { return group == kPrivate; }};
        EXPECT_EQ(AppPaths::chooseModulePath(name, search), c.expected);
    }
}

// The same choice on disk: a build folder reached through a link is taken by its real path,
// and one that others may write to is passed over.
TEST_F(AppPathsTest, ABuildFolderOthersMayWriteToIsNeverUsed)
{
    const QString program = file(QStringLiteral("copied"));
    const QString build = file(QStringLiteral("build"));
    // The modes are set with chmod after each entry is created, because the umask would otherwise
    // decide them and the result would vary between machines.
    QDir().mkpath(program);
    QDir().mkpath(build);
    ::chmod(QFile::encodeName(home().path()).constData(), 0700);
    ::chmod(QFile::encodeName(build).constData(), 0755);
    QFile module(build + QStringLiteral("/vellomark-sound.so"));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.close();
    ::chmod(QFile::encodeName(module.fileName()).constData(), 0644);
    ASSERT_TRUE(QFile::link(build, file(QStringLiteral("link"))));
    // The real path is needed for the comparison, since the temporary folder may itself be reached
    // through a link.
    const QString real = QFileInfo(module.fileName()).canonicalFilePath();
    // No module is put in the program's folder, so getting this path means that the build folder
    // was passed over, not that a file was found here.
    const QString fallback = program + QStringLiteral("/vellomark-sound.so");
    const QString name = QStringLiteral("vellomark-sound.so");

    // Whether the temporary folder's parents allow a build folder at all depends on the
    // machine; the folder's own permissions decide here only where they do.
    const QString chosen = AppPaths::modulePath(name, program, file(QStringLiteral("link")));
    if (chosen == fallback) {
        GTEST_SKIP() << "the temporary folder lies where other users may write: "
                     << home().path().toStdString();
    }
    EXPECT_EQ(chosen, real);
    const QByteArray buildPath = QFile::encodeName(build);
    // 0757 leaves the group without write permission, so the bit for others has to be enough by
    // itself; 0777 sets both.
    for (const int mode : {0757, 0777}) {
        ::chmod(buildPath.constData(), mode_t(mode));
        EXPECT_EQ(AppPaths::modulePath(name, program, build), fallback) << std::oct << mode;
    }
    // A group write bit: the user's private group writes for the user alone (umask 002), any
    // other group for others too.
    ::chmod(buildPath.constData(), 0775);
    struct stat info {};
    ASSERT_EQ(::stat(buildPath.constData(), &info), 0);
    // Which group a new folder gets depends on the machine, so the accepting half is checked only
    // if that group is the user's private one.
    if (AppPaths::isPrivateGroupOf(::geteuid(), info.st_gid)) {
        EXPECT_EQ(AppPaths::modulePath(name, program, build), real) << "the user's private group";
    }
    // With a size of 0 getgroups only returns the number of groups; the second call fills the list
    // and returns how many it wrote. The max turns the -1 of a failed call into an empty list.
    std::vector<gid_t> groups(std::max(0, ::getgroups(0, nullptr)));
    groups.resize(std::max(0, ::getgroups(int(groups.size()), groups.data())));
    // One more group to try, for a user who has none but the private one. An ordinary user may not
    // give a folder to a group they are not in; chown then fails and the loop goes on.
    groups.push_back(65534);
    for (const gid_t group : groups) {
        // The uid of -1 leaves the owner as it is, so only the group changes. One group that is
        // not private is enough; where none can be set, this check does not run.
        if (!AppPaths::isPrivateGroupOf(::geteuid(), group) &&
            ::chown(buildPath.constData(), uid_t(-1), group) == 0) {
            ::chmod(buildPath.constData(), 0775);
            EXPECT_EQ(AppPaths::modulePath(name, program, build), fallback) << "group " << group;
            break;
        }
    }
    ::chmod(buildPath.constData(), 0755);
    ::chmod(QFile::encodeName(module.fileName()).constData(), 0666);
    // The folder is back at 0755, so only the module's own mode, 0666, can be the reason for
    // passing it over.
    EXPECT_EQ(AppPaths::modulePath(name, program, build), fallback);
    EXPECT_EQ(AppPaths::modulePath(name, program, QString()), fallback);
}

TEST_F(AppPathsTest, PrivateFilesAreNeverLinksAndKeepTheOwnersPermissions)
{
    struct Case {
        const char* name;
        int modeBefore; // -1: no file yet
        // True in each row, as these are plain files or missing ones; the refusals of a link and a
        // folder follow the loop.
        bool ok;
        // The mode before, with the bits of the group and others removed: 0644 becomes 0600 and
        // 0444 becomes 0400. The owner is not given write permission that was not there. A file
        // that did not exist is created with 0600.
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
        // The case's name is also its file's name; the link test below uses the file "shared"
        // again.
        const QString path = file(QString::fromLatin1(c.name));
        if (c.modeBefore >= 0) {
            QFile(path).open(QIODevice::WriteOnly);
            ::chmod(QFile::encodeName(path).constData(), mode_t(c.modeBefore));
        }
        EXPECT_EQ(AppPaths::ensurePrivateFile(path), c.ok);
        EXPECT_EQ(modeOf(path), c.modeAfter);
    }

    // The loop left this file at 0600. It is opened up to 0644 again so that a change of
    // permissions made through the link would be seen.
    const QString target = file(QStringLiteral("shared"));
    ::chmod(QFile::encodeName(target).constData(), 0644);
    ASSERT_TRUE(QFile::link(target, file(QStringLiteral("link"))));
    EXPECT_FALSE(AppPaths::ensurePrivateFile(file(QStringLiteral("link"))));
    EXPECT_EQ(modeOf(target), 0644) << "the link's target is left alone";
    // A folder is refused like a link: something exists at the path, but it is no plain file.
    QDir().mkpath(file(QStringLiteral("folder")));
    EXPECT_FALSE(AppPaths::ensurePrivateFile(file(QStringLiteral("folder"))));
}

} // namespace
} // namespace vellomark
