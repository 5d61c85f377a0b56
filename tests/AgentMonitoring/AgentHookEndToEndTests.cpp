// The real hook helper program delivering envelopes to the real bridge server. Both find
// the socket through VELLOMARK_AGENT_SOCKET_PARENT, which each test points at a private
// folder, so a running application or another test never stands in the way.
#include "AgentMonitoring/Core/AgentBridgeServer.h"

#include <gtest/gtest.h>

#include "AgentMonitoringRig.h"
#include "FakeAgentProcess.h"
#include "HookTestSupport.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <memory>

#include <gtest/gtest.h>

#include <system_error>
#include <vector>

#include <unistd.h>

using vellomark::AgentBridgeServer;
using vellomark::AgentHookEnvelopeV1;
using vellomark::AgentHookEvent;
using vellomark::AgentProvider;
using vellomark::test::waitUntil;

namespace {

QString sha256Hex(const char* identifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(identifier, QCryptographicHash::Sha256).toHex());
}

struct HookRun {
    int exitCode = -1;
    QByteArray standardOutput;
};

HookRun runHook(const char* provider, const QByteArray& payload)
{
    QProcess hook;
    hook.start(QStringLiteral(VELLOMARK_HOOK_PATH),
               {QStringLiteral("--provider"), QString::fromLatin1(provider)});
    if (!hook.waitForStarted()) {
        return {};
    }
    hook.write(payload);
    hook.closeWriteChannel();
    if (!hook.waitForFinished(vellomark::test::kGenerousWaitMs)) {
        hook.kill();
        hook.waitForFinished();
        return {};
    }
    return {hook.exitStatus() == QProcess::NormalExit ? hook.exitCode() : -1, hook.readAllStandardOutput()};
}

class AgentHookEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!claim_.refusal().empty()) {
            FAIL() << claim_.refusal();
        }
        ASSERT_EQ(server_.socketPath().toStdString(), claim_.path());
        try {
            server_.start([this](const AgentHookEnvelopeV1& envelope) { received_.push_back(envelope); });
        } catch (const std::system_error& error) {
            FAIL() << "the server did not start: " << error.what();
        }
    }

    // Declared first, so it is released after the server has stopped.
    vellomark::agenthook::test::PrivateSocketPath claim_{::getuid()};
    AgentBridgeServer server_; // the application's own choice of path
    std::vector<AgentHookEnvelopeV1> received_;
};

} // namespace

TEST_F(AgentHookEndToEndTest, TheHelperDeliversEachEventToTheServer)
{
    const HookRun started =
        runHook("CLAUDE_CODE", R"({"hook_event_name":"UserPromptSubmit","session_id":"session-1",)"
                               R"("prompt_id":"prompt-1","prompt":"\n  Fix the login bug\nand more",)"
                               R"("cwd":"/home/someone/vellomark","permission_mode":"default"})");
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_TRUE(started.standardOutput.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return received_.size() == 1; }));
    const AgentHookEnvelopeV1& first = received_[0];
    EXPECT_EQ(first.schemaVersion, 1);
    EXPECT_EQ(first.provider, AgentProvider::ClaudeCode);
    EXPECT_EQ(first.event, AgentHookEvent::Started);
    EXPECT_EQ(first.sessionHash, sha256Hex("session-1"));
    EXPECT_EQ(first.turnHash, sha256Hex("prompt-1"));
    EXPECT_EQ(first.title, QStringLiteral("Fix the login bug"));
    EXPECT_EQ(first.workspaceName, QStringLiteral("vellomark"));
    EXPECT_FALSE(first.originBundleID || first.errorKind);
    // The agent that ran the helper: this test.
    EXPECT_EQ(first.originProcessID, ::getpid());
    EXPECT_TRUE(first.originProcessStartTime);
    EXPECT_LE(qAbs(first.occurredAt.secsTo(QDateTime::currentDateTimeUtc())), 60);

    // Codex is answered on standard output.
    const HookRun failed = runHook(
        "CODEX", R"({"hook_event_name":"Stop","session_id":"session-2","turn_id":"turn-2","cwd":"/w/app"})");
    EXPECT_EQ(failed.exitCode, 0);
    EXPECT_EQ(failed.standardOutput, QByteArray("{}\n"));
    ASSERT_TRUE(waitUntil([&] { return received_.size() == 2; }));
    EXPECT_EQ(received_[1].provider, AgentProvider::Codex);
    EXPECT_EQ(received_[1].event, AgentHookEvent::Completed);
    EXPECT_EQ(received_[1].turnHash, sha256Hex("turn-2"));
    EXPECT_FALSE(received_[1].title);

    server_.stop();
    EXPECT_FALSE(QFileInfo::exists(server_.socketPath()));
    // With nothing listening the helper still exits normally, and quickly.
    EXPECT_EQ(runHook("CURSOR", R"({"hook_event_name":"stop","conversation_id":"c","status":"completed"})")
                  .exitCode,
              0);
}

