// Quitting with running agent turns: Vellomark runs under a private X server with agent
// monitoring on, --turns turns of as many sessions are started through the hook helper
// over the socket (each a DOING code-agent task and a RUNNING run), and then the process
// gets SIGTERM. Reports the time from the signal to the end of the process, next to the
// same quit with no turn running. Quitting ends every running turn as lost, so the time
// should hardly grow with the number of turns.
//
//     app_quit_bench [--runs N] [--turns N]      (defaults: 3 runs, 600 turns)
//
// The socket is placed in a folder of the benchmark's own (VELLOMARK_AGENT_SOCKET_PARENT),
// so a running Vellomark is never disturbed.
#include "Core/CoreDataLocalStore.h"
#include "Core/LocalSettingsStore.h"
#include "Platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "support/XvfbSession.h"

#include "HookTestSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace vellomark;

struct Options {
    int runs;
    int turns;
};

Options parse(const QCoreApplication& application)
{
    QCommandLineParser parser;
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Launches per figure."),
                                  QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption turns(QStringLiteral("turns"), QStringLiteral("Running turns at the quit."),
                                   QStringLiteral("N"), QStringLiteral("600"));
    parser.addOptions({runs, turns});
    parser.process(application);
    return {std::max(1, parser.value(runs).toInt()), std::max(0, parser.value(turns).toInt())};
}

// Starts one turn of session `session` through the hook helper; why it failed, or nothing.
// The helper is killed and reaped when it has not ended within the generous wait.
std::optional<std::string> startTurn(int session)
{
    agenthook::test::ProcessOptions options;
    options.standardInput =
        R"({"hook_event_name":"UserPromptSubmit","session_id":"bench-session-)" + std::to_string(session) +
        R"(","prompt_id":"prompt","prompt":"Add a retry to the uploader","cwd":"/w/app"})";
    options.timeout = std::chrono::milliseconds(test::kGenerousWaitMs);
    const agenthook::test::ProcessResult result =
        agenthook::test::runProcess({VELLOMARK_HOOK_PATH, "--provider", "CLAUDE_CODE"}, options);
    if (result.timedOut) {
        return "the hook helper did not end in time";
    }
    if (result.exitStatus != 0) {
        return "the hook helper failed: " + result.standardError;
    }
    return std::nullopt;
}

// One launch with `turns` running turns, quit by SIGTERM: the milliseconds from the signal
// to the end of the process, or nothing when a step failed.
std::optional<double> measureQuit(const test::XvfbSession& xvfb, int turns)
{
    test::ScopedHome home;
    {
        UserDefaults defaults(UserDefaults::standardFilePath());
        defaults.setBool(SettingsKey::kAgentMonitoringEnabled, true);
        defaults.setBool(SettingsKey::kOnboardingCompleted, true);
    }
    QProcess app;
    app.setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
    QByteArray log;
    QObject::connect(&app, &QProcess::readyReadStandardError, [&] { log += app.readAllStandardError(); });
    app.start(QStringLiteral(VELLOMARK_APP_PATH), {QStringLiteral("--log-to-stderr")});
    const auto fail = [&](const std::string& what) -> std::optional<double> {
        log += app.readAllStandardError();
        std::fprintf(stderr, "app_quit: %s\n%s\n", what.c_str(), log.right(4000).constData());
        app.kill();
        app.waitForFinished(test::kGenerousWaitMs);
        return std::nullopt;
    };
    // Where a run that never ends was held up shows in the smoke run's output.
    const auto step = [&](const char* what) {
        std::fprintf(stderr, "app_quit: %d turns: %s\n", turns, what);
    };
    if (!test::waitUntil([&] {
            return log.contains("event=agent_bridge_started") || app.state() == QProcess::NotRunning;
        }) ||
        !log.contains("event=agent_bridge_started")) {
        return fail("the agent bridge did not start");
    }
    step("the agent bridge started");
    for (int turn = 0; turn < turns; ++turn) {
        if (const std::optional<std::string> failure = startTurn(turn)) {
            return fail(*failure);
        }
        QCoreApplication::processEvents();
    }
    if (!test::waitUntil([&] {
            return log.count("event=agent_event_processed") >= turns || app.state() == QProcess::NotRunning;
        }) ||
        log.count("event=agent_event_processed") < turns) {
        return fail("not every turn was handled");
    }
    step("every turn was handled; quitting");
    QElapsedTimer timer;
    timer.start();
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    if (!app.waitForFinished(test::kGenerousWaitMs)) {
        return fail("the application did not end");
    }
    const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0) {
        std::fprintf(stderr, "app_quit: exit status %d\n", app.exitCode());
        return std::nullopt;
    }
    // Every turn ended as lost when the application quit.
    const QList<AgentRun> runs =
        CoreDataLocalStore(QString(), false, std::make_shared<UserDefaults>(UserDefaults::standardFilePath()))
            .loadAgentRuns();
    const auto running = std::count_if(
        runs.cbegin(), runs.cend(), [](const AgentRun& run) { return run.state == AgentRunState::Running; });
    if (runs.size() != turns || running != 0) {
        std::fprintf(stderr, "app_quit: %lld runs stored, %lld still running\n",
                     static_cast<long long>(runs.size()), static_cast<long long>(running));
        return std::nullopt;
    }
    return milliseconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The programs it starts find no session bus rather than start one of their own.
    const QTemporaryDir busless;
    test::withoutSessionBusUnlessGiven(busless.path());
    const Options options = parse(application);
    agenthook::test::PrivateSocketPath claim(::getuid());
    if (!claim.refusal().empty()) {
        std::printf("app_quit skipped: %s\n", claim.refusal().c_str());
        return 0;
    }
    test::XvfbSession xvfb;
    if (!xvfb.isRunning()) {
        std::fprintf(stderr, "app_quit: no X server: %s\n", qPrintable(xvfb.error()));
        return 1;
    }
    std::vector<double> idle;
    std::vector<double> busy;
    for (int run = 0; run < options.runs; ++run) {
        const std::optional<double> withoutTurns = measureQuit(xvfb, 0);
        const std::optional<double> withTurns = measureQuit(xvfb, options.turns);
        if (!withoutTurns || !withTurns) {
            return 1;
        }
        idle.push_back(*withoutTurns);
        busy.push_back(*withTurns);
        std::printf("{\"run\": %d, \"quit_ms_no_turns\": %.1f, \"quit_ms_%d_turns\": %.1f}\n", run,
                    *withoutTurns, options.turns, *withTurns);
    }
    std::printf("app_quit: runs=%d turns=%d\n", options.runs, options.turns);
    std::printf("  SIGTERM to process end, no running turn:  median %8.1f ms\n", median(idle));
    std::printf("  SIGTERM to process end, %4d running turns: median %8.1f ms\n", options.turns,
                median(busy));
    return 0;
}
