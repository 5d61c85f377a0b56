#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vellomark::agenthook {

// Finds the agent whose hook this helper runs for: the nearest ancestor process that is not
// a wrapper of the hook's own command line. Agents start the hook command through a shell
// ("sh -c '<helper>' --provider ..."), which lives only as long as the hook; its command
// line names the helper, the agent's does not. A wrapper of the user's that runs the helper
// as its child (a script in any language) is known by the standard streams it hands down: an
// agent gives each hook a pipe or socket of its own for its input, output and error, to
// write the event and read the reply, so a process whose own standard input, output or error
// is a pipe or socket that the helper holds on one of its own is part of the hook, never the
// agent. The agent's start time (clock ticks after boot, field 22 of /proc/<pid>/stat) tells
// it apart from a later process given the same id.
//
// Reads only /proc, and there only each ancestor's stat, cmdline and three descriptor links,
// and the executable of the process found. Gives nothing when the ancestry cannot be read,
// when it reaches the first process of the system, or when the process found is itself a
// shell: then the hook was started some way this does not know (a shell script that gives
// the helper pipes of its own making for all three streams), and naming a short-lived
// wrapper as the agent would have its turn ended while it still runs. Only the agent outlives its
// hooks; a shell that runs one is the hook. A wrapper that is no shell and hands the helper
// none of its streams cannot be told from an agent, and is taken for one.
//
// A shell is known by what runs, never by the process's name: a script started through its
// "#!" line carries the script's file name as its name, while its executable and the first
// word of its command line are the interpreter's.
class AgentProcessLocator {
public:
    struct Process {
        std::int32_t processID = 0;
        std::uint64_t startTime = 0;
        bool operator==(const Process&) const = default;
    };

    // How many ancestors are looked at, at most.
    static constexpr int maximumDepth = 8;

    explicit AgentProcessLocator(std::string procRoot = "/proc");

    // The pipes and sockets among a process's standard input, output and error, as the
    // system names them ("pipe:[4026]", "socket:[4031]"); the descriptors that are neither,
    // or that cannot be read, are left out.
    using Streams = std::vector<std::string>;
    Streams standardStreams(pid_t processID) const;

    // The agent for a helper started as `helperProgram` (its argv[0]) whose parent is
    // `parentProcessID` and whose standard streams are `helperStreams`.
    std::optional<Process> agentProcess(std::string_view helperProgram, pid_t parentProcessID,
                                        const Streams& helperStreams = {}) const;

    // The parent id, state, start time and command name (the program's file name, cut to 15
    // bytes by the system) read from the text of /proc/<pid>/stat.
    struct StatFields {
        pid_t parentProcessID = 0;
        char state = 0;
        std::uint64_t startTime = 0;
        std::string name;
    };
    static std::optional<StatFields> parseStat(std::string_view text);

    // Whether `name` (a program's file name) is a command shell.
    static bool isShell(std::string_view name);
    // Whether the process runs a shell: its executable (`executable`, the target of
    // /proc/<pid>/exe, empty when unreadable) or the program its command line starts with
    // (`commandLine`, NUL-separated) is one. A login shell's "-bash" counts, and so does an
    // executable replaced on disk since it started ("/usr/bin/bash (deleted)").
    static bool runsShell(std::string_view executable, std::string_view commandLine);

private:
    std::optional<std::string> readSmallFile(pid_t processID, const char* name) const;
    // The target of the link /proc/<pid>/<name>, or empty when it cannot be read.
    std::string linkTarget(pid_t processID, const std::string& name) const;
    // Whether one of the process's standard streams is one of `helperStreams`.
    bool sharesAStream(pid_t processID, const Streams& helperStreams) const;

    std::string procRoot_;
};

} // namespace vellomark::agenthook
