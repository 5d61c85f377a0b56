/*
 * Checks how the installer puts hook entries into the configuration files of Claude Code, Codex
 * and Cursor and takes them out again, on real files below a temporary home. The fixture hands out
 * a new installer for each call, so one call learns of an earlier one through the disk; a shared
 * counter only keeps generated names apart. Tests lay out files, install or uninstall, and compare
 * bytes, modes, links and the neighbouring names, where backups and leftover temporary files would
 * show. Refusals are provoked with file managers that fail on chosen names, act as another user or
 * write in between, and the checks then look for traces of a half-done change. The merging rules
 * are also tested on plain JSON values, without a file.
 */
#include "AgentMonitoring/Core/AgentHookInstaller.h"

#include "AgentIntegrationTestSupport.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QSet>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace vellomark {
namespace {

using Provider = AgentHookInstaller::Provider;
using InstallerError = AgentHookInstaller::InstallerError;
using Kind = InstallerError::Kind;

// Text that is not valid JSON, or whose root is not an object, comes back as an empty object
// instead of an error. A typo in a literal below therefore shows up as a failed comparison, not as
// a parse message.
QJsonObject parse(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The installer on a temporary home, with a helper source script, a fixed clock and
// counted suffixes.
class AgentHookInstallerTest : public test::IsolatedHomeTest {
protected:
    // The script is what an installation copies as the helper. Its text matters because tests
    // compare the installed helper with it byte for byte, and one test rewrites it to see the copy
    // follow.
    void SetUp() override { test::writeScript(helperSource(), "exit 0"); }

    // The source lies outside the data directory that receives the copy, so a test can delete or
    // change one of them without touching the other.
    QString helperSource() const { return home().path() + QStringLiteral("/app/VellomarkAgentHook"); }
    QString dataDirectory() const { return home().dataHome() + QStringLiteral("/Vellomark"); }

    // Each call builds a new installer, so a chain such as installer().install(...) followed by
    // installer().hasInstalledHook(...) proves that the answer comes from the files and not from
    // something the first object remembered. An empty `dataDirectoryPath` stands for the default
    // data directory.
    AgentHookInstaller installer(std::shared_ptr<const FileManager> files = FileManager::system(),
                                 QString dataDirectoryPath = {}) const
    {
        return installerAt(home().path(), std::move(files), std::move(dataDirectoryPath));
    }

    // An installer whose agents' files lie below `homeDirectory` (one home per case).
    AgentHookInstaller installerAt(const QString& homeDirectory,
                                   std::shared_ptr<const FileManager> files = FileManager::system(),
                                   QString dataDirectoryPath = {}) const
    {
        // The clock is fixed at 1700000000000 ms, so names made in one test differ only by their
        // suffix, and a test can spell out a full backup name. The lambda holds its own pointer to
        // the counter, which lets this const method hand out S1, S2, S3 and so on across separate
        // installers.
        return AgentHookInstaller(
            homeDirectory, dataDirectoryPath.isEmpty() ? dataDirectory() : dataDirectoryPath, helperSource(),
            std::move(files), [] { return QDateTime::fromMSecsSinceEpoch(1700000000000LL, Qt::UTC); },
            [counter = suffixes] { return QStringLiteral("S%1").arg(++*counter); });
    }

    // A fresh home folder for one case of a table.
    QString caseHome(int index) const
    {
        // Separate homes keep the files of one table case from being the starting state of the
        // next. The data directory does not follow along: unless a case passes its own to
        // installerAt, the cases of a test share one installed helper.
        const QString path = home().path() + QStringLiteral("/case%1").arg(index);
        QDir().mkpath(path);
        return path;
    }

    // Suffixes stay unique across the installers of one test.
    std::shared_ptr<int> suffixes = std::make_shared<int>(0);

    // The entry contains the full helper command, so it holds for the default data directory only.
    // The configuration home plays no part in it, which is why it also fits installers made for a
    // case's home.
    QJsonObject entry(Provider provider) const { return installer().ownedEntry(provider); }

    QStringList backups(Provider provider) const
    {
        // This looks beside the path the agent opens. When that path is a link, the backups are
        // expected beside the link's target instead, so tests with links call backupsOf on the
        // target and expect this list to be empty.
        return backupsOf(installer().configurationPath(provider));
    }

    // The backups beside the file at `path` (named after it).
    static QStringList backupsOf(const QString& path)
    {
        // The file's own name is part of the search, so backups of another file in the same folder
        // are not counted.
        const QFileInfo file(path);
        return test::namesContaining(file.absolutePath(),
                                     file.fileName() + QStringLiteral(".vellomark-backup-"));
    }
};

// The exact texts are fixed here because later tests build their expected files from hookCommand
// and ownedEntry themselves. A change in the command or in an entry's shape would pass there
// unnoticed and is caught in this test.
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
    // Two shapes exist: Cursor takes a flat entry, while the other agents take a group with a
    // matcher and an inner list of hooks. The extra parentheses around the expected object are
    // needed because the preprocessor does not treat braces as grouping and would split the
    // macro's arguments at the commas.
    EXPECT_EQ(made.ownedEntry(Provider::Cursor),
              (QJsonObject{{"command", made.hookCommand(Provider::Cursor)}, {"timeout", 2}}));
    const QJsonObject hook{
        {"type", "command"}, {"command", made.hookCommand(Provider::ClaudeCode)}, {"timeout", 2}};
    EXPECT_EQ(made.ownedEntry(Provider::ClaudeCode),
              (QJsonObject{{"matcher", ""}, {"hooks", QJsonArray{hook}}}));

    // A single quote in the path is closed, escaped and reopened.
    const AgentHookInstaller quoted =
        installer(FileManager::system(), home().path() + QStringLiteral("/it's"));
    // Inside single quotes a shell takes every character literally, so a quote cannot be escaped
    // there. The path /it's becomes '/it', then \', then 's...', which the shell joins into one
    // word again. The doubled backslash in the literal is one backslash in the command.
    EXPECT_EQ(
        quoted.hookCommand(Provider::ClaudeCode),
        QStringLiteral("'") + home().path() +
            QStringLiteral("/it'\\''s/AgentIntegration/bin/VellomarkAgentHook' --provider CLAUDE_CODE"));
}

// merged() is called on values alone, so these rules are tested without reading or writing a file.
// Each case compares the whole returned root, so a member that was added, lost or moved within a
// list fails the case.
TEST_F(AgentHookInstallerTest, MergingKeepsEveryOtherEntryInItsOrder)
{
    const QJsonObject owned = entry(Provider::ClaudeCode);
    const QJsonObject userHook = parse(R"({"matcher":"","hooks":[{"type":"command","command":"notify"}]})");
    // The installer's own entry with another timeout belongs to the user.
    QJsonObject otherTimeout = owned;
    // Qt's JSON getters return copies, so a change to the inner hook has to be put back level by
    // level: hook into list, list into entry. Leaving out one of these steps would keep the
    // timeout at 2 and make the entry equal to the owned one, and the cases using it would test
    // nothing.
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
    // The user's entry comes first and ours last. In the case that starts with Stop as [owned,
    // userHook], taking ours out leaves [userHook] and adding it again gives [userHook, owned].
    const QJsonArray both{userHook, owned};
    // These are the four events Claude Code's entry is installed for. QJsonObject compares members
    // regardless of the order they were written in, so the order that these cases check is the one
    // inside each event's list.
    const QJsonObject allOwned{{"UserPromptSubmit", QJsonArray{owned}},
                               {"Stop", QJsonArray{owned}},
                               {"StopFailure", QJsonArray{owned}},
                               {"SessionEnd", QJsonArray{owned}}};
    // Removal drops an event whose list becomes empty but keeps the "hooks" object itself. With
    // Stop as [userHook, owned, otherTimeout] and SessionEnd as [owned], uninstalling gives Stop
    // as [userHook, otherTimeout] and no SessionEnd. The entry with timeout 5 is not equal to
    // ours, so both directions leave it where it is.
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
    // Cursor has three events, and its names begin with a small letter, unlike those of the other
    // two agents.
    const QJsonObject cursorHooks{{"beforeSubmitPrompt", QJsonArray{cursor}},
                                  {"stop", QJsonArray{cursor}},
                                  {"sessionEnd", QJsonArray{cursor}}};
    // Three roots show the rule for "version": without one, installing adds 1; a 2 that is already
    // there stays 2; and removal from a root without a version does not bring one in.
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

// Codex knows the user's trust in a hook by its event, group index and handler index: our
// group never leaves a place that a later group would slide into.
TEST_F(AgentHookInstallerTest, CodexGroupsKeepTheirPlaces)
{
    const QJsonObject owned = entry(Provider::Codex);
    // A group with an empty hook list takes up an index but has no command to run. That makes it
    // fit to hold the place of our group when the user's groups follow it.
    const QJsonObject empty = parse(R"({"hooks":[]})");
    const QJsonObject first = parse(R"({"hooks":[{"type":"command","command":"lint"}]})");
    const QJsonObject second = parse(R"({"matcher":"","hooks":[{"type":"command","command":"say done"}]})");
    struct Case {
        const char* name;
        QJsonArray stop;
        bool installing;
        QJsonArray expected;
    };
    // An example for two copies: in {owned, owned, first} the first copy stays at index 0 and the
    // second turns into an empty group, so the user's group keeps index 2. In {owned, first,
    // owned} nothing follows the second copy, so it can be dropped without moving a group.
    const Case cases[] = {
        {"removed before a user group: an empty group keeps the place",
         {owned, first, second},
         false,
         {empty, first, second}},
        {"removed last: nothing is left in its place", {first, owned}, false, {first}},
        {"installed where it was: nothing moves", {owned, first}, true, {owned, first}},
        {"installed into the place it left", {empty, first}, true, {owned, first}},
        {"installed after the user's groups when no place is free",
         {first, second},
         true,
         {first, second, owned}},
        {"a second copy gives up its place", {owned, owned, first}, true, {owned, empty, first}},
        {"a second copy at the end goes", {owned, first, owned}, true, {owned, first}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Installing also fills Codex's other events in the result, so only the Stop list is
        // compared here.
        const QJsonObject result = installer().merged({{"hooks", QJsonObject{{"Stop", c.stop}}}},
                                                      Provider::Codex, c.installing, QStringLiteral("f"));
        EXPECT_EQ(result.value("hooks").toObject().value("Stop").toArray(), c.expected);
    }

    // Through the file: the user's hook added after ours keeps index 1 once ours is removed,
    // and a later installation takes its old place back.
    installer().install({Provider::Codex});
    const QString path = installer().configurationPath(Provider::Codex);
    // The user's edit is imitated by reading the file, changing copies of its values and writing
    // them back from the inside out. Afterwards Stop holds our group at index 0 and the user's at
    // index 1.
    QJsonObject root = test::readObject(path);
    QJsonObject hooks = root.value("hooks").toObject();
    QJsonArray stop = hooks.value("Stop").toArray();
    stop.append(second);
    hooks.insert("Stop", stop);
    root.insert("hooks", hooks);
    test::writeFile(path, QJsonDocument(root).toJson());
    installer().uninstall({Provider::Codex}, false);
    // The other events held nothing but our group and are gone as a whole. In Stop the user's
    // group follows ours, so an empty group stays at index 0 and keeps the user's at index 1.
    EXPECT_EQ(test::readObject(path).value("hooks").toObject(),
              (QJsonObject{{"Stop", QJsonArray{empty, second}}}));
    installer().install({Provider::Codex});
    EXPECT_EQ(test::readObject(path).value("hooks").toObject().value("Stop").toArray(),
              (QJsonArray{owned, second}));
}

// Only Claude Code has a file beforehand, so a single call shows both ways of writing: a file that
// exists keeps its mode and gets a backup, while one that is created is private and has nothing to
// back up.
TEST_F(AgentHookInstallerTest, InstallWritesFilesHelperAndBackupsWithTheRightPermissions)
{
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    // The text ends without a line feed on purpose, because the test later checks that the
    // rewritten file still ends in two closing braces.
    const QByteArray original = R"({"apiKeyHelper": "secret", "hooks": {"Stop": []}})";
    test::writeFile(claude, original, 0640);

    const auto result = installer().install({Provider::ClaudeCode, Provider::Codex, Provider::Cursor});
    EXPECT_EQ(result.helperPath, installer().installedHelperPath());
    // Codex reports PendingHooksTrust rather than Installed, although its entries are written just
    // as well: the loop below expects hasInstalledHook to be true for it too. A caller must not
    // read the pending state as a failed installation.
    EXPECT_EQ(result.providerStates,
              (QMap<Provider, AgentHookInstaller::ProviderState>{
                  {Provider::ClaudeCode, AgentHookInstaller::ProviderState::Installed},
                  {Provider::Codex, AgentHookInstaller::ProviderState::PendingHooksTrust},
                  {Provider::Cursor, AgentHookInstaller::ProviderState::Installed}}));
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        EXPECT_TRUE(installer().hasInstalledHook(provider));
    }
    // New files end with a line feed; the user's file ends as it did.
    EXPECT_TRUE(test::readBytes(installer().configurationPath(Provider::Codex)).endsWith("}\n"));
    EXPECT_TRUE(test::readBytes(claude).endsWith("}}"));
    EXPECT_EQ(test::modeOf(installer().installedHelperPath()), 0755u);
    EXPECT_EQ(test::readBytes(installer().installedHelperPath()), test::readBytes(helperSource()));
    // The rewritten file keeps its mode; new files are private; slashes are not escaped.
    EXPECT_EQ(test::modeOf(claude), 0640u);
    EXPECT_EQ(test::modeOf(installer().configurationPath(Provider::Codex)), 0600u);
    // Codex also ends interrupted turns and sessions through the helper.
    EXPECT_EQ(
        test::readObject(installer().configurationPath(Provider::Codex)).value("hooks").toObject().keys(),
        (QStringList{"Interrupt", "SessionEnd", "Stop", "UserPromptSubmit"}));
    EXPECT_TRUE(test::readBytes(claude).contains(dataDirectory().toUtf8()));
    EXPECT_EQ(test::readObject(claude).value("apiKeyHelper"), QJsonValue("secret"));

    // One backup of the file that existed, with its bytes and never a wider mode. It is made
    // right before the rename, after the temporary file (suffixes: helper, temporary, backup).
    ASSERT_EQ(backups(Provider::ClaudeCode),
              QStringList{QStringLiteral("settings.json.vellomark-backup-1700000000000-S3")});
    // first() needs a list that is not empty. The ASSERT above ends the test before this line if
    // the single expected backup is not there.
    const QString backup = QFileInfo(claude).absolutePath() + u'/' + backups(Provider::ClaudeCode).first();
    EXPECT_EQ(test::readBytes(backup), original);
    EXPECT_EQ(test::modeOf(backup), 0640u);
    EXPECT_TRUE(backups(Provider::Codex).isEmpty());
    // Temporary files are written next to the file they replace, so both the configuration's
    // folder and the helper's folder are searched for leftovers.
    for (const QString& folder :
         {QFileInfo(claude).absolutePath(), QFileInfo(result.helperPath).absolutePath()}) {
        EXPECT_TRUE(test::namesContaining(folder, QStringLiteral("-tmp-")).isEmpty()) << folder.toStdString();
    }

    // Installing again writes nothing and backs nothing up; the helper is replaced.
    const QByteArray written = test::readBytes(claude);
    // The helper's text has to change before the second installation. With the same text, a helper
    // that was copied again could not be told from one that was left as it was.
    test::writeScript(helperSource(), "exit 1");
    installer().install({Provider::ClaudeCode});
    EXPECT_EQ(test::readBytes(claude), written);
    EXPECT_EQ(backups(Provider::ClaudeCode).size(), 1);
    EXPECT_EQ(test::readBytes(installer().installedHelperPath()), test::readBytes(helperSource()));

    // A partial state reads as not installed.
    QJsonObject root = test::readObject(claude);
    QJsonObject hooks = root.value("hooks").toObject();
    // One of Claude Code's four events without our entry is enough for the answer to be no, even
    // though the other three are still complete.
    hooks.remove("SessionEnd");
    root.insert("hooks", hooks);
    test::writeFile(claude, QJsonDocument(root).toJson());
    EXPECT_FALSE(installer().hasInstalledHook(Provider::ClaudeCode));
    // Codex's file is untouched at this point. Its answer turns to no because the helper is gone,
    // so hasInstalledHook depends on both the entries and the program they run.
    QFile::remove(installer().installedHelperPath());
    EXPECT_FALSE(installer().hasInstalledHook(Provider::Codex));
}

// Claude Code's file is the bad one and Codex's is fine, yet the call has to end with neither
// changed and no helper installed. That holds only if all files are read and checked before the
// first one is written, and the test asks it of removal as well as installation.
TEST_F(AgentHookInstallerTest, UnusableFilesAreLeftAloneAndNothingIsWritten)
{
    struct Case {
        const char* name;
        QByteArray contents;
        Kind kind;
        // Filled in for the incompatible cases alone, as the dotted path to the value with the
        // wrong type, such as hooks.Stop. For the other kinds the trouble is not tied to one value
        // and the key is empty.
        QString key;
    };
    const Case cases[] = {
        {"not JSON", "{\"hooks\": ", Kind::MalformedConfiguration, {}},
        {"an empty file", "", Kind::MalformedConfiguration, {}},
        {"an array root", "[]", Kind::MalformedConfiguration, {}},
        {"hooks as an array", R"({"hooks": []})", Kind::IncompatibleConfiguration, QStringLiteral("hooks")},
        {"an event as an object", R"({"hooks": {"Stop": {}}})", Kind::IncompatibleConfiguration,
         QStringLiteral("hooks.Stop")},
        // Written back, only the last of two equal keys would stay.
        {"a key twice", R"({"hooks": {}, "hooks": {"Stop": []}})", Kind::DuplicateKeys, {}},
        {"a key twice, once escaped", R"({"model": "a", "mod\u0065l": "b"})", Kind::DuplicateKeys, {}},
        {"a key twice deep inside",
         R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "type": "command"}]}]}})",
         Kind::DuplicateKeys,
         {}},
    };
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    const QString codex = installer().configurationPath(Provider::Codex);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::writeFile(claude, testCase.contents);
        // An empty object is a usable configuration. Had the call gone on to Codex, installing
        // would have filled this file, so finding it unchanged shows that the call stopped
        // earlier.
        test::writeFile(codex, "{}");
        for (const bool installing : {true, false}) {
            try {
                if (installing) {
                    installer().install({Provider::ClaudeCode, Provider::Codex});
                } else {
                    installer().uninstall({Provider::ClaudeCode, Provider::Codex}, true);
                }
                // ADD_FAILURE records the failure and carries on, so the checks for written files
                // below still run and show what the unexpected success did to the disk.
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

// Reading a file into Qt's JSON values and writing it back would change such numbers.
// 9223372036854775808 is one past the largest signed 64-bit integer, 1e400 is beyond the largest
// double of about 1.8e308, and -2.5E-400 would become zero. 9007199254740993 is 2 to the power of
// 53 plus 1: an integer type holds it, a double rounds it.
TEST_F(AgentHookInstallerTest, TheRewrittenFileKeepsEveryNumberAsWritten)
{
    // Numbers that a double or a 64-bit integer cannot hold, and equal keys in different
    // objects (which are no duplicates).
    const QByteArray numbers[] = {"123456789012345678901234567890",
                                  "9223372036854775808",
                                  "-9223372036854775809",
                                  "1e400",
                                  "-2.5E-400",
                                  "18446744073709551616"};
    // Keys sorted as the installer writes them, so the text can be compared.
    const QByteArray original =
        R"({"limits": {"below": -9223372036854775809, "big": 123456789012345678901234567890,)"
        R"( "huge": 1e400, "list": [18446744073709551616, 7], "past": 9223372036854775808,)"
        R"( "tiny": -2.5E-400}, "model": "opus", "nested": {"model": 1}, "plain": 9007199254740993})";
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    test::writeFile(claude, original);

    installer().install({Provider::ClaudeCode});
    EXPECT_TRUE(installer().hasInstalledHook(Provider::ClaudeCode));
    const QByteArray installed = test::readBytes(claude);
    // Each number must touch a separator, so a number that merely contains the expected digits
    // does not pass so easily. Three forms are needed because the numbers stand in different
    // places: 18446744073709551616 opens a list and has no colon before it, so it is found by the
    // comma that follows it.
    for (const QByteArray& number : numbers) {
        EXPECT_TRUE(installed.contains(": " + number) || installed.contains(number + ",") ||
                    installed.contains(number + "\n"))
            << number.toStdString() << "\n"
            << installed.toStdString();
    }
    EXPECT_TRUE(installed.contains("9007199254740993"));
    EXPECT_FALSE(installed.contains("vellomark-number"));

    // The original had no "hooks" member, and removal leaves an empty one. The expected text is
    // therefore the original without its closing brace, followed by the empty member and a new
    // brace.
    installer().uninstall({Provider::ClaudeCode}, true);
    const QByteArray removed = test::readBytes(claude);
    for (const QByteArray& number : numbers) {
        EXPECT_TRUE(removed.contains(number)) << number.toStdString();
    }
    // Apart from the empty "hooks" left behind, the text is the same.
    EXPECT_EQ(removed, original.chopped(1) + R"(, "hooks": {}})");
}

// The user's file is changed as text: every byte outside our entries stays (a byte-order
// mark, CRLF line ends, the indentation, member order, numbers as written), and our entries
// are written in the file's style. Taken out again, the file is the one the user wrote.
TEST_F(AgentHookInstallerTest, EachAgentsFileChangesOnlyWhereOurEntriesGo)
{
    const QByteArray newline = "\r\n";
    for (const Provider provider : AgentHookInstaller::kAllProviders) {
        SCOPED_TRACE(AgentHookInstaller::toRaw(provider).toStdString());
        const bool nested = provider != Provider::Cursor;
        // The user's entry carries spellings that a parse and a rewrite would lose: 1.50 would
        // become 1.5, and 1E+1 would become 10. If such an entry survives byte for byte, it was
        // not written anew.
        const QByteArray userEntry = nested ? R"({"matcher": "Bash", "hooks": [{"type": "command", )"
                                              R"("command": "notify-send done", "timeout": 1.50}]})"
                                            : R"({"command": "say 1E+3", "timeout": 1E+1})";
        // Our entry as it must appear, twelve spaces deep.
        const QByteArray command = installer().hookCommand(provider).toUtf8();
        // Depth counts from our entry, which itself stands twelve spaces in: depth 1 gives 16
        // spaces and depth 3 gives 24. Each line ends in CRLF like the rest of the file.
        const auto line = [&](int depth, const QByteArray& text) {
            return QByteArray(12 + 4 * depth, ' ') + text + newline;
        };
        // The text starts at the brace, without indentation, and ends without a line break. The
        // loop over the events adds both, because what stands around the entry depends on its
        // neighbours.
        const QByteArray owned =
            nested ? "{" + newline + line(1, R"("matcher": "",)") + line(1, R"("hooks": [)") + line(2, "{") +
                         line(3, R"("type": "command",)") + line(3, R"("command": ")" + command + R"(",)") +
                         line(3, R"("timeout": 2)") + line(2, "}") + line(1, "]") + QByteArray(12, ' ') + "}"
                   : "{" + newline + line(1, R"("command": ")" + command + R"(",)") +
                         line(1, R"("timeout": 2)") + QByteArray(12, ' ') + "}";
        // The original and the expected text grow side by side from here on. They get the same
        // pieces except inside the event loop, so the difference between them is exactly what an
        // installation may add.
        QByteArray original = "\xEF\xBB\xBF{" + newline + R"(    "zeta": -0,)" + newline +
                              R"(    "alpha": [1.0e-7, 1E+3, 1.50, 123456789012345678901234567890],)" +
                              newline;
        QByteArray expected = original;
        if (provider == Provider::Cursor) {
            // Cursor's file has its version already, written as 1.0. The installer must neither
            // add a second one nor rewrite this one as 1.
            for (QByteArray* text : {&original, &expected}) {
                *text += R"(    "version": 1.0,)" + newline;
            }
        }
        for (QByteArray* text : {&original, &expected}) {
            *text += R"(    "hooks": {)" + newline;
        }
        // The comma belongs directly after the user's entry and our entry goes on lines of its
        // own. Both are part of the insertion, and removal has to take both back or the list would
        // end in a stray comma.
        for (const QString& event : AgentHookInstaller::hookEvents(provider)) {
            const QByteArray opening =
                R"(        ")" + event.toUtf8() + R"(": [)" + newline + "            " + userEntry;
            original += opening + newline + "        ]," + newline;
            expected += opening + "," + newline + "            " + owned + newline + "        ]," + newline;
        }
        // Notification is not one of our events, so its empty list has to survive a removal,
        // although an event list of ours that runs empty is dropped. The member after "hooks"
        // shows that the text behind the edited part stays as well.
        const QByteArray closing = R"(        "Notification": [])" + newline + "    }," + newline +
                                   R"(    "mid": 9007199254740993)" + newline + "}" + newline;
        original += closing;
        expected += closing;

        const QString path = installer().configurationPath(provider);
        test::writeFile(path, original, 0600);
        installer().install({provider});
        EXPECT_EQ(test::readBytes(path), expected) << test::readBytes(path).toStdString();
        EXPECT_TRUE(installer().hasInstalledHook(provider));
        // Here the file comes back exactly, with no empty "hooks" left over, because the object
        // and each event list were there before and still hold the user's entries. For Codex no
        // empty group stays behind either, since our group was the last one in its list.
        installer().uninstall({provider}, true);
        EXPECT_EQ(test::readBytes(path), original);
    }
}

// A folder, a FIFO, a link to a device or a file over the size limit stands where an agent's
// file belongs: it is left alone, and the reason names what it is.
TEST_F(AgentHookInstallerTest, AFileOfTheWrongKindIsNamedForWhatItIs)
{
    using Reason = AgentHookProblem::Reason;
    struct Case {
        const char* name;
        std::function<void(const QString& path)> lay;
        Kind kind;
        Reason reason;
    };
    // The kind of file has to be found out before its contents are read. Opening a FIFO for
    // reading normally waits until a writer appears, and /dev/zero never ends, so an installer
    // that simply read the path would hang on these cases instead of failing.
    const Case cases[] = {
        {"a folder", [](const QString& path) { QDir().mkpath(path); }, Kind::NotRegularFile,
         Reason::NotRegularFile},
        {"a FIFO",
         [](const QString& path) {
             // mkfifo creates the FIFO but not the folders above it. The ASSERT that follows
             // leaves only this lambda when it fails, and it compiles because the lambda returns
             // nothing.
             QDir().mkpath(QFileInfo(path).absolutePath());
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         Kind::NotRegularFile, Reason::NotRegularFile},
        {"a link to /dev/zero",
         [](const QString& path) { test::makeLink(QStringLiteral("/dev/zero"), path); }, Kind::NotRegularFile,
         Reason::NotRegularFile},
        {"a 50 MB file",
         [](const QString& path) {
             test::writeFile(path, "{}");
             // Only the size counts here: 50 x 1024 x 1024 is 52,428,800 bytes. The file begins
             // with a valid empty object, so a reader that looked at the beginning alone would
             // find nothing wrong.
             ASSERT_TRUE(QFile::resize(path, 50LL * 1024 * 1024));
         },
         Kind::TooLarge, Reason::TooLarge},
    };
    int index = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString caseRoot = caseHome(index++);
        const AgentHookInstaller made = installerAt(caseRoot);
        const QString path = made.configurationPath(Provider::ClaudeCode);
        testCase.lay(path);
        const QFileInfo before(path);
        for (const bool installing : {true, false}) {
            try {
                if (installing) {
                    made.install({Provider::ClaudeCode});
                } else {
                    made.uninstall({Provider::ClaudeCode}, false);
                }
                ADD_FAILURE() << "no error";
            } catch (const InstallerError& error) {
                // The exception and its problem() must agree on the path and the reason. The word
                // JSON must not appear in the message, as it would send the user looking for a
                // syntax error in something that is not a readable settings file.
                EXPECT_EQ(error, InstallerError(testCase.kind, path));
                EXPECT_EQ(error.problem(), (AgentHookProblem{testCase.reason, path, {}}));
                EXPECT_FALSE(error.errorDescription().contains(QStringLiteral("JSON")));
            }
        }
        // installationProblem gives the same reason as a return value instead of an exception, so
        // the state can be asked for without starting an installation.
        EXPECT_EQ(made.installationProblem(Provider::ClaudeCode),
                  (AgentHookProblem{testCase.reason, path, {}}));
        EXPECT_FALSE(made.hasInstalledHook(Provider::ClaudeCode));
        const QFileInfo after(path);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_TRUE(backupsOf(path).isEmpty());
    }
}

// A settings file with a second name (a hard link kept by a dotfiles tool) is written in
// place after its backup: both names show the new text, and stay one file.
TEST_F(AgentHookInstallerTest, AHardLinkedFileIsWrittenInPlace)
{
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    const QString other = home().path() + QStringLiteral("/dotfiles/settings.json");
    const QByteArray original = R"({"model": "opus"})";
    test::writeFile(claude, original, 0640);
    QDir().mkpath(QFileInfo(other).absolutePath());
    // A hard link needs both names on one file system, which holds here as both lie below the
    // temporary home. Replacing the file by a rename would give the first name a new file and
    // leave the second name on the old one.
    ASSERT_EQ(::link(QFile::encodeName(claude).constData(), QFile::encodeName(other).constData()), 0);

    installer().install({Provider::ClaudeCode});
    EXPECT_TRUE(installer().hasInstalledHook(Provider::ClaudeCode));
    EXPECT_EQ(test::readBytes(other), test::readBytes(claude));
    struct stat first {};
    struct stat second {};
    ASSERT_EQ(::stat(QFile::encodeName(claude).constData(), &first), 0);
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &second), 0);
    // The same inode number and a link count of 2 prove that the names still share one file. Equal
    // bytes alone would not, since two separate copies would pass that check too. The mask 07777
    // removes the file type from st_mode and leaves the permission bits.
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(first.st_nlink, 2u);
    EXPECT_EQ(first.st_mode & 07777, 0640u);
    ASSERT_EQ(backups(Provider::ClaudeCode).size(), 1);
    EXPECT_EQ(
        test::readBytes(QFileInfo(claude).absolutePath() + u'/' + backups(Provider::ClaudeCode).first()),
        original);
    EXPECT_TRUE(test::namesContaining(QFileInfo(claude).absolutePath(), QStringLiteral("-tmp-")).isEmpty());

    installer().uninstall({Provider::ClaudeCode}, true);
    EXPECT_EQ(test::readBytes(other), original.chopped(1) + R"(, "hooks": {}})");
    EXPECT_EQ(test::readBytes(claude), test::readBytes(other));
}

