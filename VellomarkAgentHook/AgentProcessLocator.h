#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vellomark::agenthook {

// Finds the agent whose hook this helper runs for: the nearest ancestor process that is not
// a wrapper of the hook's own command line. Agents start the hook command through a shell
// ("sh -c '<helper>' --provider ..."), which lives only as long as the hook; its command
// line names the helper, the agent's does not. The agent's start time (clock ticks after
// boot, field 22 of /proc/<pid>/stat) tells it apart from a later process given the same id.
//
// Reads only /proc, and there only each ancestor's stat and cmdline. Gives nothing when the
// ancestry cannot be read, when it reaches the first process of the system, or when the
// process found is itself a shell: then the hook
// was started some way this does not know, and naming a short-lived wrapper as the agent
// would have its turn ended while it still runs.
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

    // The agent for a helper started as `helperProgram` (its argv[0]) whose parent is
    // `parentProcessID`.
    std::optional<Process> agentProcess(std::string_view helperProgram, pid_t parentProcessID) const;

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

private:
    std::optional<std::string> readSmallFile(pid_t processID, const char* name) const;

    std::string procRoot_;
};

} // namespace vellomark::agenthook
