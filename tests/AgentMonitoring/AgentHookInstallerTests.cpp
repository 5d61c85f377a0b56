#include "AgentMonitoring/AgentHookInstaller.h"

#include "AgentIntegrationTestSupport.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using Provider = AgentHookInstaller::Provider;
using InstallerError = AgentHookInstaller::InstallerError;
using Kind = InstallerError::Kind;

QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The installer on a temporary home, with a helper source script, a fixed clock and
// counted suffixes.
class AgentHookInstallerTest : public test::IsolatedHomeTest {
protected:
    void SetUp() override { test::writeScript(helperSource(), "exit 0"); }

    QString helperSource() const { return home().path() + QStringLiteral("/app/VellomarkAgentHook"); }
    QString dataDirectory() const { return home().dataHome() + QStringLiteral("/Vellomark"); }

    AgentHookInstaller installer(std::shared_ptr<const FileManager> files = FileManager::system(),
                                 QString dataDirectoryPath = {}) const
    {
        return AgentHookInstaller(
            home().path(), dataDirectoryPath.isEmpty() ? dataDirectory() : dataDirectoryPath, helperSource(),
            std::move(files), [] { return QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC); },
            [counter = suffixes] { return QStringLiteral("S%1").arg(++*counter); });
    }

    // Suffixes stay unique across the installers of one test.
    std::shared_ptr<int> suffixes = std::make_shared<int>(0);

    QJsonObject entry(Provider provider) const { return installer().ownedEntry(provider); }

    QStringList backups(Provider provider) const
    {
        const QFileInfo file(installer().configurationPath(provider));
        return test::namesContaining(file.absolutePath(),
                                     file.fileName() + QStringLiteral(".vellomark-backup-"));
    }
};

TEST_F(AgentHookInstallerTest, TheHookCommandAndEntriesAreThoseTheAgentsRun)
{
    const AgentHookInstaller made = installer();
    const QString helper = dataDirectory() + QStringLiteral("/AgentIntegration/bin/VellomarkAgentHook");
    EXPECT_EQ(made.installedHelperPath(), helper);
    EXPECT_EQ(made.hookCommand(Provider::Codex), u'\'' + helper + QStringLiteral("' --provider CODEX"));
    EXPECT_EQ(made.configurationPath(Provider::ClaudeCode),
              home().path() + QStringLiteral("/.claude/settings.json"));
    EXPECT_EQ(made.configurationPath(Provider::Codex), home().path() + QStringLiteral("/.codex/hooks.json"));
    EXPECT_EQ(made.configurationPath(Provider::Cursor),
              home().path() + QStringLiteral("/.cursor/hooks.json"));
    EXPECT_EQ(made.ownedEntry(Provider::Cursor),
              (QJsonObject{{"command", made.hookCommand(Provider::Cursor)}, {"timeout", 2}}));
    const QJsonObject hook{
        {"type", "command"}, {"command", made.hookCommand(Provider::ClaudeCode)}, {"timeout", 2}};
    EXPECT_EQ(made.ownedEntry(Provider::ClaudeCode),
              (QJsonObject{{"matcher", ""}, {"hooks", QJsonArray{hook}}}));

    // A single quote in the path is closed, escaped and reopened.
    const AgentHookInstaller quoted =
        installer(FileManager::system(), home().path() + QStringLiteral("/it's"));
    EXPECT_EQ(
        quoted.hookCommand(Provider::ClaudeCode),
        QStringLiteral("'") + home().path() +
            QStringLiteral("/it'\\''s/AgentIntegration/bin/VellomarkAgentHook' --provider CLAUDE_CODE"));
}

