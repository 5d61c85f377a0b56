/*
 * Exercises how the file manager resolves the place a write will land and how it creates missing
 * folders. The fixture builds small trees of real files and symbolic links under a temporary home,
 * and the tests compare the manager's answers with what the kernel's own link rules give.
 * Resolution reports a missing folder and a broken link as separate flags, while a loop is thrown
 * as an error. Folder creation is checked for its modes and for refusing to go through a dangling
 * link or a plain file.
 */
#include "Platform/PosixFileManager.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace vellomark {
namespace {

mode_t modeOf(const QString& path)
{
    // Uses lstat, so a link would report its own mode. The mask keeps the permission and special
    // bits and drops the file type: a folder's 040700 becomes 0700. A failed lookup gives 0, which
    // matches none of the modes expected below.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Files and links below a temporary home, named relative to its real path.
class PosixFileManagerTest : public test::IsolatedHomeTest {
protected:
    // Canonical because writeTarget() answers with links resolved: if the temporary folder were
    // itself reached through a link, the comparisons would fail for that reason alone.
    QString root() const { return QFileInfo(home().path()).canonicalFilePath(); }

    static void makeFile(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    // The text is stored in the link as given, so a relative one counts from the folder holding
    // the link, not from the working directory.
    static void makeLink(const QString& text, const QString& at)
    {
        QDir().mkpath(QFileInfo(at).absolutePath());
        ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()), 0)
            << at.toStdString();
    }

    PosixFileManager files;
};

TEST_F(PosixFileManagerTest, AWriteLandsWhereTheSystemOpensThePath)
{
    struct Case {
        const char* name;
        QList<std::pair<const char*, const char*>> links; // text, place
        QStringList existing;
        QString path;
        QString expected; // empty: not compared (the folder is missing)
        bool folderExists;
        bool brokenLink;
    };
    // Where `..` follows a linked folder, a decoy file sits at the place that plain text joining
    // would give. In the fourth case .claude leads to dotfiles/claude, whose settings.json says
    // ../shared/settings.json: resolved from the real folder that is
    // dotfiles/shared/settings.json, while joining the text to .claude would give
    // shared/settings.json.
    const Case cases[] = {
        {"a plain file", {}, {"a/f.json"}, "a/f.json", "a/f.json", true, false},
        {"a missing file in a missing folder", {}, {}, "new/f.json", {}, false, false},
        {"a linked folder", {{"real", "a"}}, {"real/f.json"}, "a/f.json", "real/f.json", true, false},
        {"a relative link with .. inside a linked folder",
         {{"dotfiles/claude", ".claude"}, {"../shared/settings.json", "dotfiles/claude/settings.json"}},
         {"dotfiles/shared/settings.json", "shared/settings.json"},
         ".claude/settings.json",
         "dotfiles/shared/settings.json",
         true,
         false},
        {"a chain of links through a linked folder",
         {{"../links/a.json", ".claude/settings.json"},
          {"dotfiles/deep/links", "links"},
          {"../real/settings.json", "dotfiles/deep/links/a.json"}},
         {"dotfiles/deep/real/settings.json", "real/settings.json"},
         ".claude/settings.json",
         "dotfiles/deep/real/settings.json",
         true,
         false},
        {"a link to a missing file in a folder that exists",
         {{"../b/f.json", "a/f.json"}},
         {"b/other"},
         "a/f.json",
         "b/f.json",
         true,
         false},
        {"a link into a missing folder", {{"../gone/f.json", "a/f.json"}}, {}, "a/f.json", {}, false, true},
        {"a linked folder whose target is missing", {{"gone", "a"}}, {}, "a/f.json", {}, false, true},
        {"a plainly missing folder in a linked one",
         {{"real", "a"}},
         {"real/other"},
         "a/sub/f.json",
         {},
         false,
         false},
    };
    int index = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets its own folder (case0, case1 and so on), so links of one cannot affect
        // another.
        const QString base = root() + QStringLiteral("/case%1/").arg(index++);
        QDir().mkpath(base);
        for (const QString& path : testCase.existing) {
            makeFile(base + path);
        }
        for (const auto& [text, place] : testCase.links) {
            makeLink(QString::fromLatin1(text), base + QLatin1String(place));
        }
        const WriteTarget target = files.writeTarget(base + testCase.path);
        EXPECT_EQ(target.folderExists, testCase.folderExists);
        EXPECT_EQ(target.brokenLink, testCase.brokenLink);
        if (!testCase.expected.isEmpty()) {
            EXPECT_EQ(target.path, base + testCase.expected);
        }
    }

    // Two links that name each other never reach a file; the answer must be the kernel's ELOOP,
    // not endless following.
    makeLink(QStringLiteral("b.json"), root() + QStringLiteral("/loop/a.json"));
    makeLink(QStringLiteral("a.json"), root() + QStringLiteral("/loop/b.json"));
    try {
        files.writeTarget(root() + QStringLiteral("/loop/a.json"));
        ADD_FAILURE() << "a loop resolved";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code().value(), ELOOP);
    }
}

TEST_F(PosixFileManagerTest, NewFoldersArePrivateWhateverTheUmaskAndNeverMadeThroughABrokenLink)
{
    QDir().mkpath(root() + QStringLiteral("/open"));
    ::chmod(QFile::encodeName(root() + QStringLiteral("/open")).constData(), 0755);
    makeLink(QStringLiteral("open"), root() + QStringLiteral("/linked"));
    // With a umask of 0 nothing is masked off, so the 0700 found below must come from
    // createDirectories() itself.
    const mode_t previous = ::umask(0);
    files.createDirectories(root() + QStringLiteral("/open/a/b"));
    files.createDirectories(root() + QStringLiteral("/linked/c"));
    ::umask(previous);
    EXPECT_EQ(modeOf(root() + QStringLiteral("/open")), 0755u) << "an existing folder keeps its mode";
    // /open/c was requested as /linked/c: a link to an existing folder is followed.
    for (const char* folder : {"/open/a", "/open/a/b", "/open/c"}) {
        EXPECT_EQ(modeOf(root() + QLatin1String(folder)), 0700u) << folder;
    }

    makeLink(QStringLiteral("unmounted/data"), root() + QStringLiteral("/dangling"));
    try {
        files.createDirectories(root() + QStringLiteral("/dangling/Vellomark"));
        ADD_FAILURE() << "created through a broken link";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    // The link's target must not appear either, not even its first folder.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/unmounted")));

    makeFile(root() + QStringLiteral("/plain"));
    EXPECT_THROW(files.createDirectories(root() + QStringLiteral("/plain/x")), FileSystemError);
}

} // namespace
} // namespace vellomark
