#include "AgentProcessLocator.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace vellomark::agenthook {

namespace {

// Counted from field 3 (state), the first after the command name: field 4 (ppid) is at 1,
// field 22 (starttime) at 19.
constexpr std::size_t parentAfterName = 1;
constexpr std::size_t startTimeAfterName = 19;
constexpr std::size_t largestFileBytes = 65536;

template <typename Number> std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

AgentProcessLocator::AgentProcessLocator(std::string procRoot) : procRoot_(std::move(procRoot))
{
}

std::optional<AgentProcessLocator::StatFields> AgentProcessLocator::parseStat(std::string_view text)
{
    // The command name (field 2) may hold spaces and parentheses: it runs from the first "("
    // to the last ")", and the fields are counted after it.
    const auto nameStart = text.find('(');
    const auto nameEnd = text.rfind(')');
    if (nameStart == std::string_view::npos || nameEnd == std::string_view::npos || nameEnd < nameStart) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(nameEnd + 1);
    std::array<std::string_view, startTimeAfterName + 1> fields{};
    std::size_t count = 0;
    while (count < fields.size()) {
        const auto start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(start);
        const auto end = rest.find_first_of(" \n");
        fields[count++] = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    if (count < fields.size() || fields[0].size() != 1) {
        return std::nullopt;
    }
    const auto parent = parseNumber<pid_t>(fields[parentAfterName]);
    const auto startTime = parseNumber<std::uint64_t>(fields[startTimeAfterName]);
    if (!parent || !startTime) {
        return std::nullopt;
    }
    return StatFields{*parent, fields[0][0], *startTime,
                      std::string(text.substr(nameStart + 1, nameEnd - nameStart - 1))};
}

bool AgentProcessLocator::isShell(std::string_view name)
{
    for (const std::string_view shell :
         {"sh", "bash", "dash", "zsh", "fish", "ksh", "mksh", "busybox", "ash"}) {
        if (name == shell) {
            return true;
        }
    }
    return false;
}

bool AgentProcessLocator::runsShell(std::string_view executable, std::string_view commandLine)
{
    const auto fileName = [](std::string_view path) {
        const auto slash = path.rfind('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    };
    constexpr std::string_view replaced = " (deleted)";
    if (executable.size() > replaced.size() && executable.ends_with(replaced)) {
        executable.remove_suffix(replaced.size());
    }
    std::string_view program = fileName(commandLine.substr(0, commandLine.find('\0')));
    if (program.starts_with('-')) {
        program.remove_prefix(1);
    }
    return (!executable.empty() && isShell(fileName(executable))) || isShell(program);
}

std::string AgentProcessLocator::linkTarget(pid_t processID, const std::string& name) const
{
    const std::string path = procRoot_ + "/" + std::to_string(processID) + "/" + name;
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length > 0 && static_cast<std::size_t>(length) < sizeof target
               ? std::string(target, static_cast<std::size_t>(length))
               : std::string();
}

AgentProcessLocator::Streams AgentProcessLocator::standardStreams(pid_t processID) const
{
    Streams streams;
    for (const char* descriptor : {"fd/0", "fd/1", "fd/2"}) {
        // A terminal or a file is shared by everything started from the same place; a pipe
        // or socket is made for the process that was handed it.
        std::string target = linkTarget(processID, descriptor);
        if (target.starts_with("pipe:[") || target.starts_with("socket:[")) {
            streams.push_back(std::move(target));
        }
    }
    return streams;
}

bool AgentProcessLocator::sharesAStream(pid_t processID, const Streams& helperStreams) const
{
    if (helperStreams.empty()) {
        return false;
    }
    for (const std::string& stream : standardStreams(processID)) {
        if (std::find(helperStreams.cbegin(), helperStreams.cend(), stream) != helperStreams.cend()) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> AgentProcessLocator::readSmallFile(pid_t processID, const char* name) const
{
    const std::string path = procRoot_ + "/" + std::to_string(processID) + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0 && text.size() + static_cast<std::size_t>(count) <= largestFileBytes) {
            text.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            ::close(fd);
            return count == 0 ? std::optional(std::move(text)) : std::nullopt;
        }
    }
}

std::optional<AgentProcessLocator::Process>
AgentProcessLocator::agentProcess(std::string_view helperProgram, pid_t parentProcessID,
                                  const Streams& helperStreams) const
{
    if (helperProgram.empty()) {
        return std::nullopt;
    }
    // Two small files and three links per ancestor, the executable of the last one, and no
    // ancestor past the first that is not the hook's wrapper: the agent pays for this walk at
    // every event.
    pid_t candidate = parentProcessID;
    for (int depth = 0; depth < maximumDepth && candidate > 1; ++depth) {
        const auto stat = readSmallFile(candidate, "stat");
        const auto commandLine = readSmallFile(candidate, "cmdline");
        const auto fields = stat ? parseStat(*stat) : std::nullopt;
        if (!fields || !commandLine) {
            return std::nullopt;
        }
        // A wrapper that runs the hook's command line names the helper in its own; one that
        // runs the helper as a program of its own hands it its standard streams. A stream that
        // cannot be read counts as none: an agent may keep its descriptors from being read.
        if (commandLine->find(helperProgram) != std::string::npos ||
            sharesAStream(candidate, helperStreams)) {
            candidate = fields->parentProcessID;
            continue;
        }
        if (runsShell(linkTarget(candidate, "exe"), *commandLine)) {
            return std::nullopt;
        }
        return Process{static_cast<std::int32_t>(candidate), fields->startTime};
    }
    return std::nullopt;
}

} // namespace vellomark::agenthook