// A file made anew gets the group of the process as a rule, so the file's group has to be carried
// over on purpose to both the replacement and the backup. The test needs a group that differs from
// the process's own, or the check would pass without that work.
TEST_F(AgentHookInstallerTest, TheRewrittenFileAndItsBackupKeepTheFilesGroup)
{
    // A group this process may give a file: any as root, else one of its other groups.
    std::optional<gid_t> group;
    // Root may give a file a group number that no entry in the system names, so a fixed one will
    // do. Other users may only choose among the groups they belong to.
    if (::geteuid() == 0) {
        group = 54321;
    } else {
        gid_t groups[64];
        // getgroups returns -1 on an error, including when there are more than 64 groups. The loop
        // then does not run, no group is chosen, and the test is skipped instead of failing.
        const int count = ::getgroups(64, groups);
        for (int index = 0; index < count; ++index) {
            if (groups[index] != ::getegid()) {
                group = groups[index];
            }
        }
    }
    if (!group) {
        GTEST_SKIP() << "this user has no second group to give a file";
    }
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    test::writeFile(claude, R"({"model": "opus"})", 0640);
    // A user id of -1 tells chown to leave the owner alone, so only the group changes.
    ASSERT_EQ(::chown(QFile::encodeName(claude).constData(), static_cast<uid_t>(-1), *group), 0);

    installer().install({Provider::ClaudeCode});
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(claude).constData(), &status), 0);
    EXPECT_EQ(status.st_gid, *group);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    const QString backup = QFileInfo(claude).absolutePath() + u'/' + backups(Provider::ClaudeCode).value(0);
    ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &status), 0);
    EXPECT_EQ(status.st_gid, *group);
}