// Many helpers started at once, each for a session of its own, as agents in many terminals
// produce them: every event arrives. (The benchmark agent_bridge_helper_burst_bench does the
// same with 500 helpers per burst.)
TEST_F(AgentHookEndToEndTest, HelpersStartedTogetherAllDeliver)
{
    constexpr int kHelpers = 48;
    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int index = 0; index < kHelpers; ++index) {
        auto& hook = helpers.emplace_back(std::make_unique<QProcess>());
        hook->start(QStringLiteral(VELLOMARK_HOOK_PATH),
                    {QStringLiteral("--provider"), QStringLiteral("CODEX")});
    }
    for (int index = 0; index < kHelpers; ++index) {
        QProcess& hook = *helpers[index];
        ASSERT_TRUE(hook.waitForStarted(vellomark::test::kGenerousWaitMs));
        hook.write(
            QStringLiteral(R"({"hook_event_name":"UserPromptSubmit","session_id":"burst-%1","turn_id":"t"})")
                .arg(index)
                .toUtf8());
        hook.closeWriteChannel();
    }
    for (auto& hook : helpers) {
        ASSERT_TRUE(hook->waitForFinished(vellomark::test::kGenerousWaitMs));
        EXPECT_EQ(hook->exitCode(), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return received_.size() >= kHelpers; })) << received_.size();
    QSet<QString> sessions;
    for (const AgentHookEnvelopeV1& envelope : received_) {
        sessions.insert(envelope.sessionHash);
    }
    EXPECT_EQ(sessions.size(), kHelpers);
    EXPECT_EQ(received_.size(), size_t(kHelpers));
}

namespace {

// The monitoring over the system's process table, listening on a private socket.
class AgentProcessEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.processes->useSystemTable = true;
        rig.enableMonitoring();
        rig.coordinator->start();
        ASSERT_TRUE(rig.coordinator->isListening());
    }

    qsizetype processedEvents() const
    {
        return log.lines().filter(QStringLiteral("event=agent_event_processed")).size();
    }

    vellomark::test::MonitoringRig rig;
    vellomark::test::MemoryLogSink log;
};

} // namespace

// An agent ended without a hook (codex exec given SIGTERM, or its terminal closed) leaves its
// turn running; the helper named the agent's process, and once that process is gone the
// sweep ends the run as cancelled. Perl stands in for the agent: it runs the helper the way
// an agent does (a child process reading the payload), then keeps working.
TEST_F(AgentProcessEndToEndTest, ARunEndsOnceItsAgentProcessIsGone)
{

    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELLOMARK_AGENT_SOCKET_PARENT"), rig.directory.path());
    environment.insert(QStringLiteral("AGENT_HOOK"), QStringLiteral(VELLOMARK_HOOK_PATH));
    environment.insert(QStringLiteral("PAYLOAD"),
                       QStringLiteral(R"({"hook_event_name":"UserPromptSubmit","session_id":"exec-1",)"
                                      R"("turn_id":"turn-1","prompt":"Rename the module"})"));
    agent.setProcessEnvironment(environment);
    agent.start(
        QStringLiteral("perl"),
        {QStringLiteral("-e"),
         QStringLiteral(
             R"(use IPC::Open3;)"
             R"( my $pid = open3(my $hook, my $reply, undef, $ENV{AGENT_HOOK}, "--provider", "CODEX");)"
             R"( print $hook $ENV{PAYLOAD}; close($hook); my @reply = <$reply>; waitpid($pid, 0);)"
             R"( sleep 600;)")});
    ASSERT_TRUE(agent.waitForStarted(vellomark::test::kGenerousWaitMs));
    ASSERT_TRUE(waitUntil([&] { return !rig.runStore->runs().isEmpty(); }));
    const vellomark::AgentRun started = rig.runStore->runs().first();
    EXPECT_EQ(started.originProcessID, agent.processId());

    // While the agent works, the sweep leaves its turn running.
    rig.clock.advance(vellomark::AgentMonitorCoordinator::kAgentProcessSweepInterval);
    EXPECT_EQ(rig.run(started.id).state, vellomark::AgentRunState::Running);

    agent.kill();
    ASSERT_TRUE(agent.waitForFinished(vellomark::test::kGenerousWaitMs));
    rig.clock.advance(vellomark::AgentMonitorCoordinator::kAgentProcessSweepInterval);
    EXPECT_EQ(rig.run(started.id).outcome, vellomark::AgentRunOutcome::Cancelled);
    EXPECT_EQ(rig.task(started.taskID)->status, vellomark::TodoTaskStatus::Done);
    rig.coordinator->stop(false, rig.clock.now());
}

