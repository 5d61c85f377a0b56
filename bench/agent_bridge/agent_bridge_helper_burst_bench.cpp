// Bursts of real hook helpers into the real bridge server, as an agent host produces them
// when many sessions act at once: each round starts a number of VellomarkAgentHook processes
// at the same moment (each a distinct session's prompt on its standard input), waits for
// them, and counts the runs recorded from what the server handed over. Every helper exits
// with status 0 whatever happens to its event, so only this count shows a loss.
//
// Usage: agent_bridge_helper_burst_bench [--helpers=N] [--rounds=R] [--helper=PATH]
//        (default 500 helpers, 4 rounds, the helper of this build)
//
// A sanitizer build's helper is far slower to start than the statically linked release one
// that agents run; pass that one with --helper for figures of record.
//
// The socket lies in a folder of the benchmark's own (VELLOMARK_AGENT_SOCKET_PARENT), so a
// running Vellomark is never disturbed.
#include "AgentMonitoring/Core/AgentBridgeServer.h"
#include "AgentMonitoring/Core/AgentRunStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using vellomark::AgentBridgeServer;
using vellomark::AgentHookEnvelopeV1;
using vellomark::AgentRunStore;

namespace {

using Clock = std::chrono::steady_clock;

const char* argumentText(int argc, char** argv, const char* name, const char* fallback)
{
    const std::size_t length = std::strlen(name);
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], name, length) == 0) {
            return argv[index] + length;
        }
    }
    return fallback;
}

int argumentValue(int argc, char** argv, const char* name, int fallback)
{
    const std::size_t length = std::strlen(name);
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], name, length) == 0) {
            return std::max(1, std::atoi(argv[index] + length));
        }
    }
    return fallback;
}

// Starts `helper` for Claude Code with `payload` waiting on its standard input; -1 when it
// cannot be started.
pid_t startHelper(const char* helper, const std::string& payload)
{
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        return -1;
    }
    // A prompt of a few hundred bytes fits the pipe: the helper finds it all there.
    const bool written = ::write(input[1], payload.data(), payload.size()) == ssize_t(payload.size());
    ::close(input[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = helper;
    char option[] = "--provider";
    char provider[] = "CLAUDE_CODE";
    char* arguments[] = {program.data(), option, provider, nullptr};
    pid_t pid = -1;
    const int spawned = written ? ::posix_spawn(&pid, helper, &actions, nullptr, arguments, environ) : -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    return spawned == 0 ? pid : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int helpers = argumentValue(argc, argv, "--helpers=", 500);
    const int rounds = argumentValue(argc, argv, "--rounds=", 4);
    const char* helper = argumentText(argc, argv, "--helper=", VELLOMARK_HOOK_PATH);
    QCoreApplication app(argc, argv);
    QTemporaryDir parent;
    ::setenv("VELLOMARK_AGENT_SOCKET_PARENT", QFile::encodeName(parent.path()).constData(), 1);

    AgentRunStore runs;
    AgentBridgeServer server(::getuid(), parent.path());
    int expected = 0;
    QEventLoop loop;
    server.start([&](const AgentHookEnvelopeV1& envelope) {
        runs.recordRunStart(envelope.provider, envelope.sessionHash, envelope.turnHash,
                            envelope.workspaceName, envelope.originBundleID, envelope.originProcessID,
                            envelope.occurredAt);
        if (runs.runs().size() >= expected) {
            loop.quit();
        }
    });

    int failedToStart = 0;
    int nonZeroExits = 0;
    std::vector<double> roundSeconds;
    for (int round = 0; round < rounds; ++round) {
        const auto started = Clock::now();
        std::vector<pid_t> children;
        children.reserve(helpers);
        for (int index = 0; index < helpers; ++index) {
            const std::string payload = R"({"hook_event_name":"UserPromptSubmit","session_id":"burst-)" +
                                        std::to_string(round) + "-" + std::to_string(index) +
                                        R"(","prompt":"Burst prompt )" + std::to_string(index) +
                                        R"(","cwd":"/home/dev/vellomark"})";
            const pid_t pid = startHelper(helper, payload);
            if (pid < 0) {
                ++failedToStart;
            } else {
                children.push_back(pid);
            }
        }
        for (const pid_t pid : children) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++nonZeroExits;
            }
        }
        expected += int(children.size());
        // Whatever is still on its way to the GUI thread arrives well within this.
        QTimer::singleShot(std::chrono::seconds(30), &loop, &QEventLoop::quit);
        if (runs.runs().size() < expected) {
            loop.exec();
        }
        roundSeconds.push_back(std::chrono::duration<double>(Clock::now() - started).count());
    }
    server.stop();

    const qsizetype recorded = runs.runs().size();
    std::sort(roundSeconds.begin(), roundSeconds.end());
    std::printf("helper: %s\nhelpers per round: %d, rounds: %d\n", helper, helpers, rounds);
    std::printf("helpers started: %d, not started: %d, non-zero exits: %d\n", expected, failedToStart,
                nonZeroExits);
    std::printf("runs recorded: %lld of %d (%lld lost)\n", static_cast<long long>(recorded), expected,
                static_cast<long long>(expected - recorded));
    std::printf("round time, median: %.3f s, slowest: %.3f s\n", roundSeconds[roundSeconds.size() / 2],
                roundSeconds.back());
    return recorded == expected && failedToStart == 0 && nonZeroExits == 0 ? 0 : 1;
}
