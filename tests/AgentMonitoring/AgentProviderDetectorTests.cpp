/*
 * Checks how an installed agent is found, asked for its version and judged, using small shell
 * scripts in a temporary home as the agents' programs. The version parser and the list of search
 * folders are tested on their own first. The detector tests then follow the whole path: a resolver
 * picks an executable, a probe runs it within limits, the text is parsed and compared with the
 * provider's minimum, and the state of the configuration file is weighed in. Detectors are built
 * afresh and share only the files on disk, so a test writes its scripts before it calls detect().
 * The last tests run the probe directly against programs that hang or flood their output.
 */
#include "AgentMonitoring/Core/AgentProviderDetector.h"
#include "Platform/ExecutableSearchFolders.h"

#include "AgentIntegrationTestSupport.h"
#include "support/CapturedStandardOutputs.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vellomark {
namespace {

using Provider = AgentProviderDetector::Provider;
using Compatibility = AgentProviderDetector::Compatibility;
using ConfigurationStatus = AgentProviderDetector::ConfigurationStatus;
using Version = AgentProviderDetector::SemanticVersion;

// A probe that only a hang can reach; the one real time limit tested is injected small.
constexpr ProcessProbe::Limits kGenerous{std::chrono::milliseconds(test::kGenerousWaitMs),
                                         std::chrono::milliseconds(1000), 65536};

// A version needs at least two numbers joined by a dot, and a missing third number counts as 0.
TEST(AgentProviderDetectorVersionTest, TheFirstDottedNumberIsTheVersion)
{
    struct Case {
        const char* text;
        std::optional<Version> expected;
    };
    // "build 42" has no dot and gives nothing, and "codex-cli 0.116" gives 0.116.0. A first number
    // too large to hold makes the whole version unusable, while an overflowing third one falls
    // back to 0, so "1.2.99999999999999999999" is 1.2.0.
    const Case cases[] = {
        {"2.1.80 (Claude Code)", Version{2, 1, 80}},
        {"codex-cli 0.116", Version{0, 116, 0}},
        {"Cursor 2.3.0\nabcdef1\nx64", Version{2, 3, 0}},
        {"v12.4.7-beta", Version{12, 4, 7}},
        {"build 42", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999.1", std::nullopt},
        {"1.2.99999999999999999999", Version{1, 2, 0}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(AgentProviderDetector::parseVersion(QString::fromUtf8(testCase.text)), testCase.expected)
            << testCase.text;
    }
    // The minimum itself is accepted: 2.1.77 is below it and 2.1.78 equals it. The scripts in the
    // compatibility table further down print these same numbers, so a new minimum has to be
    // changed in both places.
    EXPECT_LT((Version{2, 1, 77}), AgentProviderDetector::minimumVersion(Provider::ClaudeCode));
    EXPECT_EQ((Version{2, 1, 78}), AgentProviderDetector::minimumVersion(Provider::ClaudeCode));
    EXPECT_EQ((Version{0, 116, 0}), AgentProviderDetector::minimumVersion(Provider::Codex));
    EXPECT_EQ((Version{2, 3, 0}), AgentProviderDetector::minimumVersion(Provider::Cursor));
}

TEST(ExecutableSearchFoldersTest, OnlyAbsoluteEntriesAreSearchedThenTheFixedFolders)
{
    test::ScopedHome home;
    const PosixFileManager files;
    FixedProcessEnvironment environment;
    // Of these six entries "bin", the empty one and "./x" are dropped as not absolute.
    // "/opt/tools/bin/" loses its slash, which makes the last entry a duplicate of it, so only
    // "/opt/tools/bin" and "/usr/bin" remain.
    environment.set(QStringLiteral("PATH"),
                    QStringLiteral("bin::/opt/tools/bin/:./x:/usr/bin:/opt/tools/bin"));
    // Compares the whole list, because its order decides which of two installed programs is found
    // first: the user's PATH comes before the fixed folders.
    EXPECT_EQ(
        ExecutableSearchFolders::forUser(environment, home.path(), files),
        (QStringList{QStringLiteral("/opt/tools/bin"), QStringLiteral("/usr/bin"),
                     home.path() + QStringLiteral("/.local/bin"),
                     home.path() + QStringLiteral("/.npm-global/bin"), QStringLiteral("/usr/local/bin")}));

    // npm's global prefix: the environment first, else ~/.npmrc.
    test::writeFile(home.path() + QStringLiteral("/.npmrc"), "registry=https://x\nprefix = ~/npm-prefix\n");
    // With no PATH set, the list starts with the fixed folders: "~/.local/bin" at index 0 and
    // npm's folder at index 1. The prefix is read despite the spaces around "=", its "~" becomes
    // the home folder and "/bin" is added.
    const QStringList fromNpmrc =
        ExecutableSearchFolders::forUser(FixedProcessEnvironment(), home.path(), files);
    EXPECT_EQ(fromNpmrc.value(1), home.path() + QStringLiteral("/npm-prefix/bin"));
    FixedProcessEnvironment withPrefix;
    withPrefix.set(QStringLiteral("NPM_CONFIG_PREFIX"), QStringLiteral("/srv/npm"));
    // The .npmrc written above is still there, so this also shows that the environment variable
    // wins over the file.
    EXPECT_EQ(ExecutableSearchFolders::forUser(withPrefix, home.path(), files).value(1),
              QStringLiteral("/srv/npm/bin"));
}

// Detection on a temporary home whose only search folder holds small scripts.
class AgentProviderDetectorTest : public test::IsolatedHomeTest {
protected:
    QString bin() const { return home().path() + QStringLiteral("/bin"); }

    // Searches only bin() and, by default, no application paths, so agents really installed on the
    // machine cannot affect a result. Tests about installed applications pass their own table.
    AgentProviderDetector detector(AgentProviderDetector::CandidateTable table = noApplications) const
    {
        return AgentProviderDetector(
            home().path(), FileManager::system(),
            AgentProviderDetector::defaultExecutableResolver(home().path(), FileManager::system(), {bin()},
                                                             std::move(table)),
            [](const QString& path) { return AgentProviderDetector::readVersion(path, kGenerous); });
    }

    // Keeps the program names of the real Linux table and empties only its places outside the
    // search folders.
    static AgentProviderDetector::ProgramCandidates noApplications(Provider provider)
    {
        AgentProviderDetector::ProgramCandidates candidates =
            AgentProviderDetector::linuxCandidates(provider);
        candidates.applicationPaths.clear();
        candidates.appImageFolders.clear();
        return candidates;
    }

    QString configuration(const char* relative) const
    {
        return home().path() + u'/' + QString::fromLatin1(relative);
    }
};

// Each row sets up one program and one configuration file, either of which may be absent, and
// checks everything the detector reports about them.
TEST_F(AgentProviderDetectorTest, EachAgentsProgramVersionAndFileGiveItsCompatibility)
{
    struct Case {
        const char* name;
        Provider provider;
        const char* program; // in bin/, or nothing
        const char* script;
        const char* configuration; // contents of the agent's file, or nothing
        Compatibility compatibility;
        ConfigurationStatus status;
        // The text the program printed, not the parsed number, so "2.1.78 (Claude Code)" is
        // expected in full.
        std::optional<QString> version;
    };
    // Supported needs both a good version and a usable file: Cursor 2.4.1 with "hooks" as an array
    // is only Unknown. A program that prints 0.200.0 but exits with 3 gives no version at all. A
    // configuration file without a program is Unknown as well, and NotInstalled is left for when
    // neither exists.
    const Case cases[] = {
        {"recent enough", Provider::ClaudeCode, "claude", "echo '2.1.78 (Claude Code)'", nullptr,
         Compatibility::Supported, ConfigurationStatus::Missing, QStringLiteral("2.1.78 (Claude Code)")},
        {"too old", Provider::ClaudeCode, "claude", "echo 2.1.77", R"({"hooks": {}})",
         Compatibility::NeedsUpgrade, ConfigurationStatus::Valid, QStringLiteral("2.1.77")},
        {"version on standard error", Provider::Codex, "codex", "echo 'codex-cli 0.116' >&2",
         R"({"model": "x"})", Compatibility::Supported, ConfigurationStatus::Valid,
         QStringLiteral("codex-cli 0.116")},
        {"fails", Provider::Codex, "codex", "echo 0.200.0; exit 3", nullptr, Compatibility::Unknown,
         ConfigurationStatus::Missing, std::nullopt},
        {"prints nothing", Provider::Cursor, "cursor-agent", "exit 0", nullptr, Compatibility::Unknown,
         ConfigurationStatus::Missing, std::nullopt},
        {"no version in the text", Provider::Cursor, "agent", "echo build 42", nullptr,
         Compatibility::Unknown, ConfigurationStatus::Missing, QStringLiteral("build 42")},
        {"supported but the file is unusable", Provider::Cursor, "cursor", "echo 2.4.1", R"({"hooks": []})",
         Compatibility::Unknown, ConfigurationStatus::Invalid, QStringLiteral("2.4.1")},
        {"only the file", Provider::ClaudeCode, nullptr, nullptr, "not json", Compatibility::Unknown,
         ConfigurationStatus::Invalid, std::nullopt},
        {"nothing at all", Provider::Codex, nullptr, nullptr, nullptr, Compatibility::NotInstalled,
         ConfigurationStatus::Missing, std::nullopt},
    };
    const PosixFileManager files;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears the previous row's files. The Cursor rows use three different program names, so a
        // leftover script could be found in place of the new one.
        QDir(bin()).removeRecursively();
        QDir(configuration(".claude")).removeRecursively();
        QDir(configuration(".codex")).removeRecursively();
        QDir(configuration(".cursor")).removeRecursively();
        if (testCase.program) {
            test::writeScript(bin() + u'/' + QString::fromLatin1(testCase.program), testCase.script);
        }
        // The path comes from the installer, so the check below also proves that detector and
        // installer mean the same file.
        const QString file = AgentHookInstaller(home().path(), {}, {}).configurationPath(testCase.provider);
        if (testCase.configuration) {
            test::writeFile(file, testCase.configuration);
        }
        const auto detection = detector().detect(testCase.provider);
        EXPECT_EQ(detection.provider, testCase.provider);
        EXPECT_EQ(detection.compatibility, testCase.compatibility);
        EXPECT_EQ(detection.configurationStatus, testCase.status);
        EXPECT_EQ(detection.configurationPresent, testCase.configuration != nullptr);
        EXPECT_EQ(detection.configurationPath, file);
        EXPECT_EQ(detection.version, testCase.version);
        // The path is reported even when the program fails or prints nothing; only the version is
        // missing then.
        EXPECT_EQ(detection.executablePath.has_value(), testCase.program != nullptr);
    }
    // The order of the results is fixed too, with Claude Code first and Cursor last.
    const auto all = detector().detectAll();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].provider, Provider::ClaudeCode);
    EXPECT_EQ(all[2].provider, Provider::Cursor);
}