// The messages are made from a kind, a path and a key without touching a file, so a made-up path
// serves. The last check reads what() instead of errorDescription, which covers the text that a
// handler for standard exceptions would see.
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
        // The error names the source that should have been copied, not the place it was meant for
        // and not Codex's configuration.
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
    // Neither of the two refused calls may leave a configuration behind, since its entries would
    // run a helper that was never installed.
    EXPECT_FALSE(QFileInfo::exists(installer().configurationPath(Provider::Codex)));
}

// The helper is shared by all agents, so removing one agent's entries raises the question whether
// another still needs it. The steps go through the answers in order: another agent uses it,
// another agent's file leaves it unclear, nobody uses it, and removal is forced.
TEST_F(AgentHookInstallerTest, UninstallRemovesOnlyOwnedEntriesAndTheHelperWhenNoneIsLeft)
{
    const QString codex = installer().configurationPath(Provider::Codex);
    installer().uninstall({Provider::Codex}, false);
    EXPECT_FALSE(QFileInfo::exists(codex)) << "a missing file is not created";

    installer().install({Provider::ClaudeCode, Provider::Codex});
    installer().uninstall({Provider::Codex}, false);
    EXPECT_EQ(test::readObject(codex), (QJsonObject{{"hooks", QJsonObject{}}}));
    // The installation created this file and had nothing to back up, so the one backup is the
    // installed version that the removal replaced.
    EXPECT_EQ(backups(Provider::Codex).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(installer().installedHelperPath())) << "Claude Code still uses it";

    // A Claude Code file without hooks may have been edited by hand: the helper stays.
    test::writeFile(installer().configurationPath(Provider::ClaudeCode), R"({"model": "opus"})");
    installer().uninstall({Provider::Codex}, false);
    EXPECT_EQ(backups(Provider::Codex).size(), 1) << "nothing to remove, nothing written";
    EXPECT_TRUE(QFileInfo::exists(installer().installedHelperPath()));

    // An empty "hooks" object counts as a clear statement that nothing runs, unlike the file above
    // that has no such member. That difference alone lets the same call delete the helper now; its
    // folder stays.
    test::writeFile(installer().configurationPath(Provider::ClaudeCode), R"({"hooks": {}})");
    installer().uninstall({Provider::Codex}, false);
    EXPECT_FALSE(QFileInfo::exists(installer().installedHelperPath()));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(installer().installedHelperPath()).absolutePath()));

    // Cursor's entry still runs the helper while Codex is being removed. Without force the helper
    // would have to stay; true as the second argument deletes it all the same.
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
    // The link's text is relative to the folder that holds the link: from .claude, ../dotfiles
    // leads to the dotfiles folder in the home. A rename onto the link's own path would replace
    // the link with a plain file and cut the connection to the target.
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/claude-settings.json"), link));

    installer().install({Provider::ClaudeCode});
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readObject(target).value("model"), QJsonValue("opus"));
    EXPECT_TRUE(installer().hasInstalledHook(Provider::ClaudeCode));
    EXPECT_EQ(test::modeOf(target), 0600u);
    EXPECT_EQ(backupsOf(target).size(), 1) << "beside the file it copies";
    EXPECT_TRUE(backups(Provider::ClaudeCode).isEmpty());
    EXPECT_TRUE(test::namesContaining(QFileInfo(target).absolutePath(), QStringLiteral("-tmp-")).isEmpty());
}