TEST_F(AgentHookInstallerTest, MergingKeepsEveryOtherEntryInItsOrder)
{
    const QJsonObject owned = entry(Provider::ClaudeCode);
    const QJsonObject userHook = parse(R"({"matcher":"","hooks":[{"type":"command","command":"notify"}]})");
    // The installer's own entry with another timeout belongs to the user.
    QJsonObject otherTimeout = owned;
    QJsonArray innerHooks = otherTimeout.value("hooks").toArray();
    QJsonObject inner = innerHooks.first().toObject();
    inner.insert("timeout", 5);
    innerHooks.replace(0, inner);
    otherTimeout.insert("hooks", innerHooks);

    struct Case {
        const char* name;
        QJsonObject root;
        bool installing;
        QJsonObject expected;
    };
    const QJsonArray both{userHook, owned};
    const QJsonObject allOwned{{"UserPromptSubmit", QJsonArray{owned}},
                               {"Stop", QJsonArray{owned}},
                               {"StopFailure", QJsonArray{owned}},
                               {"SessionEnd", QJsonArray{owned}}};
    const Case cases[] = {
        {"empty root gets only the hooks", {}, true, {{"hooks", allOwned}}},
        {"other members stay",
         {{"model", "opus"}, {"permissions", QJsonObject{{"allow", QJsonArray{"Bash"}}}}},
         true,
         {{"model", "opus"},
          {"permissions", QJsonObject{{"allow", QJsonArray{"Bash"}}}},
          {"hooks", allOwned}}},
        {"user entries first, an older owned copy moves last",
         {{"hooks",
           QJsonObject{{"Stop", QJsonArray{owned, userHook}}, {"Notification", QJsonArray{userHook}}}}},
         true,
         {{"hooks", QJsonObject{{"UserPromptSubmit", QJsonArray{owned}},
                                {"Stop", both},
                                {"StopFailure", QJsonArray{owned}},
                                {"SessionEnd", QJsonArray{owned}},
                                {"Notification", QJsonArray{userHook}}}}}},
        {"an entry with another timeout is kept beside the owned one",
         {{"hooks", QJsonObject{{"Stop", QJsonArray{otherTimeout}}}}},
         true,
         {{"hooks", QJsonObject{{"UserPromptSubmit", QJsonArray{owned}},
                                {"Stop", QJsonArray{otherTimeout, owned}},
                                {"StopFailure", QJsonArray{owned}},
                                {"SessionEnd", QJsonArray{owned}}}}}},
        {"installing twice changes nothing", {{"hooks", allOwned}}, true, {{"hooks", allOwned}}},
        {"uninstalling keeps the user's entries in order",
         {{"hooks", QJsonObject{{"Stop", QJsonArray{userHook, owned, otherTimeout}},
                                {"SessionEnd", QJsonArray{owned}}}}},
         false,
         {{"hooks", QJsonObject{{"Stop", QJsonArray{userHook, otherTimeout}}}}}},
        {"removing the last entry leaves an empty hooks object",
         {{"hooks", allOwned}},
         false,
         {{"hooks", QJsonObject{}}}},
        {"uninstalling from a root without hooks adds none", {{"model", "opus"}}, false, {{"model", "opus"}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(
            installer().merged(testCase.root, Provider::ClaudeCode, testCase.installing, QStringLiteral("f")),
            testCase.expected);
    }

    // Cursor: flat entries and a "version" that is added once and never changed.
    const QJsonObject cursor = entry(Provider::Cursor);
    const QJsonObject cursorHooks{{"beforeSubmitPrompt", QJsonArray{cursor}},
                                  {"stop", QJsonArray{cursor}},
                                  {"sessionEnd", QJsonArray{cursor}}};
    EXPECT_EQ(installer().merged({}, Provider::Cursor, true, {}),
              (QJsonObject{{"version", 1}, {"hooks", cursorHooks}}));
    EXPECT_EQ(installer().merged({{"version", 2}}, Provider::Cursor, true, {}),
              (QJsonObject{{"version", 2}, {"hooks", cursorHooks}}));
    EXPECT_EQ(installer().merged({{"hooks", cursorHooks}}, Provider::Cursor, false, {}),
              (QJsonObject{{"hooks", QJsonObject{}}}));
    // Numbers compare by value: a timeout written as 2.0 is still the owned entry.
    EXPECT_EQ(installer().merged(parse(R"({"hooks":{"stop":[{"command":"x","timeout":2.0}]}})"),
                                 Provider::Cursor, false, {}),
              parse(R"({"hooks":{"stop":[{"command":"x","timeout":2.0}]}})"));
}

TEST_F(AgentHookInstallerTest, InstallWritesFilesHelperAndBackupsWithTheRightPermissions)
{
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    const QByteArray original = R"({"apiKeyHelper": "secret", "hooks": {"Stop": []}})";
    test::writeFile(claude, original, 0640);

    const auto result = installer().install({Provider::ClaudeCode, Provider::Codex, Provider::Cursor});
    EXPECT_EQ(result.helperPath, installer().installedHelperPath());
    EXPECT_EQ(result.providerStates,
              (QMap<Provider, AgentHookInstaller::ProviderState>{
                  {Provider::ClaudeCode, AgentHookInstaller::ProviderState::Installed},
                  {Provider::Codex, AgentHookInstaller::ProviderState::PendingHooksTrust},
                  {Provider::Cursor, AgentHookInstaller::ProviderState::Installed}}));
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        EXPECT_TRUE(installer().hasInstalledHook(provider));
        EXPECT_TRUE(test::readBytes(installer().configurationPath(provider)).endsWith("}\n"));
    }
    EXPECT_EQ(test::modeOf(installer().installedHelperPath()), 0755u);
    EXPECT_EQ(test::readBytes(installer().installedHelperPath()), test::readBytes(helperSource()));
    // The rewritten file keeps its mode; new files are private; slashes are not escaped.
    EXPECT_EQ(test::modeOf(claude), 0640u);
    EXPECT_EQ(test::modeOf(installer().configurationPath(Provider::Codex)), 0600u);
    EXPECT_TRUE(test::readBytes(claude).contains(dataDirectory().toUtf8()));
    EXPECT_EQ(test::readObject(claude).value("apiKeyHelper"), QJsonValue("secret"));

    // One backup of the file that existed, with its bytes and never a wider mode.
    ASSERT_EQ(backups(Provider::ClaudeCode),
              QStringList{QStringLiteral("settings.json.vellomark-backup-1700000000000-S2")});
    const QString backup = QFileInfo(claude).absolutePath() + u'/' + backups(Provider::ClaudeCode).first();
    EXPECT_EQ(test::readBytes(backup), original);
    EXPECT_EQ(test::modeOf(backup), 0640u);
    EXPECT_TRUE(backups(Provider::Codex).isEmpty());
    for (const QString& folder :
         {QFileInfo(claude).absolutePath(), QFileInfo(result.helperPath).absolutePath()}) {
        EXPECT_TRUE(test::namesContaining(folder, QStringLiteral("-tmp-")).isEmpty()) << folder.toStdString();
    }

    // Installing again writes nothing and backs nothing up; the helper is replaced.
    const QByteArray written = test::readBytes(claude);
    test::writeScript(helperSource(), "exit 1");
    installer().install({Provider::ClaudeCode});
    EXPECT_EQ(test::readBytes(claude), written);
    EXPECT_EQ(backups(Provider::ClaudeCode).size(), 1);
    EXPECT_EQ(test::readBytes(installer().installedHelperPath()), test::readBytes(helperSource()));

    // A partial state reads as not installed.
    QJsonObject root = test::readObject(claude);
    QJsonObject hooks = root.value("hooks").toObject();
    hooks.remove("SessionEnd");
    root.insert("hooks", hooks);
    test::writeFile(claude, QJsonDocument(root).toJson());
    EXPECT_FALSE(installer().hasInstalledHook(Provider::ClaudeCode));
    QFile::remove(installer().installedHelperPath());
    EXPECT_FALSE(installer().hasInstalledHook(Provider::Codex));
}

TEST_F(AgentHookInstallerTest, UnusableFilesAreLeftAloneAndNothingIsWritten)
{
    struct Case {
        const char* name;
        QByteArray contents;
        Kind kind;
        QString key;
    };
    const Case cases[] = {
        {"not JSON", "{\"hooks\": ", Kind::MalformedConfiguration, {}},
        {"an empty file", "", Kind::MalformedConfiguration, {}},
        {"an array root", "[]", Kind::MalformedConfiguration, {}},
        {"hooks as an array", R"({"hooks": []})", Kind::IncompatibleConfiguration, QStringLiteral("hooks")},
        {"an event as an object", R"({"hooks": {"Stop": {}}})", Kind::IncompatibleConfiguration,
         QStringLiteral("hooks.Stop")},
    };
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    const QString codex = installer().configurationPath(Provider::Codex);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::writeFile(claude, testCase.contents);
        test::writeFile(codex, "{}");
        for (const bool installing : {true, false}) {
            try {
                if (installing) {
                    installer().install({Provider::ClaudeCode, Provider::Codex});
                } else {
                    installer().uninstall({Provider::ClaudeCode, Provider::Codex}, true);
                }
                ADD_FAILURE() << "no error";
            } catch (const InstallerError& error) {
                EXPECT_EQ(error, InstallerError(testCase.kind, claude, testCase.key));
            }
        }
        EXPECT_EQ(test::readBytes(claude), testCase.contents);
        EXPECT_EQ(test::readBytes(codex), "{}");
        EXPECT_FALSE(QFileInfo::exists(installer().installedHelperPath()));
        EXPECT_TRUE(backups(Provider::ClaudeCode).isEmpty());
    }
}