// Every candidate prints a different version, so the reported version tells which file was chosen.
TEST_F(AgentProviderDetectorTest, InstalledApplicationsComeBeforeTheSearchFolders)
{
    test::writeScript(bin() + QStringLiteral("/cursor"), "echo 2.3.0");
    test::writeScript(home().path() + QStringLiteral("/opt/Cursor/cursor"), "echo 2.5.0");
    test::writeScript(home().path() + QStringLiteral("/Applications/Cursor-2.4.0-x86_64.AppImage"),
                      "echo 2.4.0");
    test::writeScript(home().path() + QStringLiteral("/Applications/Cursor-2.6.1-x86_64.AppImage"),
                      "echo 2.6.1");
    // The highest number of all, but mode 0644 makes it not executable, so it has to be passed
    // over.
    test::writeFile(home().path() + QStringLiteral("/Applications/Cursor-2.9.0-x86_64.AppImage"), "", 0644);

    const auto table = [this](Provider provider) {
        AgentProviderDetector::ProgramCandidates candidates =
            AgentProviderDetector::linuxCandidates(provider);
        // The first path does not exist, so the search must go on to the second, whose "~" stands
        // for the temporary home.
        candidates.applicationPaths = {QStringLiteral("/nonexistent/cursor"),
                                       QStringLiteral("~/opt/Cursor/cursor")};
        candidates.appImageFolders = {QStringLiteral("~/Applications")};
        return candidates;
    };
    // An application path wins even though the 2.6.1 AppImage is newer: the order of the places
    // counts before the version.
    EXPECT_EQ(detector(table).detect(Provider::Cursor).version, QStringLiteral("2.5.0"));

    // With the application gone, the AppImages 2.4.0 and 2.6.1 are left, and both come before the
    // 2.3.0 script in the search folder.
    QFile::remove(home().path() + QStringLiteral("/opt/Cursor/cursor"));
    EXPECT_EQ(detector(table).detect(Provider::Cursor).version, QStringLiteral("2.6.1"))
        << "the newest executable AppImage";
}