namespace {

// A stand-in for a Claude Code process that runs the helper itself.
class FakeClaudeCodeProcess : public vellomark::test::FakeAgentProcess {
public:
    explicit FakeClaudeCodeProcess(const QString& socketParent)
        : FakeAgentProcess(socketParent, {QStringLiteral(VELLOMARK_HOOK_PATH), QStringLiteral("--provider"),
                                          QStringLiteral("CLAUDE_CODE")})
    {
    }
};

} // namespace

// One Claude Code session resumed in two processes (`claude --resume` in two terminals): each
// process's end of turn and end of session concern its own turns only, so each turn ends
// with its own end, never as cancelled by the other process.
TEST_F(AgentProcessEndToEndTest, TwoProcessesOfOneClaudeCodeSessionKeepEachOthersTurns)
{
    // Runs the helper in `agent` and waits until the application has handled the event.
    const auto hook = [&](FakeClaudeCodeProcess& agent, const char* payload) {
        const qsizetype before = processedEvents();
        return agent.hook(payload) && waitUntil([&] { return processedEvents() > before; });
    };
    const auto runOfTurn = [&](const char* promptID) {
        return rig.runStore->run(AgentProvider::ClaudeCode, sha256Hex("resumed-session"), sha256Hex(promptID))
            .value_or(vellomark::AgentRun());
    };

    FakeClaudeCodeProcess first(rig.directory.path());
    FakeClaudeCodeProcess second(rig.directory.path());
    ASSERT_TRUE(first.started() && second.started());
    ASSERT_TRUE(hook(first, R"({"hook_event_name":"UserPromptSubmit","session_id":"resumed-session",)"
                            R"("prompt_id":"first-prompt","prompt":"Write the migration"})"));
    ASSERT_TRUE(hook(second, R"({"hook_event_name":"UserPromptSubmit","session_id":"resumed-session",)"
                             R"("prompt_id":"second-prompt","prompt":"Review the tests"})"));
    const vellomark::AgentRun firstTurn = runOfTurn("first-prompt");
    const vellomark::AgentRun secondTurn = runOfTurn("second-prompt");
    EXPECT_EQ(firstTurn.originProcessID, first.processID());
    EXPECT_EQ(secondTurn.originProcessID, second.processID());

    // The second process stops and ends its session: the first one's turn works on.
    ASSERT_TRUE(hook(second, R"({"hook_event_name":"Stop","session_id":"resumed-session"})"));
    EXPECT_EQ(rig.run(secondTurn.id).outcome, vellomark::AgentRunOutcome::Completed);
    EXPECT_EQ(rig.run(firstTurn.id).state, vellomark::AgentRunState::Running);
    ASSERT_TRUE(hook(second, R"({"hook_event_name":"SessionEnd","session_id":"resumed-session",)"
                             R"("reason":"prompt_input_exit"})"));
    EXPECT_EQ(rig.run(firstTurn.id).state, vellomark::AgentRunState::Running);
    EXPECT_EQ(rig.task(firstTurn.taskID)->status, vellomark::TodoTaskStatus::Doing);
    // The second process's session end found only the first one's turn: an orphan.
    EXPECT_EQ(rig.runStore->orphanTerminalEventCount(), 1);
    EXPECT_EQ(rig.coordinator->lastIntegrationError(), QStringLiteral("orphan_terminal"));

    // The first one's own end is the one that counts.
    ASSERT_TRUE(hook(first, R"({"hook_event_name":"StopFailure","session_id":"resumed-session"})"));
    EXPECT_EQ(rig.run(firstTurn.id).outcome, vellomark::AgentRunOutcome::Failed);
    EXPECT_EQ(rig.run(secondTurn.id).outcome, vellomark::AgentRunOutcome::Completed);
    EXPECT_EQ(rig.runStore->orphanTerminalEventCount(), 1);
    rig.coordinator->stop(false, rig.clock.now());
}