TEST_F(AgentHookInstallerTest, ErrorMessagesNameTheFile)
{
    const QString path = QStringLiteral("/h/.codex/hooks.json");
    EXPECT_EQ(InstallerError(Kind::HelperMissing, path).errorDescription(),
              QStringLiteral("Vellomark Agent Hook helper is missing at /h/.codex/hooks.json."));
    EXPECT_EQ(InstallerError(Kind::MalformedConfiguration, path).errorDescription(),
              QStringLiteral("The hook configuration at /h/.codex/hooks.json is not valid JSON."));
    EXPECT_EQ(InstallerError(Kind::IncompatibleConfiguration, path, QStringLiteral("hooks.Stop"))
                  .errorDescription(),
              QStringLiteral(
                  "The hook configuration at /h/.codex/hooks.json has an incompatible hooks.Stop value."));
    EXPECT_EQ(InstallerError(Kind::CannotCreateBackup, path).errorDescription(),
              QStringLiteral("Could not back up the hook configuration at /h/.codex/hooks.json."));
    EXPECT_EQ(QString::fromUtf8(InstallerError(Kind::CannotWriteAtomically, path).what()),
              QStringLiteral("Could not atomically update the hook configuration at /h/.codex/hooks.json."));
}

TEST_F(AgentHookInstallerTest, AMissingHelperOrAnUnusableHelperPathIsRefused)
{
    EXPECT_EQ(installer().install({}).providerStates.size(), 0) << "an empty set checks nothing";
    QFile::remove(helperSource());
    try {
        installer().install({Provider::Codex});
        ADD_FAILURE() << "no error";
    } catch (const InstallerError& error) {
        EXPECT_EQ(error, InstallerError(Kind::HelperMissing, helperSource()));
    }
    test::writeScript(helperSource(), "exit 0");
    // A line break would end the command line in the agent's shell.
    const QString broken = home().path() + QStringLiteral("/a\nb");
    try {
        installer(FileManager::system(), broken).install({Provider::Codex});
        ADD_FAILURE() << "no error";
    } catch (const InstallerError& error) {
        EXPECT_EQ(error.kind(), Kind::CannotWriteAtomically);
    }
    EXPECT_FALSE(QFileInfo::exists(installer().configurationPath(Provider::Codex)));
}