TEST_F(AgentProviderDetectorTest, AProgramThatOverrunsIsEndedAndGivesNoVersion)
{
    // It ignores SIGTERM and leaves a child behind; the whole group must go.
    const QString pidFile = home().path() + QStringLiteral("/pid");
    // The version is printed before the script hangs, so usable text exists when the time runs out
    // and the detector has to discard it.
    test::writeScript(bin() + QStringLiteral("/codex"),
                      "trap '' TERM\necho $$ > '" + pidFile.toUtf8() +
                          "'\necho 0.200.0\nsleep 1000 &\nwhile :; do sleep 1; done");
    const ProcessProbe::Limits small{std::chrono::milliseconds(100), std::chrono::milliseconds(100), 65536};

    const ProcessProbe::Result result = ProcessProbe::run(bin() + QStringLiteral("/codex"), {}, small);
    EXPECT_EQ(result.outcome, ProcessProbe::Result::Outcome::TimedOut);
    // The limit may strike before the shell has written its id. The text is then empty and
    // converts to 0, and kill(0, 0) would address the test's own process group and succeed, hence
    // the check for a positive id.
    const pid_t pid = test::readBytes(pidFile).trimmed().toInt();
    if (pid > 0) {
        // Signal 0 delivers nothing and only asks whether the process exists. A dead process that
        // nobody has waited for still counts as existing, so a failure here means it was collected
        // too.
        EXPECT_NE(::kill(pid, 0), 0) << "the program was reaped";
    }

    // Replaces both the resolver and the version reader, so that detection meets the same script
    // under the same short limits.
    const AgentProviderDetector slow(
        home().path(), FileManager::system(),
        [this](Provider) { return std::optional<QString>(bin() + QStringLiteral("/codex")); },
        [small](const QString& path) { return AgentProviderDetector::readVersion(path, small); });
    const auto detection = slow.detect(Provider::Codex);
    // Text from a program that had to be ended is not used. The program was found, though, so the
    // result is Unknown and not NotInstalled.
    EXPECT_EQ(detection.version, std::nullopt);
    EXPECT_EQ(detection.compatibility, Compatibility::Unknown);

    // A program that is not there has an outcome of its own and is not confused with one that
    // hangs.
    EXPECT_EQ(ProcessProbe::run(home().path() + QStringLiteral("/missing"), {}).outcome,
              ProcessProbe::Result::Outcome::FailedToStart);
}

