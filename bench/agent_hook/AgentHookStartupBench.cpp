// Measures what an agent pays per hook event: the time from starting VellomarkAgentHook with
// a typical payload on its standard input until the listener holds the whole envelope (the
// helper closed the connection), next to starting and reaping /bin/true in the same run.
// Runs alternate between the two so machine noise hits both alike. Reports medians.
//
// Usage: AgentHookStartupBench [--runs=N]   (default 300)
//
// The helper and /bin/true start alike (fork and exec). As root both run under the tests'
// own user id. The listener's socket lies in a folder of the benchmark's own
// (VELLOMARK_AGENT_SOCKET_PARENT), so a running Vellomark is never disturbed.

#include "HookTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const typicalPayload =
    R"({"session_id":"6f1c2d9e-8a4b-4c1e-9f3a-2b7d5e8c1a04",)"
    R"("transcript_path":"/home/dev/.claude/projects/-home-dev-vellomark/6f1c2d9e-8a4b-4c1e-9f3a-2b7d5e8c1a04.jsonl",)"
    R"("cwd":"/home/dev/vellomark","permission_mode":"default","hook_event_name":"UserPromptSubmit",)"
    R"("prompt":"Add a retry with backoff to the uploader and cover the failure paths with tests"})";

double microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

struct Summary {
    double median, p10, p90;
};

Summary summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
    const std::size_t n = samples.size();
    const double median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {median, at(0.1), at(0.9)};
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 300;
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], "--runs=", 7) == 0) {
            runs = std::max(1, std::atoi(argv[index] + 7));
        }
    }
    using namespace vellomark::agenthook::test;
    const uid_t user = hookTestUserId();
    const std::optional<uid_t> runAs = canActAsOtherUsers() ? std::optional(user) : std::nullopt;
    PrivateSocketPath claim(user);
    if (!claim.refusal().empty()) {
        std::printf("AgentHookStartupBench skipped: %s\n", claim.refusal().c_str());
        return 0;
    }
    const int listening = listenUnixSocket(claim.path(), runAs);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (listening < 0 || devNull < 0) {
        std::fprintf(stderr, "cannot listen on %s\n", claim.path().c_str());
        return 1;
    }
    const std::string payload = typicalPayload;

    std::vector<double> toEnvelope, helperReaped, trueReaped;
    for (int run = 0; run < runs; ++run) {
        // The helper: payload already waiting in its standard input, as the agent writes it.
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0 ||
            ::write(input[1], payload.data(), payload.size()) != static_cast<ssize_t>(payload.size())) {
            return 1;
        }
        ::close(input[1]);
        const auto started = Clock::now();
        const pid_t helper = startProcess({VELLOMARK_HOOK_PATH, "--provider", "CLAUDE_CODE"}, input[0],
                                          devNull, devNull, runAs);
        ::close(input[0]);
        // Bounded only against a hang: a busy machine may be slow to start the helper.
        pollfd watched{listening, POLLIN, 0};
        if (helper < 0 || ::poll(&watched, 1, 120'000) != 1) {
            std::fprintf(stderr, "run %d: no connection from the helper\n", run);
            return 1;
        }
        const int connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        const std::string envelope = readToEnd(connection);
        const auto held = Clock::now();
        ::close(connection);
        int status = 0;
        ::waitpid(helper, &status, 0);
        const auto helperDone = Clock::now();
        if (envelope.empty() || envelope.back() != '\n' || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "run %d: incomplete envelope or failed helper\n", run);
            return 1;
        }
        toEnvelope.push_back(microseconds(held - started));
        helperReaped.push_back(microseconds(helperDone - started));

        const auto trueStarted = Clock::now();
        const pid_t trueProcess = startProcess({"/bin/true"}, devNull, devNull, devNull, runAs);
        ::waitpid(trueProcess, &status, 0);
        trueReaped.push_back(microseconds(Clock::now() - trueStarted));
    }
    ::close(listening);
    ::close(devNull);

    const auto envelopeSummary = summarise(toEnvelope);
    const auto helperSummary = summarise(helperReaped);
    const auto trueSummary = summarise(trueReaped);
    std::printf("runs: %d (payload %zu bytes, user id %u)\n", runs, payload.size(),
                static_cast<unsigned>(user));
    std::printf("%-40s median %8.1f us   p10 %8.1f   p90 %8.1f\n", "helper start -> envelope held",
                envelopeSummary.median, envelopeSummary.p10, envelopeSummary.p90);
    std::printf("%-40s median %8.1f us   p10 %8.1f   p90 %8.1f\n", "helper start -> reaped",
                helperSummary.median, helperSummary.p10, helperSummary.p90);
    std::printf("%-40s median %8.1f us   p10 %8.1f   p90 %8.1f\n", "/bin/true start -> reaped",
                trueSummary.median, trueSummary.p10, trueSummary.p90);
    std::printf("ratio (envelope held / true reaped): %.2fx (target <= 3x)\n",
                envelopeSummary.median / trueSummary.median);
    return 0;
}