TEST_F(AgentHookInstallerTest, UninstallRemovesOnlyOwnedEntriesAndTheHelperWhenNoneIsLeft)
{
    const QString codex = installer().configurationPath(Provider::Codex);
    installer().uninstall({Provider::Codex}, false);
    EXPECT_FALSE(QFileInfo::exists(codex)) << "a missing file is not created";

    installer().install({Provider::ClaudeCode, Provider::Codex});
    installer().uninstall({Provider::Codex}, false);
    EXPECT_EQ(test::readObject(codex), (QJsonObject{{"hooks", QJsonObject{}}}));
    EXPECT_EQ(backups(Provider::Codex).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(installer().installedHelperPath())) << "Claude Code still uses it";

    // A Claude Code file without hooks may have been edited by hand: the helper stays.
    test::writeFile(installer().configurationPath(Provider::ClaudeCode), R"({"model": "opus"})");
    installer().uninstall({Provider::Codex}, false);
    EXPECT_EQ(backups(Provider::Codex).size(), 1) << "nothing to remove, nothing written";
    EXPECT_TRUE(QFileInfo::exists(installer().installedHelperPath()));

    test::writeFile(installer().configurationPath(Provider::ClaudeCode), R"({"hooks": {}})");
    installer().uninstall({Provider::Codex}, false);
    EXPECT_FALSE(QFileInfo::exists(installer().installedHelperPath()));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(installer().installedHelperPath()).absolutePath()));

    installer().install({Provider::Cursor});
    installer().uninstall({Provider::Codex}, true);
    EXPECT_FALSE(QFileInfo::exists(installer().installedHelperPath())) << "forced";
}

TEST_F(AgentHookInstallerTest, ALinkedConfigurationIsEditedAtItsTargetAndStaysALink)
{
    const QString target = home().path() + QStringLiteral("/dotfiles/claude-settings.json");
    test::writeFile(target, R"({"model": "opus"})", 0600);
    const QString link = installer().configurationPath(Provider::ClaudeCode);
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/claude-settings.json"), link));

    installer().install({Provider::ClaudeCode});
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readObject(target).value("model"), QJsonValue("opus"));
    EXPECT_TRUE(installer().hasInstalledHook(Provider::ClaudeCode));
    EXPECT_EQ(test::modeOf(target), 0600u);
    EXPECT_EQ(backups(Provider::ClaudeCode).size(), 1);
    EXPECT_TRUE(test::namesContaining(QFileInfo(target).absolutePath(), QStringLiteral("-tmp-")).isEmpty());
}

// The real file system, with a hook run around each new file (a temporary file or a
// backup) being created: it may fail the call, or play another program writing a file.
class HookedFileManager final : public FileManager {
public:
    using Hook = std::function<void(const QString& path)>;
    HookedFileManager(Hook before, Hook after) : before_(std::move(before)), after_(std::move(after)) {}

