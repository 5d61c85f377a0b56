// Envelope to task stored: the time from starting VellomarkAgentHook with a started turn on
// its standard input until the monitor coordinator has committed the turn's code-agent task
// (and its run) to a real database file, over a real socket. Reports the median
// of the turns (target: under 20 ms). For scale it also reports, in the same run, starting
// and reaping /bin/true, and the application's own share: handing one envelope to the
// coordinator until its task is committed.
//
// Usage: agent_monitoring_bench [--turns=N]   (default 100)
//
// The benchmark listens on a socket path of its own (VELLOMARK_AGENT_SOCKET_PARENT), so a
// running Vellomark is never disturbed.
#include "AgentMonitoring/Core/AgentCompletionReminderQueue.h"
#include "AgentMonitoring/Core/AgentMonitorCoordinator.h"
#include "Core/CoreDataLocalStore.h"

#include "HookTestSupport.h"

#include <QCryptographicHash>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vellomark;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Completes at once with a shown outcome and displays nothing, so the reminder queue can run
// without a window.
QCoro::Task<ReminderScheduleOutcome> showAtOnce(TodoTask, FlightReminderActions, ReminderScheduleOptions)
{
    co_return ReminderScheduleOutcome::shown();
}

// Picks one sample by rank, rounding down and without interpolating: of 100 samples, 0.5 gives
// index 49 (49.5 cut off) and 0.9 gives index 89. The list must not be empty, as size() - 1 would
// wrap around. It is taken by value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> samples, double q)
{
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(q * double(samples.size() - 1))];
}

} // namespace

// Each turn yields three samples in a fixed order: a helper run, a /bin/true run and a direct
// handle() call. The exit status is 1 when the bridge, a pipe or a turn fails.
int main(int argc, char** argv)
{
    int turns = 100;
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], "--turns=", 8) == 0) {
            // Text that is not a number reads as 0 and is raised to 1, so percentile() gets at
            // least one sample.
            turns = std::max(1, std::atoi(argv[index] + 8));
        }
    }
    QCoreApplication application(argc, argv);
    agenthook::test::PrivateSocketPath claim(::getuid());
    // A refused socket path counts as a skipped run, not a failed one, hence status 0.
    if (!claim.refusal().empty()) {
        std::printf("agent_monitoring_bench skipped: %s\n", claim.refusal().c_str());
        return 0;
    }
    // Declared before the stores that use its files, so it is destroyed, and the folder removed,
    // after them.
    QTemporaryDir folder;
    auto defaults = std::make_shared<UserDefaults>(folder.filePath(QStringLiteral("UserDefaults.json")));
    auto database = std::make_shared<CoreDataLocalStore>(folder.filePath(QStringLiteral("Vellomark.sqlite")),
                                                         false, defaults);
    LocalSettingsStore settings(defaults);
    settings.updateAgentMonitoringEnabled(true);
    AgentRunStore runStore(database);
    // Starts from an empty list; the loop below recognises a stored turn by the growth of this
    // store.
    TaskStore taskStore(TodoTaskList{}, database, {}, SystemClock::shared());
    AgentCompletionReminderQueue queue(AgentCompletionReminderQueue::Dependencies{
        defaults, taskStore, settings, std::nullopt, showAtOnce,
        [&](const QList<QUuid>& runIDs, AgentRunReminderState state) {
            // Writes to runStore by reference, which is declared before the queue and so outlives
            // it.
            for (const QUuid& runID : runIDs) {
                runStore.updateReminderState(runID, state);
            }
        },
        [](const AgentCompletionReminderItem&) { return false; }, [] {}, SystemClock::shared()});
    AgentMonitorCoordinator coordinator(taskStore, runStore, settings, queue, nullptr, std::nullopt,
                                        SystemClock::shared());
    coordinator.start();
    // Checked up front, because without a listener the first turn would sit out its whole
    // two-minute deadline.
    if (!coordinator.isListening()) {
        std::fprintf(stderr, "the bridge did not start\n");
        return 1;
    }
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    std::vector<double> samples, trueSamples, handleSamples;
    for (int turn = 0; turn < turns; ++turn) {
        // The session id changes with the turn (turn 3 sends bench-session-3), so no turn
        // continues an earlier session.
        const std::string payload =
            R"({"hook_event_name":"UserPromptSubmit","session_id":"bench-session-)" + std::to_string(turn) +
            R"(","prompt_id":"prompt","prompt":"Add a retry with backoff to the uploader","cwd":"/home/dev/app"})";
        int input[2];
        // The payload is small enough for the pipe's buffer, so this write does not block although
        // nobody reads yet. It happens before the clock starts.
        if (::pipe2(input, O_CLOEXEC) != 0 ||
            ::write(input[1], payload.data(), payload.size()) != static_cast<ssize_t>(payload.size())) {
            return 1;
        }
        ::close(input[1]);
        // Read anew each turn, since the direct handle() call at the end of the previous turn adds
        // a task too.
        const qsizetype before = taskStore.tasks().size();
        const auto started = SteadyClock::now();
        const pid_t helper = agenthook::test::startProcess({VELLOMARK_HOOK_PATH, "--provider", "CLAUDE_CODE"},
                                                           input[0], devNull, devNull);
        ::close(input[0]);
        // The task is stored while the envelope is handled, before the event returns.
        const auto deadline = started + std::chrono::minutes(2);
        // The envelope is handled on this thread, so events must be processed here for the task to
        // appear.
        while (taskStore.tasks().size() == before && SteadyClock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        // Taken before waitpid(), so the time the helper needs to exit is left out.
        const auto stored = SteadyClock::now();
        int status = 0;
        ::waitpid(helper, &status, 0);
        // After a timeout the sample would only show the length of the wait, so the benchmark ends
        // instead.
        if (taskStore.tasks().size() == before) {
            std::fprintf(stderr, "turn %d: no task\n", turn);
            return 1;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(stored - started).count());

        const auto trueStarted = SteadyClock::now();
        const pid_t trueProcess = agenthook::test::startProcess({"/bin/true"}, devNull, devNull, devNull);
        ::waitpid(trueProcess, &status, 0);
        trueSamples.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - trueStarted).count());

        // Built by hand to leave out the helper, the socket and the decoding.
        AgentHookEnvelopeV1 envelope;
        // Hashing "direct-" with the turn number gives each of these envelopes a session of its
        // own, apart from the helper's.
        envelope.sessionHash = QString::fromLatin1(
            QCryptographicHash::hash("direct-" + QByteArray::number(turn), QCryptographicHash::Sha256)
                .toHex());
        envelope.title = QStringLiteral("Add a retry with backoff to the uploader");
        envelope.workspaceName = QStringLiteral("app");
        envelope.occurredAt = QDateTime::currentDateTimeUtc();
        const auto handleStarted = SteadyClock::now();
        // The task is committed before this call returns, so timing the call alone covers the
        // storing.
        coordinator.handle(envelope);
        handleSamples.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - handleStarted).count());
    }
    coordinator.stop(false, QDateTime::currentDateTimeUtc());
    ::close(devNull);

    std::printf("turns: %d\n", turns);
    // With a single turn, all three columns show the same sample.
    const auto line = [](const char* name, const std::vector<double>& values) {
        std::printf("%-42s median %8.2f ms   p10 %8.2f   p90 %8.2f\n", name, percentile(values, 0.5),
                    percentile(values, 0.1), percentile(values, 0.9));
    };
    line("helper start -> task stored (target < 20)", samples);
    line("/bin/true start -> reaped", trueSamples);
    line("envelope handed over -> task stored", handleSamples);
    return 0;
}