// Another program writes `victim` right after each of the first `times` temporary files.
std::shared_ptr<const FileManager> interfering(const QString& victim, int times)
{
    // The count sits behind a shared pointer because the callback captures its values as constants
    // and may be copied. All copies then count the same writes.
    auto writes = std::make_shared<int>(0);
    return std::make_shared<test::HookedFileManager>(nullptr, [victim, times, writes](const QString& path) {
        // The trigger is the temporary file for settings.json, so the victim changes after the
        // installer has planned its text and before it can put that text in place. The write below
        // goes straight to the disk and not through this file manager, so it does not set off the
        // callback again.
        if (path.contains(QStringLiteral(".settings.json-tmp-")) && *writes < times) {
            ++*writes;
            test::writeFile(victim, QStringLiteral(R"({"model": "edit %1"})").arg(*writes).toUtf8(), 0600);
        }
    });
}

// With one interference the first attempt is given up and the second starts from "edit 1". With
// two, both attempts are disturbed and the call fails. Had there been a third attempt, it would
// have met no interference and succeeded, so the error and the remaining "edit 2" also fix the
// limit at two attempts.
TEST_F(AgentHookInstallerTest, AChangeByAnotherWriterBeforeTheRenameIsNeverLost)
{
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    test::writeFile(claude, R"({"model": "before"})", 0600);

    // Changed once: planned again from the new contents.
    installer(interfering(claude, 1)).install({Provider::ClaudeCode});
    EXPECT_EQ(test::readObject(claude).value("model"), QJsonValue("edit 1"));
    EXPECT_TRUE(installer().hasInstalledHook(Provider::ClaudeCode));
    // The version that was replaced is backed up; the one the other writer replaced was never
    // ours to change.
    EXPECT_EQ(backups(Provider::ClaudeCode).size(), 1);

    // Changed at every attempt: the call fails and the other writer's file stays.
    try {
        // The file is reset so that our entries are missing again. With them still in place the
        // installer would have nothing to write and the interference would never be set off.
        test::writeFile(claude, "{}", 0600);
        installer(interfering(claude, 2)).install({Provider::ClaudeCode});
        ADD_FAILURE() << "no error";
    } catch (const InstallerError& error) {
        EXPECT_EQ(error, InstallerError(Kind::CannotWriteAtomically, claude));
    }
    EXPECT_EQ(test::readBytes(claude), R"({"model": "edit 2"})");
    EXPECT_TRUE(test::namesContaining(QFileInfo(claude).absolutePath(), QStringLiteral("-tmp-")).isEmpty());
}