    bool fileExists(const QString& path) const override { return real_.fileExists(path); }
    bool isExecutableFile(const QString& path) const override { return real_.isExecutableFile(path); }
    std::optional<QByteArray> readFile(const QString& path, qint64 maximumBytes) const override
    {
        return real_.readFile(path, maximumBytes);
    }
    std::optional<mode_t> permissions(const QString& path) const override { return real_.permissions(path); }
    QString resolvedLinkTarget(const QString& path) const override { return real_.resolvedLinkTarget(path); }
    QStringList entryNames(const QString& directory) const override { return real_.entryNames(directory); }
    void createDirectories(const QString& path) const override { real_.createDirectories(path); }
    void createNewFile(const QString& path, const QByteArray& contents, mode_t mode) const override
    {
        if (before_) {
            before_(path);
        }
        real_.createNewFile(path, contents, mode);
        if (after_) {
            after_(path);
        }
    }
    void rename(const QString& from, const QString& to) const override { real_.rename(from, to); }
    void removeFile(const QString& path) const override { real_.removeFile(path); }

private:
    PosixFileManager real_;
    Hook before_;
    Hook after_;
};

// Another program writes `victim` right after each of the first `times` temporary files.
std::shared_ptr<const FileManager> interfering(const QString& victim, int times)
{
    auto writes = std::make_shared<int>(0);
    return std::make_shared<HookedFileManager>(nullptr, [victim, times, writes](const QString& path) {
        if (path.contains(QStringLiteral(".settings.json-tmp-")) && *writes < times) {
            ++*writes;
            test::writeFile(victim, QStringLiteral(R"({"model": "edit %1"})").arg(*writes).toUtf8(), 0600);
        }
    });
}

// Creating a file whose name contains `part` fails.
std::shared_ptr<const FileManager> failingFor(const QString& part)
{
    return std::make_shared<HookedFileManager>(
        [part](const QString& path) {
            if (path.contains(part)) {
                throw FileSystemError(ENOSPC, QStringLiteral("create"), path);
            }
        },
        nullptr);
}

TEST_F(AgentHookInstallerTest, AChangeByAnotherWriterBeforeTheRenameIsNeverLost)
{
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    test::writeFile(claude, R"({"model": "before"})", 0600);

    // Changed once: planned again from the new contents.
    installer(interfering(claude, 1)).install({Provider::ClaudeCode});
    EXPECT_EQ(test::readObject(claude).value("model"), QJsonValue("edit 1"));
    EXPECT_TRUE(installer().hasInstalledHook(Provider::ClaudeCode));
    EXPECT_EQ(backups(Provider::ClaudeCode).size(), 2) << "both versions were backed up";

    // Changed at every attempt: the call fails and the other writer's file stays.
    try {
        test::writeFile(claude, "{}", 0600);
        installer(interfering(claude, 2)).install({Provider::ClaudeCode});
        ADD_FAILURE() << "no error";
    } catch (const InstallerError& error) {
        EXPECT_EQ(error, InstallerError(Kind::CannotWriteAtomically, claude));
    }
    EXPECT_EQ(test::readBytes(claude), R"({"model": "edit 2"})");
    EXPECT_TRUE(test::namesContaining(QFileInfo(claude).absolutePath(), QStringLiteral("-tmp-")).isEmpty());
}

TEST_F(AgentHookInstallerTest, AFailedWriteLeavesTheFileAsItWas)
{
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    const QString codex = installer().configurationPath(Provider::Codex);
    test::writeFile(claude, "{}", 0600);
    struct Case {
        const char* failing;
        Kind kind;
        QString path;
    };
    const Case cases[] = {
        {"vellomark-backup", Kind::CannotCreateBackup, claude},
        {".settings.json-tmp-", Kind::CannotWriteAtomically, claude},
        {".VellomarkAgentHook-tmp-", Kind::CannotWriteAtomically, installer().installedHelperPath()},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.failing);
        try {
            installer(failingFor(QString::fromLatin1(testCase.failing)))
                .install({Provider::ClaudeCode, Provider::Codex});
            ADD_FAILURE() << "no error";
        } catch (const InstallerError& error) {
            EXPECT_EQ(error, InstallerError(testCase.kind, testCase.path));
        }
        EXPECT_EQ(test::readBytes(claude), "{}");
        EXPECT_FALSE(QFileInfo::exists(codex)) << "later files are not touched";
        EXPECT_TRUE(
            test::namesContaining(QFileInfo(claude).absolutePath(), QStringLiteral("-tmp-")).isEmpty());
    }
}

} // namespace
} // namespace vellomark