// A user's own wrapper script around the hook command: each event runs in a new, short-lived
// shell or Python under the agent, which notes the call after the helper has sent the event,
// or Python replaces itself with the helper. The helper still names the agent's process, so
// the sweep of ended agents leaves the turn running while the agent works, however often it
// runs, and the turn ends as the agent ends it.
TEST_F(AgentProcessEndToEndTest, AHookRunThroughAWrapperScriptEndsItsTurnAtItsOwnEnd)
{
    using vellomark::test::HookWrapper;
    ASSERT_FALSE(vellomark::test::python3Interpreter().isEmpty()) << "python3 is missing (scripts/setup.sh)";
    const vellomark::test::HookWrapperLog notes(rig.directory.filePath(QStringLiteral("hooks.log")));
    ASSERT_TRUE(notes.isValid());
    const struct {
        const char* name;
        HookWrapper kind;
    } cases[] = {{"shell", HookWrapper::Shell},
                 {"python", HookWrapper::Python},
                 {"python exec", HookWrapper::PythonExec}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString wrapper =
            rig.directory.filePath(QStringLiteral("hookwrap-%1").arg(static_cast<int>(c.kind)));
        ASSERT_TRUE(vellomark::test::writeHookWrapperScript(wrapper, QStringLiteral(VELLOMARK_HOOK_PATH),
                                                            QStringLiteral("CLAUDE_CODE"), notes.path(),
                                                            c.kind));
        vellomark::test::FakeAgentProcess agent(rig.directory.path(), {wrapper});
        ASSERT_TRUE(agent.started());
        // Runs the hook through the script; the event is handled while the script still runs,
        // as it is when the application answers at once.
        const auto hook = [&](const QByteArray& payload) {
            const qsizetype before = processedEvents();
            return agent.startHook(payload) && waitUntil([&] { return processedEvents() > before; }) &&
                   (c.kind == HookWrapper::PythonExec || notes.takeNote()) && agent.waitForHookEnd();
        };
        const QByteArray session = QByteArray("wrapped-session-") + c.name;

        ASSERT_TRUE(hook(R"({"hook_event_name":"UserPromptSubmit","session_id":")" + session +
                         R"(","prompt_id":"wrapped-prompt","prompt":"Port the build to meson"})"));
        const auto started = rig.runStore->run(AgentProvider::ClaudeCode, sha256Hex(session.constData()),
                                               sha256Hex("wrapped-prompt"));
        ASSERT_TRUE(started);
        // Never the script, which ended with the hook.
        EXPECT_EQ(started->originProcessID, agent.processID());

        // The agent works on past several sweeps.
        for (int sweep = 0; sweep < 3; ++sweep) {
            rig.clock.advance(vellomark::AgentMonitorCoordinator::kAgentProcessSweepInterval);
            EXPECT_EQ(rig.run(started->id).state, vellomark::AgentRunState::Running) << "sweep " << sweep;
        }
        EXPECT_EQ(rig.task(started->taskID)->status, vellomark::TodoTaskStatus::Doing);

        ASSERT_TRUE(
            hook(R"({"hook_event_name":"Stop","session_id":")" + session + R"(","stop_hook_active":false})"));
        EXPECT_EQ(rig.run(started->id).outcome, vellomark::AgentRunOutcome::Completed);
        EXPECT_EQ(rig.task(started->taskID)->status, vellomark::TodoTaskStatus::Done);
    }
    EXPECT_EQ(rig.runStore->orphanTerminalEventCount(), 0);
    EXPECT_EQ(rig.runStore->runs().size(), 3);
    rig.coordinator->stop(false, rig.clock.now());
}
