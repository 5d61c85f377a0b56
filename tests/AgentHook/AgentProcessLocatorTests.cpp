// The agent's process as the helper finds it: from a process table laid out in a folder, and
// from the real one.

#include "AgentProcessLocator.h"

#include "support/Waits.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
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

    // The process's standard input, output and error, as the system names what they are.
    void addStreams(pid_t pid, const std::array<std::string, 3>& streams)
    {
        const auto folder = root_ / std::to_string(pid) / "fd";
        std::filesystem::create_directories(folder);
        for (std::size_t descriptor = 0; descriptor < streams.size(); ++descriptor) {
            std::filesystem::create_symlink(streams[descriptor], folder / std::to_string(descriptor));
        }
    }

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

// A wrapper of the user's that runs the helper as its own child, in whatever language, hands
// it some of its standard streams: an ancestor that holds a pipe or socket the helper holds on
// its own standard streams is part of the hook. An agent gives each hook streams of its own.
// A terminal is shared by everything started in it and tells nothing; a wrapper that hands
// the helper nothing of its own cannot be told from an agent.
TEST(AgentProcessLocatorTest, PassesOverTheWrappersThatHandTheHelperTheirStreams)
{
    FakeProcessTable table;
    table.add(900, "claude", 1, 9000, "claude", "/usr/bin/node");
    table.addStreams(900, {"/dev/pts/1", "/dev/pts/1", "/dev/pts/1"});
    // Python reads the event and pipes it into the helper, which writes to Python's output.
    table.add(910, "python3", 900, 9100, "/usr/bin/python3 /home/dev/hookwrap.py", "/usr/bin/python3.11");
    table.addStreams(910, {"pipe:[20]", "socket:[21]", "socket:[22]"});
    // The same that also keeps the helper's output and error to itself.
    table.add(920, "python3", 900, 9200, "/usr/bin/python3 /home/dev/hookwrap.py", "/usr/bin/python3.11");
    table.addStreams(920, {"pipe:[30]", "socket:[31]", "socket:[32]"});
    // A shell script that hands the helper only its input, under a Python wrapper.
    table.add(930, "python3", 900, 9300, "/usr/bin/python3 /home/dev/outer.py", "/usr/bin/python3.11");
    table.addStreams(930, {"pipe:[40]", "socket:[41]", "socket:[42]"});
    table.add(931, "hookwrap.sh", 930, 9310, "/bin/bash /home/dev/hookwrap.sh", "/usr/bin/bash");
    table.addStreams(931, {"pipe:[43]", "/dev/null", "socket:[42]"});
    // A shell that hands it nothing.
    table.add(940, "hookwrap.sh", 900, 9400, "/bin/bash /home/dev/hookwrap.sh", "/usr/bin/bash");
    table.addStreams(940, {"pipe:[50]", "socket:[51]", "socket:[52]"});
    // An agent run in the same terminal as the helper's own output.
    table.add(950, "codex", 1, 9500, "codex exec task");
    table.addStreams(950, {"/dev/pts/1", "/dev/pts/1", "/dev/pts/1"});
    table.add(960, "sh", 950, 9600, "/bin/sh -c '" + helper + "' --provider CODEX");
    table.addStreams(960, {"pipe:[60]", "/dev/pts/1", "/dev/pts/1"});

    const AgentProcessLocator locator(table.root());
    EXPECT_EQ(locator.standardStreams(931), (AgentProcessLocator::Streams{"pipe:[43]", "socket:[42]"}));
    EXPECT_EQ(locator.standardStreams(1), AgentProcessLocator::Streams{}) << "nothing to read";
    const struct {
        const char* name;
        pid_t parent;
        AgentProcessLocator::Streams helperStreams;
        std::optional<Process> expected;
    } cases[] = {
        {"python handing its output and error",
         910,
         {"pipe:[23]", "socket:[21]", "socket:[22]"},
         Process{900, 9000}},
        {"python handing only its input", 910, {"pipe:[20]"}, Process{900, 9000}},
        {"python keeping everything to itself",
         920,
         {"pipe:[33]", "pipe:[34]", "pipe:[35]"},
         Process{920, 9200}},
        {"a shell under python", 931, {"pipe:[44]", "socket:[42]"}, Process{900, 9000}},
        {"a shell handing nothing", 940, {"pipe:[53]", "pipe:[54]"}, std::nullopt},
        {"a terminal shared with the agent", 960, {"pipe:[60]", "/dev/pts/1"}, Process{950, 9500}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(locator.agentProcess(helper, c.parent, c.helperStreams), c.expected) << c.name;
    }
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