// An agent's program that floods its standard output and error: all of it goes to the
// probe, which keeps the first bytes, and none reaches the application's output.
TEST_F(AgentProviderDetectorTest, AProbeThatFloodsItsOutputsLeavesTheApplicationsAsTheyWere)
{
    // One mebibyte on each stream is far more than a pipe usually holds. The script can finish
    // only if both streams are read to the end, even after the probe has kept all it wants.
    test::writeScript(bin() + QStringLiteral("/codex"),
                      "echo 0.200.0\nhead -c 1048576 /dev/zero >&2\nhead -c 1048576 /dev/zero");
    ProcessProbe::Limits limits = kGenerous;
    limits.maximumOutputBytes = 4096;

    // Captures this process's own outputs during the probe, and restores them before the checks so
    // that test messages reach the real output.
    test::CapturedStandardOutputs captured(home().path());
    const ProcessProbe::Result result = ProcessProbe::run(bin() + QStringLiteral("/codex"), {}, limits);
    captured.restore();

    // Without this, the two zero sizes below would also hold if nothing had been captured in the
    // first place.
    ASSERT_TRUE(captured.capturing());
    EXPECT_EQ(result.outcome, ProcessProbe::Result::Outcome::Exited);
    EXPECT_TRUE(result.output.startsWith("0.200.0\n"));
    // Exactly the limit: the 8 bytes of the version line and 4088 bytes of the flood after it.
    EXPECT_EQ(result.output.size(), 4096);
    EXPECT_EQ(captured.output().size(), 0);
    EXPECT_EQ(captured.error().size(), 0);
}

} // namespace
} // namespace vellomark
