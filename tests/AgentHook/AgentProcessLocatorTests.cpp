// The agent's process as the helper finds it: from a process table laid out in a folder, and
// from the real one.

#include "AgentProcessLocator.h"

#include "support/Waits.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using vellomark::agenthook::AgentProcessLocator;
using Process = AgentProcessLocator::Process;

namespace {

// A /proc of its own in a temporary folder: one entry (stat, cmdline, and the exe link when
// given) per process; nothing else is there to be read.
class FakeProcessTable {
public:
    FakeProcessTable()
    {
        char pattern[] = "/tmp/agent-process-locator-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~FakeProcessTable() { std::filesystem::remove_all(root_); }

    // `commandLine` with its arguments separated by spaces (written NUL-separated).
    void add(pid_t pid, const std::string& name, pid_t parent, std::uint64_t startTime,
             const std::string& commandLine, const std::string& executable = {})
    {
        const auto folder = root_ / std::to_string(pid);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "stat")
            << pid << " (" << name << ") S " << parent << " 1 1 0 -1 4194560 100 0 0 0 1 1 0 0 20 0 1 0 "
            << startTime << " 1000 100 18446744073709551615\n";
        std::string arguments = commandLine;
        for (char& c : arguments) {
            c = c == ' ' ? '\0' : c;
        }
        std::ofstream(folder / "cmdline") << arguments << '\0';
        if (!executable.empty()) {
            std::filesystem::create_symlink(executable, folder / "exe");
        }
    }

    void remove(pid_t pid, const char* file) { std::filesystem::remove(root_ / std::to_string(pid) / file); }

    std::string root() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

const std::string helper = "/home/dev/.local/share/Vellomark/VellomarkAgentHook";

} // namespace

TEST(AgentProcessLocatorTest, ReadsTheFieldsAfterTheCommandName)
{
    const auto fields = AgentProcessLocator::parseStat(
        "4242 (node (x) y) S 4000 4242 4000 34816 4242 4194304 1 2 3 4 5 6 7 8 20 0 11 0 987654321 1 2\n");
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->parentProcessID, 4000);
    EXPECT_EQ(fields->state, 'S');
    EXPECT_EQ(fields->startTime, 987654321u);
    EXPECT_EQ(fields->name, "node (x) y");
    for (const char* broken : {"", "4242 node S 1", "4242 (node) S 4000 1 2", ") (node S 4000",
                               "4242 (node) S x 1 1 1 1 1 1 1 1 1 1 1 "
                               "1 1 1 1 1 1 1 5"}) {
        EXPECT_FALSE(AgentProcessLocator::parseStat(broken)) << broken;
    }
}