// Each case makes writing fail for names that contain one piece of text, at three different steps:
// the backup, the new configuration and the helper copy. The first two report the configuration's
// path and the last one the helper's. All cases can share one home because each has to leave the
// file at "{}", the state the next one starts from.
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
            installer(test::failingFor(QString::fromLatin1(testCase.failing)))
                .install({Provider::ClaudeCode, Provider::Codex});
            ADD_FAILURE() << "no error";
        } catch (const InstallerError& error) {
            EXPECT_EQ(error, InstallerError(testCase.kind, testCase.path));
        }
        EXPECT_EQ(test::readBytes(claude), "{}");
        // Claude Code comes before Codex, so a failure at its file ends the call while Codex's
        // file does not exist yet.
        EXPECT_FALSE(QFileInfo::exists(codex)) << "later files are not touched";
        EXPECT_TRUE(
            test::namesContaining(QFileInfo(claude).absolutePath(), QStringLiteral("-tmp-")).isEmpty());
    }
}

// Dotfile managers link folders and files. A path is resolved as the system resolves it: the
// real folder first, then each link's text relative to the real folder that holds the link.
// Reading the links as text instead lands on the decoy.
TEST_F(AgentHookInstallerTest, LinkedDotfilesAreEditedWhereTheSystemFindsThem)
{
    struct Case {
        const char* name;
        std::function<void(const QString& home)> lay;
        QString real;  // below the case's home
        QString decoy; // below the case's home
    };
    // In the first case .claude leads to dotfiles/claude, so ../shared there means
    // dotfiles/shared; read as text from .claude it would mean shared in the home, where the decoy
    // lies. In the second case a.json really lies in dotfiles/deep/links, so ../real is
    // dotfiles/deep/real and not real in the home. An absolute link can be read in one way only
    // and has no decoy.
    const Case cases[] = {
        {"a linked folder holding a relative link with ..",
         [](const QString& home) {
             test::makeLink(QStringLiteral("dotfiles/claude"), home + QStringLiteral("/.claude"));
             test::makeLink(QStringLiteral("../shared/claude-settings.json"),
                            home + QStringLiteral("/dotfiles/claude/settings.json"));
         },
         QStringLiteral("/dotfiles/shared/claude-settings.json"),
         QStringLiteral("/shared/claude-settings.json")},
        {"a chain of links through a linked folder",
         [](const QString& home) {
             test::makeLink(QStringLiteral("../links/a.json"),
                            home + QStringLiteral("/.claude/settings.json"));
             test::makeLink(QStringLiteral("dotfiles/deep/links"), home + QStringLiteral("/links"));
             test::makeLink(QStringLiteral("../real/settings.json"),
                            home + QStringLiteral("/dotfiles/deep/links/a.json"));
         },
         QStringLiteral("/dotfiles/deep/real/settings.json"), QStringLiteral("/real/settings.json")},
        {"an absolute link",
         [](const QString& home) {
             test::makeLink(home + QStringLiteral("/elsewhere/settings.json"),
                            home + QStringLiteral("/.claude/settings.json"));
         },
         QStringLiteral("/elsewhere/settings.json"), QString()},
    };
    int index = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString caseRoot = caseHome(index++);
        const QString real = caseRoot + testCase.real;
        const QString decoy = testCase.decoy.isEmpty() ? QString() : caseRoot + testCase.decoy;
        test::writeFile(real, R"({"model": "opus"})", 0600);
        // The decoy is a valid configuration, so an installer that followed the wrong path would
        // edit it without an error. Its unchanged bytes and the lack of a backup beside it are
        // what reveal that mistake.
        if (!decoy.isEmpty()) {
            test::writeFile(decoy, R"({"decoy": true})", 0600);
        }
        testCase.lay(caseRoot);
        const AgentHookInstaller made = installerAt(caseRoot);
        const QString configuration = made.configurationPath(Provider::ClaudeCode);

        made.install({Provider::ClaudeCode});
        EXPECT_TRUE(made.hasInstalledHook(Provider::ClaudeCode));
        EXPECT_EQ(test::readObject(real).value("model"), QJsonValue("opus"));
        EXPECT_TRUE(test::readObject(real).value("hooks").toObject().contains("Stop"));
        EXPECT_TRUE(QFileInfo(configuration).isSymLink()) << "the link stays a link";
        EXPECT_EQ(backupsOf(real).size(), 1);
        // Temporary names start with a dot, as in .settings.json-tmp-, so hidden files must be
        // listed or a leftover would be overlooked. System adds links whose target does not exist.
        EXPECT_EQ(QDir(QFileInfo(configuration).absolutePath())
                      .entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("settings.json")})
            << "nothing is written beside the link";
        if (!decoy.isEmpty()) {
            EXPECT_EQ(test::readBytes(decoy), R"({"decoy": true})");
            EXPECT_TRUE(backupsOf(decoy).isEmpty());
        }

        made.uninstall({Provider::ClaudeCode}, true);
        EXPECT_FALSE(made.hasInstalledHook(Provider::ClaudeCode));
        // The comparison asks for an empty object and not for an absent member, so it also shows
        // that the removal reached the same file as the installation did.
        EXPECT_EQ(test::readObject(real).value("hooks"), QJsonValue(QJsonObject{})) << "removal finds them";
        EXPECT_EQ(test::readObject(real).value("model"), QJsonValue("opus"));
        if (!decoy.isEmpty()) {
            EXPECT_EQ(test::readBytes(decoy), R"({"decoy": true})");
        }
    }
}