// The shells that run the hook's command line are passed over; the first ancestor that does
// not name the helper is the agent, unless it is a shell itself or cannot be read. A shell is
// known by its executable or the interpreter its command line starts with, whatever its name.
TEST(AgentProcessLocatorTest, NamesTheNearestAncestorThatIsNotTheHooksWrapper)
{
    struct Case {
        const char* name;
        pid_t parent;
        std::optional<Process> expected;
    };
    FakeProcessTable table;
    // codex (native, started by its node wrapper) runs: sh -c "'<helper>' --provider CODEX"
    table.add(100, "node", 1, 900, "node /usr/lib/node_modules/@openai/codex/bin/codex.js exec task");
    table.add(200, "codex", 100, 1000, "/usr/lib/node_modules/@openai/codex/vendor/codex exec task");
    table.add(300, "sh", 200, 2000, "/bin/sh -c '" + helper + "' --provider CODEX");
    // timeout 2 sh -c ...: two wrappers
    table.add(310, "timeout", 200, 2001, "timeout 2 /bin/sh -c '" + helper + "' --provider CODEX");
    table.add(311, "sh", 310, 2002, "/bin/sh -c '" + helper + "' --provider CODEX");
    // A shell that runs the helper without naming it (from a variable): nothing is named.
    table.add(400, "bash", 1, 3000, "bash -c \"$HOOK\" --provider CODEX; true");
    // A wrapper whose parent cannot be read.
    table.add(500, "sh", 501, 4000, "/bin/sh -c '" + helper + "' --provider CODEX");
    // Orphaned: the wrapper's parent is the first process.
    table.add(600, "sh", 1, 5000, "/bin/sh -c '" + helper + "' --provider CODEX");
    // An agent whose command line cannot be read.
    table.add(700, "claude", 1, 6000, "claude");
    table.remove(700, "cmdline");
    // The user's wrapper script, an executable started through its "#!" line by the agent
    // (Claude Code, as node): the script's name is the process's, the interpreter runs.
    table.add(800, "claude", 1, 7000, "claude", "/usr/bin/node");
    table.add(810, "hookwrap.sh", 800, 7100, "/bin/bash /home/dev/hookwrap.sh", "/usr/bin/bash");
    // The same read only from the command line (the executable cannot be read), with sh.
    table.add(820, "hookwrap", 800, 7200, "/bin/sh /home/dev/bin/hookwrap");
    // Only the executable tells: a login shell's argument list ("-bash"), or the interpreter's
    // file replaced on disk by an upgrade since it started.
    table.add(830, "hooks", 800, 7300, "-bash", "/usr/bin/bash (deleted)");
    table.add(840, "hooks", 800, 7400, "hooks --provider CLAUDE_CODE", "/usr/bin/dash (deleted)");
    table.add(850, "hooks", 800, 7500, "-zsh");
    // A program that calls itself "sh" is still what it runs.
    table.add(860, "sh", 1, 7600, "node /usr/lib/node_modules/agent/cli.js", "/usr/bin/node");
    const Case cases[] = {
        {"through sh", 300, Process{200, 1000}},
        {"through timeout and sh", 311, Process{200, 1000}},
        {"exec'd by the shell: the agent is the parent", 200, Process{200, 1000}},
        {"a shell that does not name the helper", 400, std::nullopt},
        {"an ancestor that cannot be read", 500, std::nullopt},
        {"orphaned", 600, std::nullopt},
        {"an unreadable agent", 700, std::nullopt},
        {"a wrapper script started through its interpreter line", 810, std::nullopt},
        {"a wrapper script with sh, by its command line", 820, std::nullopt},
        {"a login shell", 830, std::nullopt},
        {"a shell replaced on disk", 840, std::nullopt},
        {"a login shell by its command line", 850, std::nullopt},
        {"a program named like a shell", 860, Process{860, 7600}},
        {"no parent", 1, std::nullopt},
    };
    const AgentProcessLocator locator(table.root());
    for (const Case& c : cases) {
        EXPECT_EQ(locator.agentProcess(helper, c.parent), c.expected) << c.name;
    }
    EXPECT_EQ(locator.agentProcess("", 300), std::nullopt) << "a helper without a name recognises no wrapper";
}

TEST(AgentProcessLocatorTest, FindsThisProcessInTheRealTable)
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto own = AgentProcessLocator::parseStat(text);
    ASSERT_TRUE(own);
    // Asked from a helper whose parent is this test, the test is the agent.
    const auto found = AgentProcessLocator().agentProcess(helper, ::getpid());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->processID, ::getpid());
    EXPECT_EQ(found->startTime, own->startTime);
}

// A wrapper script the agent starts as an executable: the system names the process after the
// script, and the walk still knows it for the shell it is.
TEST(AgentProcessLocatorTest, KnowsAScriptStartedThroughItsInterpreterLineForAShell)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile script(folder.filePath(QStringLiteral("hookwrap.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nread line\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess wrapper;
    wrapper.start(script.fileName(), {});
    ASSERT_TRUE(wrapper.waitForStarted(vellomark::test::kGenerousWaitMs));
    const pid_t pid = static_cast<pid_t>(wrapper.processId());
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const auto fields = AgentProcessLocator::parseStat(
        std::string((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->name, "hookwrap.sh") << "the name is the script's, not the shell's";
    EXPECT_EQ(AgentProcessLocator().agentProcess(helper, pid), std::nullopt);

    wrapper.closeWriteChannel();
    if (!wrapper.waitForFinished(vellomark::test::kGenerousWaitMs)) {
        wrapper.kill();
        wrapper.waitForFinished(vellomark::test::kGenerousWaitMs);
    }
}