// A configuration linked from an ordinary folder into a private one holds secrets: its
// backup stays in the private folder, never more open than the file itself.
TEST_F(AgentHookInstallerTest, ABackupStaysAsPrivateAsTheFileItCopies)
{
    int index = 0;
    // Even at 0644 the file is protected by its folder, which only the owner can enter. A backup
    // beside the link, in a folder with mode 0755, would lose that protection although its own
    // mode was copied faithfully.
    for (const mode_t mode : {mode_t(0644), mode_t(0640), mode_t(0600)}) {
        SCOPED_TRACE(mode);
        const QString caseRoot = caseHome(index++);
        const QString vault = caseRoot + QStringLiteral("/vault");
        const QString real = vault + QStringLiteral("/claude.json");
        const QByteArray original = R"({"env": {"ANTHROPIC_API_KEY": "secret"}})";
        test::writeFile(real, original, mode);
        ::chmod(QFile::encodeName(vault).constData(), 0700);
        const AgentHookInstaller made = installerAt(caseRoot);
        const QString link = made.configurationPath(Provider::ClaudeCode);
        QDir().mkpath(QFileInfo(link).absolutePath());
        ::chmod(QFile::encodeName(QFileInfo(link).absolutePath()).constData(), 0755);
        test::makeLink(real, link);

        made.install({Provider::ClaudeCode});
        EXPECT_TRUE(backupsOf(link).isEmpty()) << "nothing in the open folder of the link";
        const QStringList backups = backupsOf(real);
        ASSERT_EQ(backups.size(), 1);
        const QString backup = vault + u'/' + backups.first();
        EXPECT_EQ(test::readBytes(backup), original);
        // The modes must be equal, so a backup that is more closed than the file fails as well.
        // The folder's mode is compared too, as opening it up would expose the file and its backup
        // together.
        EXPECT_EQ(test::modeOf(backup), mode);
        EXPECT_EQ(test::modeOf(real), mode);
        EXPECT_EQ(test::modeOf(vault), 0700u);
    }
}

// Permission bits do not stop root and a rename ignores them: the installer checks the owner
// and the owner's write bit itself. Another local user is simulated by acting for a
// different user id than the one that made the files.
TEST_F(AgentHookInstallerTest, AFileTheUserProtectedIsNeverWritten)
{
    struct Case {
        const char* name;
        mode_t mode;
        mode_t folderMode;
        bool anotherUser;
        Kind kind;
        AgentHookProblem::Reason reason;
    };
    // The second pair of bits shows that being able to write to the folder does not count: with
    // 0700 a rename would work, yet the file's missing write bit decides. A file of another user
    // that is also read-only is reported as not owned, so ownership is the first of the two
    // checks.
    const Case cases[] = {
        {"read-only", 0444, 0755, false, Kind::ConfigurationReadOnly, AgentHookProblem::Reason::ReadOnly},
        {"readable and executable only", 0555, 0700, false, Kind::ConfigurationReadOnly,
         AgentHookProblem::Reason::ReadOnly},
        {"another user's file in a world-writable folder without the sticky bit", 0666, 0777, true,
         Kind::ConfigurationNotOwned, AgentHookProblem::Reason::NotOwned},
        {"another user's read-only file", 0444, 0755, true, Kind::ConfigurationNotOwned,
         AgentHookProblem::Reason::NotOwned},
    };
    int index = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString caseRoot = caseHome(index++);
        const std::shared_ptr<const FileManager> files =
            testCase.anotherUser ? test::asAnotherUser() : FileManager::system();
        // Two installers work on the same home. `made` acts for the user of the case, who may be a
        // stranger to the files, and `owner` acts for the user who made them, so the test can
        // reach an installed state that `made` itself must refuse to write.
        const AgentHookInstaller made = installerAt(caseRoot, files);
        const AgentHookInstaller owner = installerAt(caseRoot);
        const QString claude = made.configurationPath(Provider::ClaudeCode);
        const QString folder = QFileInfo(claude).absolutePath();
        const QByteArray original = R"({"model": "opus"})";
        test::writeFile(claude, original, testCase.mode);
        ::chmod(QFile::encodeName(folder).constData(), testCase.folderMode);
        // Called after the refused installation and after the refused removal, with the bytes
        // expected at that point. The search for backups and temporary names matters as much as
        // the bytes, since both would be written before the file is replaced.
        const auto leftAlone = [&](const QByteArray& bytes) {
            EXPECT_EQ(test::readBytes(claude), bytes);
            EXPECT_EQ(test::modeOf(claude), testCase.mode);
            EXPECT_TRUE(test::namesContaining(folder, QStringLiteral("vellomark-backup")).isEmpty());
            EXPECT_TRUE(test::namesContaining(folder, QStringLiteral("-tmp-")).isEmpty());
        };

        try {
            made.install({Provider::ClaudeCode, Provider::Codex});
            ADD_FAILURE() << "installed";
        } catch (const InstallerError& error) {
            EXPECT_EQ(error, InstallerError(testCase.kind, claude));
            EXPECT_EQ(error.problem(), (AgentHookProblem{testCase.reason, claude, {}}));
        }
        leftAlone(original);
        // Codex's file could have been created without trouble. That it was not shows that the
        // obstacle at Claude Code's file was found before the writing began.
        EXPECT_FALSE(QFileInfo::exists(made.configurationPath(Provider::Codex))) << "nothing was written";
        EXPECT_EQ(made.installationProblem(Provider::ClaudeCode),
                  (AgentHookProblem{testCase.reason, claude, {}}));
        EXPECT_EQ(made.installationProblem(Provider::Codex), std::nullopt);

        // Installed while it was writable: removal leaves it too, and keeps the helper.
        ::chmod(QFile::encodeName(claude).constData(), 0644);
        // The file is opened for writing for just this one call and then gets the mode of the case
        // back, so the removal below meets a protected file that contains our entries.
        owner.install({Provider::ClaudeCode});
        ::chmod(QFile::encodeName(claude).constData(), testCase.mode);
        // The installation just above made a backup of its own. It has to go, or leftAlone would
        // find it and blame the refused removal.
        QFile::remove(folder + u'/' + backupsOf(claude).value(0));
        const QByteArray installed = test::readBytes(claude);
        // The file is as protected as before, yet no problem is reported: our entries are all in
        // place, and an installation would not have to write. The protection matters only once a
        // change is needed.
        EXPECT_EQ(made.installationProblem(Provider::ClaudeCode), std::nullopt) << "nothing to write";
        try {
            made.uninstall({Provider::ClaudeCode}, false);
            ADD_FAILURE() << "removed";
        } catch (const InstallerError& error) {
            EXPECT_EQ(error, InstallerError(testCase.kind, claude));
        }
        leftAlone(installed);
        // This is true only while both the entries and the helper are there, so it also proves
        // that the refused removal did not delete the helper first.
        EXPECT_TRUE(owner.hasInstalledHook(Provider::ClaudeCode));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

// The user changed the installer's entry (another timeout or matcher, an extra argument,
// another event, the helper named from the home folder): the entry is theirs now and stays,
// and so does the helper it runs, until no configuration runs it any more.
TEST_F(AgentHookInstallerTest, AnEntryTheUserChangedKeepsTheHelperItRuns)
{
    // `entry` is taken by value, so the caller's copy stays as it is. Only the first hook of the
    // inner list is changed, which is enough because the installer's entry has exactly one.
    const auto changed = [](QJsonObject entry, const QString& member, const QJsonValue& value) {
        QJsonArray hooks = entry.value("hooks").toArray();
        QJsonObject hook = hooks.first().toObject();
        hook.insert(member, value);
        hooks.replace(0, hook);
        entry.insert("hooks", hooks);
        return entry;
    };
    // This spelling names the same program without containing its absolute path, so a plain search
    // for the installed path would miss it and delete a helper that is still in use. It is left
    // without quotes because a shell expands the tilde only outside them.
    const QString helperFromHome =
        QStringLiteral("~/") + QDir(home().path()).relativeFilePath(installer().installedHelperPath());
    struct Case {
        const char* name;
        Provider provider;
        QString event;
        std::function<QJsonObject(const QJsonObject& owned, const QString& command)> edit;
    };
    const Case cases[] = {
        {"another timeout", Provider::ClaudeCode, "Stop",
         [&](const QJsonObject& owned, const QString&) { return changed(owned, "timeout", 10); }},
        {"another matcher and an extra argument", Provider::Codex, "Stop",
         [&](QJsonObject owned, const QString& command) {
             owned.insert("matcher", "*");
             return changed(owned, "command", command + " --verbose");
         }},
        {"moved to an event of the user's", Provider::ClaudeCode, "Notification",
         [&](const QJsonObject& owned, const QString&) { return changed(owned, "timeout", 5); }},
        {"the helper named from the home folder", Provider::Codex, "UserPromptSubmit",
         [&](const QJsonObject& owned, const QString&) {
             return changed(owned, "command", helperFromHome + " --provider CODEX");
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each round has to install again: the round before ended with the helper deleted and with
        // one of the two files reduced to an empty "hooks" object.
        installer().install({Provider::ClaudeCode, Provider::Codex});
        const QString path = installer().configurationPath(testCase.provider);
        QJsonObject root = test::readObject(path);
        QJsonObject hooks = root.value("hooks").toObject();
        QJsonArray entries = hooks.value(testCase.event).toArray();
        // The changed entry is added beside the installer's own one and does not replace it. The
        // removal then has something to take out and something to leave in the same file.
        entries.append(testCase.edit(entry(testCase.provider), installer().hookCommand(testCase.provider)));
        hooks.insert(testCase.event, entries);
        root.insert("hooks", hooks);
        test::writeFile(path, QJsonDocument(root).toJson(), 0600);

        // The result lists the configurations that still run the helper. Claude Code and Codex are
        // both cleaned, but only the file with the changed entry is named; Cursor has no file and
        // does not appear.
        EXPECT_EQ(installer().uninstall({Provider::ClaudeCode, Provider::Codex, Provider::Cursor}, false),
                  QStringList{path});
        EXPECT_TRUE(FileManager::system()->isExecutableFile(installer().installedHelperPath()));
        // The entry that stayed does run the helper, but it does not count as an installed hook,
        // as it is no longer the one the installer writes.
        EXPECT_FALSE(installer().hasInstalledHook(testCase.provider));
        EXPECT_TRUE(test::readBytes(path).contains("VellomarkAgentHook")) << "the changed entry stays";

        // Once the user took their entry out, the helper goes with the next removal.
        test::writeFile(path, R"({"hooks": {}})", 0600);
        // An empty list means that no configuration runs the helper any more, and so it is deleted
        // without force. The other agents' files are taken into account as well, and the call
        // above left them without an entry.
        EXPECT_EQ(installer().uninstall({testCase.provider}, false), QStringList{});
        EXPECT_FALSE(QFileInfo::exists(installer().installedHelperPath()));
    }
}

// One backup per distinct contents: attempts that change nothing leave none, and installing
// and removing again and again keeps one copy of each version.
TEST_F(AgentHookInstallerTest, BackupsKeepOneCopyOfEachVersion)
{
    const QString claude = installer().configurationPath(Provider::ClaudeCode);
    const QByteArray original = R"({"model": "opus"})";
    test::writeFile(claude, original, 0600);
    // The backup is made after the temporary file, so an attempt that fails at the temporary file
    // never gets as far as copying. Three attempts would otherwise leave up to three equal
    // backups.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_THROW(installer(test::failingFor(QStringLiteral(".settings.json-tmp-")))
                         .install({Provider::ClaudeCode}),
                     InstallerError);
    }
    EXPECT_TRUE(backups(Provider::ClaudeCode).isEmpty()) << "a full disk changed nothing";
    EXPECT_EQ(test::readBytes(claude), original);

    // Call the user's text A, the installed one B and the one with empty hooks C. Round one backs
    // up A and then B; round two backs up C, and its removal finds B already kept. The four rounds
    // after that only meet B and C again, so the count stays at 3. The second installation in each
    // round changes nothing and needs no backup.
    for (int round = 0; round < 6; ++round) {
        installer().install({Provider::ClaudeCode});
        installer().install({Provider::ClaudeCode});
        installer().uninstall({Provider::ClaudeCode}, false);
    }
    // The user's version, the installed one and the one left after a removal.
    QSet<QByteArray> versions;
    for (const QString& name : backups(Provider::ClaudeCode)) {
        const QString backup = QFileInfo(claude).absolutePath() + u'/' + name;
        versions.insert(test::readBytes(backup));
        EXPECT_EQ(test::modeOf(backup), 0600u);
    }
    // Three files with three different contents mean that no version was copied twice. Either
    // number alone would not show that.
    EXPECT_EQ(backups(Provider::ClaudeCode).size(), 3);
    EXPECT_EQ(versions.size(), 3);
    EXPECT_TRUE(versions.contains(original));

    // A backup of the same bytes that is more open than the file does not serve.
    for (const QString& name : backups(Provider::ClaudeCode)) {
        ::chmod(QFile::encodeName(QFileInfo(claude).absolutePath() + u'/' + name).constData(), 0644);
    }
    // The loop ended with a removal, so the file holds the version with empty hooks at mode 0600.
    // Its backup has just been opened to 0644 and no longer counts, so a fourth copy is made
    // although the bytes are already there.
    installer().install({Provider::ClaudeCode});
    EXPECT_EQ(backups(Provider::ClaudeCode).size(), 4);
}

// Folders the installer creates are the owner's alone whatever the umask, and nothing is
// created along a link that points to nothing.
TEST_F(AgentHookInstallerTest, FoldersAreCreatedPrivateAndNeverAlongABrokenLink)
{
    const mode_t homeMode = test::modeOf(home().path());
    // With a umask of 0 the system takes nothing away from the mode a program asks for, so 0700
    // below must come from the installer itself. The umask belongs to the whole process and is put
    // back before the first check.
    const mode_t previous = ::umask(0);
    installer().install({Provider::ClaudeCode, Provider::Codex, Provider::Cursor});
    ::umask(previous);
    for (const QString& folder :
         {home().path() + QStringLiteral("/.claude"), home().path() + QStringLiteral("/.codex"),
          home().path() + QStringLiteral("/.cursor"), dataDirectory(),
          dataDirectory() + QStringLiteral("/AgentIntegration"),
          dataDirectory() + QStringLiteral("/AgentIntegration/bin")}) {
        EXPECT_EQ(test::modeOf(folder), 0700u) << folder.toStdString();
    }
    EXPECT_EQ(test::modeOf(home().path()), homeMode) << "an existing folder keeps its mode";

    struct Case {
        const char* name;
        std::function<void(const QString& home)> lay;
        QString missing;       // below the case's home: must not appear
        bool helperBehindLink; // the broken link is on the helper's way
    };
    // The cases break the path at different points: at the agent's folder, at the settings file,
    // in a circle of two links that has no end, and on the way to the helper. Creating folders
    // along such a link could fill the place where a disk or a dotfiles folder is mounted later.
    const Case cases[] = {
        {"a linked folder whose target is missing",
         [](const QString& home) {
             test::makeLink(QStringLiteral("dotfiles/claude"), home + QStringLiteral("/.claude"));
         },
         QStringLiteral("/dotfiles"), false},
        {"a linked file into a missing folder",
         [](const QString& home) {
             test::makeLink(QStringLiteral("../nowhere/deeper/settings.json"),
                            home + QStringLiteral("/.claude/settings.json"));
         },
         QStringLiteral("/nowhere"), false},
        {"a loop of links",
         [](const QString& home) {
             test::makeLink(QStringLiteral("other.json"), home + QStringLiteral("/.claude/settings.json"));
             test::makeLink(QStringLiteral("settings.json"), home + QStringLiteral("/.claude/other.json"));
         },
         QString(), false},
        {"the helper's folder linked to a missing one",
         [](const QString& home) {
             test::makeLink(QStringLiteral("../unmounted/Vellomark"),
                            home + QStringLiteral("/data/Vellomark"));
         },
         QStringLiteral("/unmounted"), true},
    };
    int index = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString caseRoot = caseHome(index++);
        testCase.lay(caseRoot);
        // The data directory moves into the case's home here, since the last case puts its broken
        // link exactly there. With the shared one, that link would not be on the helper's way.
        const AgentHookInstaller made =
            installerAt(caseRoot, FileManager::system(), caseRoot + QStringLiteral("/data/Vellomark"));
        // The error names the path as the installer knows it, at the link's side, and not the
        // target that does not exist. For the helper case that is the installed helper's path
        // instead of the configuration.
        const QString reported = testCase.helperBehindLink ? made.installedHelperPath()
                                                           : made.configurationPath(Provider::ClaudeCode);
        try {
            made.install({Provider::ClaudeCode});
            ADD_FAILURE() << "installed";
        } catch (const InstallerError& error) {
            EXPECT_EQ(error, InstallerError(Kind::BrokenLink, reported));
            EXPECT_EQ(error.problem().reason, AgentHookProblem::Reason::BrokenLink);
        }
        if (!testCase.missing.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(caseRoot + testCase.missing));
        }
        // installationProblem is asked about Claude Code's configuration, and in the helper case
        // nothing is wrong with that file, so the question is left out there.
        if (!testCase.helperBehindLink) {
            EXPECT_EQ(made.installationProblem(Provider::ClaudeCode),
                      (AgentHookProblem{AgentHookProblem::Reason::BrokenLink, reported, {}}));
        }
    }

    // A link to a missing file in a folder that exists is written as the system writes it.
    const QString caseRoot = caseHome(index);
    // `index` has passed all the cases, so this is a home of its own. What sets it apart from the
    // cases above is that the target's folder exists: only the file has to be created, at the end
    // of the link, and the link itself must stay.
    QDir().mkpath(caseRoot + QStringLiteral("/dotfiles"));
    test::makeLink(QStringLiteral("../dotfiles/settings.json"),
                   caseRoot + QStringLiteral("/.claude/settings.json"));
    installerAt(caseRoot).install({Provider::ClaudeCode});
    EXPECT_TRUE(installerAt(caseRoot).hasInstalledHook(Provider::ClaudeCode));
    EXPECT_TRUE(QFileInfo(caseRoot + QStringLiteral("/.claude/settings.json")).isSymLink());
    EXPECT_EQ(test::modeOf(caseRoot + QStringLiteral("/dotfiles/settings.json")), 0600u);
}

} // namespace
} // namespace vellomark
