#include "AgentMonitoring/Core/AgentMonitorCoordinator.h"

#include "Core/JsonCoding.h"

#include "AgentMonitoringRig.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace vellomark;
using vellomark::test::MemoryLogSink;
using vellomark::test::MonitoringRig;

namespace {

class AgentMonitorCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override { rig.enableMonitoring(); }

    void send(AgentProvider provider, AgentHookEvent event, int session, std::optional<int> turn,
              std::optional<QString> title = std::nullopt, std::optional<QString> workspace = std::nullopt)
    {
        AgentHookEnvelopeV1 envelope = rig.envelope(provider, event, session, turn);
        envelope.title = std::move(title);
        envelope.workspaceName = std::move(workspace);
        rig.coordinator->handle(envelope);
    }

    // As the helper sends it: naming the agent process `processID`, which runs.
    void sendFrom(qint32 processID, AgentProvider provider, AgentHookEvent event, int session,
                  std::optional<int> turn)
    {
        const quint64 startTime = quint64(processID) * 100;
        rig.processes->entries[processID] = {ProcessTable::Entry::Status::Running, startTime};
        AgentHookEnvelopeV1 envelope = rig.envelope(provider, event, session, turn);
        envelope.originProcessID = processID;
        envelope.originProcessStartTime = startTime;
        rig.coordinator->handle(envelope);
    }

    const AgentRun& lastRun() const { return rig.runStore->runs().last(); }

    MonitoringRig rig;
};

TEST_F(AgentMonitorCoordinatorTest, AStartedTurnOpensOneRunAndOneDoingTask)
{
    struct Case {
        AgentProvider provider;
        std::optional<QString> title;
        std::optional<QString> workspace;
        QString expectedTitle;
        QString expectedDetail;
    };
    const Case cases[] = {
        {AgentProvider::ClaudeCode, QStringLiteral("Fix the login bug"), QStringLiteral("vellomark"),
         QStringLiteral("Fix the login bug"), QStringLiteral("Claude Code \u00B7 vellomark")},
        {AgentProvider::Codex, std::nullopt, QStringLiteral("app"), QStringLiteral("Codex task"),
         QStringLiteral("Codex \u00B7 app")},
        {AgentProvider::Cursor, QStringLiteral("Refactor"), std::nullopt, QStringLiteral("Refactor"),
         QStringLiteral("Cursor")},
        {AgentProvider::ClaudeCode, std::nullopt, std::nullopt, QStringLiteral("Claude Code task"),
         QStringLiteral("Claude Code")},
    };
    int session = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedTitle.toStdString());
        ++session;
        send(c.provider, AgentHookEvent::Started, session, 100 + session, c.title, c.workspace);
        const AgentRun run = lastRun();
        EXPECT_EQ(run.provider, c.provider);
        EXPECT_EQ(run.state, AgentRunState::Running);
        EXPECT_EQ(run.workspaceDisplayName, c.workspace);
        const auto task = rig.task(run.taskID);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->title, c.expectedTitle);
        EXPECT_EQ(task->detail, c.expectedDetail);
        EXPECT_EQ(task->status, TodoTaskStatus::Doing);
        EXPECT_EQ(task->source, TodoTaskSource::CodeAgent);
        EXPECT_EQ(task->sourceKey, uuidText(run.id));

        // The same event again creates nothing.
        send(c.provider, AgentHookEvent::Started, session, 100 + session, c.title, c.workspace);
        EXPECT_EQ(rig.runStore->runs().size(), session);
        EXPECT_EQ(rig.taskStore->tasks().size(), session);
        EXPECT_TRUE(rig.settings->isAgentConnectionVerified(c.provider));
    }
}

TEST_F(AgentMonitorCoordinatorTest, EveryEndOfATurnCompletesItsTaskAndQueuesOneReminder)
{
    struct Case {
        AgentHookEvent event;
        AgentRunOutcome outcome;
    };
    const Case cases[] = {{AgentHookEvent::Completed, AgentRunOutcome::Completed},
                          {AgentHookEvent::Failed, AgentRunOutcome::Failed},
                          {AgentHookEvent::Cancelled, AgentRunOutcome::Cancelled},
                          {AgentHookEvent::SessionEnded, AgentRunOutcome::Cancelled}};
    int session = 0;
    for (const Case& c : cases) {
        ++session;
        SCOPED_TRACE(session);
        send(AgentProvider::ClaudeCode, AgentHookEvent::Started, session, session);
        const QUuid runID = lastRun().id;
        send(AgentProvider::ClaudeCode, c.event, session, session);
        const AgentRun run = rig.run(runID);
        EXPECT_EQ(run.state, AgentRunState::Terminal);
        EXPECT_EQ(run.outcome, c.outcome);
        EXPECT_EQ(run.endedAt, rig.clock.now());
        EXPECT_EQ(run.reminderState, AgentRunReminderState::Pending);
        EXPECT_EQ(rig.task(run.taskID)->status, TodoTaskStatus::Done);
        EXPECT_EQ(rig.queue->items().size(), session);

        // A second end is a duplicate: nothing changes, no second reminder.
        send(AgentProvider::ClaudeCode, AgentHookEvent::Completed, session, session);
        EXPECT_EQ(rig.run(runID), run);
        EXPECT_EQ(rig.queue->items().size(), session);
    }
}

TEST_F(AgentMonitorCoordinatorTest, AnEndWithoutTurnEndsTheOnlyRunningRunOrIsAmbiguous)
{
    MemoryLogSink log;
    send(AgentProvider::Cursor, AgentHookEvent::Started, 1, 11);
    const QUuid only = lastRun().id;
    send(AgentProvider::Cursor, AgentHookEvent::Completed, 1, std::nullopt);
    EXPECT_EQ(rig.run(only).state, AgentRunState::Terminal);
    EXPECT_EQ(rig.coordinator->lastIntegrationError(), std::nullopt);

    send(AgentProvider::Cursor, AgentHookEvent::Started, 2, 21);
    send(AgentProvider::Cursor, AgentHookEvent::Started, 2, 22);
    const QList<AgentRun> before = rig.runStore->runs();
    send(AgentProvider::Cursor, AgentHookEvent::Completed, 2, std::nullopt);
    EXPECT_EQ(rig.runStore->runs(), before);
    EXPECT_EQ(rig.coordinator->lastIntegrationError(), QStringLiteral("ambiguous_root_turn"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("event=agent_terminal_ambiguous metadata_keys=active_count,provider")));

    // An end that matches no run is an orphan.
    send(AgentProvider::Cursor, AgentHookEvent::Failed, 3, 31);
    EXPECT_EQ(rig.runStore->runs(), before);
    EXPECT_EQ(rig.runStore->orphanTerminalEventCount(), 1);
    EXPECT_EQ(rig.coordinator->lastIntegrationError(), QStringLiteral("orphan_terminal"));
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_terminal_orphaned metadata_keys=outcome,provider")));
}

TEST_F(AgentMonitorCoordinatorTest, TheEndOfASessionEndsEveryTurnStillRunningInIt)
{
    MemoryLogSink log;
    // Claude Code: two turns left open (no hook on Esc), then "/exit", whose session end
    // carries the id of a command that never opened a turn.
    sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, 1, 11);
    const QUuid first = lastRun().id;
    sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, 1, 12);
    const QUuid second = lastRun().id;
    // Runs of another session, of another agent with the same session, and of the same
    // session resumed in another agent process keep running.
    sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, 2, 21);
    const QUuid otherSession = lastRun().id;
    sendFrom(1, AgentProvider::Cursor, AgentHookEvent::Started, 1, 11);
    const QUuid otherAgent = lastRun().id;
    sendFrom(2, AgentProvider::ClaudeCode, AgentHookEvent::Started, 1, 13);
    const QUuid otherProcess = lastRun().id;
    rig.clock.advance(5s);

    sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::SessionEnded, 1, 99);
    for (const QUuid& id : {first, second}) {
        const AgentRun run = rig.run(id);
        EXPECT_EQ(run.state, AgentRunState::Terminal);
        EXPECT_EQ(run.outcome, AgentRunOutcome::Cancelled);
        EXPECT_EQ(run.endedAt, rig.clock.now());
        EXPECT_EQ(rig.task(run.taskID)->status, TodoTaskStatus::Done);
    }
    for (const QUuid& id : {otherSession, otherAgent, otherProcess}) {
        EXPECT_EQ(rig.run(id).state, AgentRunState::Running);
    }
    EXPECT_EQ(rig.queue->items().size(), 2);
    // The other process's turn ends with its own end.
    sendFrom(2, AgentProvider::ClaudeCode, AgentHookEvent::Completed, 1, std::nullopt);
    EXPECT_EQ(rig.run(otherProcess).outcome, AgentRunOutcome::Completed);
    sendFrom(2, AgentProvider::ClaudeCode, AgentHookEvent::SessionEnded, 1, std::nullopt);

    // Codex: an interrupted turn ends with its own id; the session end that follows finds
    // nothing left to end, and neither is an integration problem.
    send(AgentProvider::Codex, AgentHookEvent::Started, 3, 31);
    const QUuid interrupted = lastRun().id;
    send(AgentProvider::Codex, AgentHookEvent::Cancelled, 3, 31);
    EXPECT_EQ(rig.run(interrupted).outcome, AgentRunOutcome::Cancelled);
    send(AgentProvider::Codex, AgentHookEvent::SessionEnded, 3, std::nullopt);
    send(AgentProvider::ClaudeCode, AgentHookEvent::SessionEnded, 4, std::nullopt);
    EXPECT_EQ(rig.runStore->orphanTerminalEventCount(), 0);
    EXPECT_EQ(rig.coordinator->lastIntegrationError(), std::nullopt);
    EXPECT_FALSE(log.contains(QStringLiteral("agent_terminal")));
}

TEST_F(AgentMonitorCoordinatorTest, ANewCodexTurnSupersedesTheOlderTurnOfItsSession)
{
    MemoryLogSink log;
    send(AgentProvider::Codex, AgentHookEvent::Started, 1, 11);
    const QUuid older = lastRun().id;
    send(AgentProvider::Codex, AgentHookEvent::Started, 2, 21); // another session
    const QUuid otherSession = lastRun().id;
    rig.clock.advance(30s);
    send(AgentProvider::Codex, AgentHookEvent::Started, 1, 12);
    const QUuid newer = lastRun().id;

    EXPECT_EQ(rig.run(older).state, AgentRunState::Terminal);
    EXPECT_EQ(rig.run(older).outcome, AgentRunOutcome::Cancelled);
    EXPECT_EQ(rig.run(older).endedAt, rig.clock.now());
    EXPECT_EQ(rig.task(rig.run(older).taskID)->status, TodoTaskStatus::Done);
    EXPECT_EQ(rig.run(newer).state, AgentRunState::Running);
    EXPECT_EQ(rig.run(otherSession).state, AgentRunState::Running);
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_runs_superseded metadata_keys=count,provider")));

    // A new Claude Code prompt ends nothing by itself (see below).
    send(AgentProvider::ClaudeCode, AgentHookEvent::Started, 5, 51);
    const QUuid claude = lastRun().id;
    send(AgentProvider::ClaudeCode, AgentHookEvent::Started, 5, 52);
    EXPECT_EQ(rig.run(claude).state, AgentRunState::Running);
}

// Claude Code sends no hook for a turn stopped with Esc, and a prompt typed while a turn runs
// is taken into that turn: the session's second prompt cannot tell the two apart. Its end of
// turn can: a Claude Code process runs one turn of a session at a time, so when it stops,
// every turn of the session in that process is over. The ending turn (the one the event
// names, else the newest) gets the event's outcome, the earlier ones CANCELLED, instead of
// nothing ending at all. A turn of the session resumed in another process goes on.
TEST_F(AgentMonitorCoordinatorTest, TheEndOfAClaudeCodeTurnEndsTheSessionsEarlierTurns)
{
    struct Case {
        const char* name;
        AgentHookEvent event;
        std::optional<int> namedTurn; // the turn the end names, if any
        AgentRunOutcome ending;
    };
    const Case cases[] = {
        {"Stop naming no turn", AgentHookEvent::Completed, std::nullopt, AgentRunOutcome::Completed},
        {"StopFailure naming no turn", AgentHookEvent::Failed, std::nullopt, AgentRunOutcome::Failed},
        {"Stop naming the newest turn", AgentHookEvent::Completed, 3, AgentRunOutcome::Completed},
    };
    int session = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLogSink log;
        ++session;
        sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, session, 1); // stopped with Esc
        const QUuid first = lastRun().id;
        rig.clock.advance(1min);
        sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, session, 2);
        const QUuid second = lastRun().id;
        rig.clock.advance(1min);
        sendFrom(2, AgentProvider::ClaudeCode, AgentHookEvent::Started, session, 4); // resumed elsewhere
        const QUuid otherProcess = lastRun().id;
        sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, session, 3);
        const QUuid newest = lastRun().id;
        sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, session + 100, 1); // another session
        const QUuid otherSession = lastRun().id;
        sendFrom(1, AgentProvider::Codex, AgentHookEvent::Started, session, 1); // another agent
        const QUuid otherAgent = lastRun().id;
        EXPECT_EQ(rig.run(first).state, AgentRunState::Running) << "a new prompt alone ends nothing";
        rig.clock.advance(1min);

        sendFrom(1, AgentProvider::ClaudeCode, c.event, session, c.namedTurn);
        EXPECT_EQ(rig.run(newest).outcome, c.ending);
        for (const QUuid& id : {first, second}) {
            EXPECT_EQ(rig.run(id).outcome, AgentRunOutcome::Cancelled);
            EXPECT_EQ(rig.run(id).endedAt, rig.clock.now());
            EXPECT_EQ(rig.task(rig.run(id).taskID)->status, TodoTaskStatus::Done);
        }
        for (const QUuid& id : {otherProcess, otherSession, otherAgent}) {
            EXPECT_EQ(rig.run(id).state, AgentRunState::Running);
        }
        EXPECT_EQ(rig.coordinator->lastIntegrationError(), std::nullopt);
        EXPECT_TRUE(log.contains(QStringLiteral("event=agent_runs_superseded metadata_keys=count,provider")));
        // The other process's turn ends with its own end, as the event says.
        sendFrom(2, AgentProvider::ClaudeCode, c.event, session, std::nullopt);
        EXPECT_EQ(rig.run(otherProcess).outcome, c.ending);
    }

    // An end that names a turn no longer running ends nothing else.
    sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, 50, 1);
    sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Completed, 50, 1);
    sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, 50, 2);
    const QUuid later = lastRun().id;
    sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Started, 50, 3);
    sendFrom(1, AgentProvider::ClaudeCode, AgentHookEvent::Completed, 50, 1);
    EXPECT_EQ(rig.run(later).state, AgentRunState::Running);
}

// Where no agent process is known on both sides (a helper that could not name it, a process
// that could not be confirmed), an end names its turn, or ends the session's only running
// turn, and is ambiguous among several; the end of a session is no different. An end that
// names its process never ends a turn of another known process, even the only one.
TEST_F(AgentMonitorCoordinatorTest, WithoutAKnownAgentProcessAnEndEndsOnlyTheTurnItDesignates)
{
    MemoryLogSink log;
    for (const AgentHookEvent event : {AgentHookEvent::Completed, AgentHookEvent::SessionEnded}) {
        const int session = event == AgentHookEvent::Completed ? 1 : 2;
        SCOPED_TRACE(toRaw(event).toStdString());
        send(AgentProvider::ClaudeCode, AgentHookEvent::Started, session, 1);
        const QUuid older = lastRun().id;
        sendFrom(7, AgentProvider::ClaudeCode, AgentHookEvent::Started, session, 2);
        const QUuid newer = lastRun().id;
        const QList<AgentRun> before = rig.runStore->runs();
        send(AgentProvider::ClaudeCode, event, session, std::nullopt);
        EXPECT_EQ(rig.runStore->runs(), before);
        EXPECT_EQ(rig.coordinator->lastIntegrationError(), QStringLiteral("ambiguous_root_turn"));

        // Named by its turn, a turn ends by itself.
        send(AgentProvider::ClaudeCode, AgentHookEvent::Completed, session, 2);
        EXPECT_EQ(rig.run(newer).outcome, AgentRunOutcome::Completed);
        EXPECT_EQ(rig.run(older).state, AgentRunState::Running);
        // Another agent process ends neither the only turn of the session, when its process
        // is known to be another one, nor that turn's task.
        sendFrom(7, AgentProvider::ClaudeCode, AgentHookEvent::Started, session, 3);
        const QUuid known = lastRun().id;
        rig.coordinator->handle(
            rig.envelope(AgentProvider::ClaudeCode, AgentHookEvent::Completed, session, 1));
        sendFrom(8, AgentProvider::ClaudeCode, event, session, std::nullopt);
        EXPECT_EQ(rig.run(known).state, AgentRunState::Running);
        EXPECT_EQ(rig.task(rig.run(known).taskID)->status, TodoTaskStatus::Doing);
        // Without a process named, the only running turn is the one that ends.
        send(AgentProvider::ClaudeCode, event, session, std::nullopt);
        EXPECT_EQ(rig.run(known).state, AgentRunState::Terminal);
    }
    EXPECT_TRUE(
        log.contains(QStringLiteral("event=agent_terminal_ambiguous metadata_keys=active_count,provider")));
}

// A session resumed in two agent processes: an end from the second process whose only match is
// a turn the first process runs never ends that turn; it is counted and published as an orphan.
// The turn ends with the first process's own end.
TEST_F(AgentMonitorCoordinatorTest, AnEndMatchingOnlyAnotherProcesssTurnIsAnOrphan)
{
    struct Case {
        const char* name;
        AgentProvider provider;
        std::optional<int> runningTurn; // the first process's turn
        AgentHookEvent end;             // sent by the second process
        std::optional<int> endTurn;
        AgentRunOutcome outcome;
    };
    const Case cases[] = {
        {"Stop naming the turn", AgentProvider::ClaudeCode, 1, AgentHookEvent::Completed, 1,
         AgentRunOutcome::Completed},
        {"Stop naming no turn", AgentProvider::ClaudeCode, 1, AgentHookEvent::Completed, std::nullopt,
         AgentRunOutcome::Completed},
        {"StopFailure naming no turn, turn without id", AgentProvider::ClaudeCode, std::nullopt,
         AgentHookEvent::Failed, std::nullopt, AgentRunOutcome::Failed},
        {"SessionEnd", AgentProvider::ClaudeCode, 1, AgentHookEvent::SessionEnded, 99,
         AgentRunOutcome::Cancelled},
        {"SessionEnd naming the turn", AgentProvider::ClaudeCode, 1, AgentHookEvent::SessionEnded, 1,
         AgentRunOutcome::Cancelled},
        {"SessionEnd naming no turn, turn without id", AgentProvider::ClaudeCode, std::nullopt,
         AgentHookEvent::SessionEnded, std::nullopt, AgentRunOutcome::Cancelled},
        {"Codex Stop naming the turn", AgentProvider::Codex, 1, AgentHookEvent::Completed, 1,
         AgentRunOutcome::Completed},
        {"Codex Interrupt naming the turn", AgentProvider::Codex, 1, AgentHookEvent::Cancelled, 1,
         AgentRunOutcome::Cancelled},
    };
    int session = 60;
    int orphans = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLogSink log;
        ++session;
        sendFrom(1, c.provider, AgentHookEvent::Started, session, c.runningTurn);
        const QUuid running = lastRun().id;
        rig.clock.advance(1min);

        sendFrom(2, c.provider, c.end, session, c.endTurn);
        EXPECT_EQ(rig.run(running).state, AgentRunState::Running);
        EXPECT_EQ(rig.task(rig.run(running).taskID)->status, TodoTaskStatus::Doing);
        EXPECT_EQ(rig.runStore->orphanTerminalEventCount(), ++orphans);
        EXPECT_EQ(rig.runStore->lastOrphanTerminalEvent(),
                  (AgentOrphanTerminalEvent{c.provider, c.outcome, rig.clock.now()}));
        EXPECT_EQ(rig.coordinator->lastIntegrationError(), QStringLiteral("orphan_terminal"));
        EXPECT_TRUE(
            log.contains(QStringLiteral("event=agent_terminal_orphaned metadata_keys=outcome,provider")));

        sendFrom(1, c.provider, AgentHookEvent::Completed, session, c.runningTurn);
        EXPECT_EQ(rig.run(running).outcome, AgentRunOutcome::Completed);
        EXPECT_EQ(rig.runStore->orphanTerminalEventCount(), orphans);
    }
}

TEST_F(AgentMonitorCoordinatorTest, ARunWhoseTaskTheUserTookOverEndsWithoutReminder)
{
    send(AgentProvider::ClaudeCode, AgentHookEvent::Started, 1, 1);
    const AgentRun started = lastRun();
    rig.taskStore->complete(started.taskID);
    const QDateTime completedAt = rig.task(started.taskID)->updatedAt;
    rig.clock.advance(1min);
    send(AgentProvider::ClaudeCode, AgentHookEvent::Completed, 1, 1);

    const AgentRun ended = rig.run(started.id);
    EXPECT_EQ(ended.state, AgentRunState::Terminal);
    EXPECT_EQ(ended.userOverride, AgentRunUserOverride::Completed);
    EXPECT_EQ(ended.reminderState, AgentRunReminderState::None);
    EXPECT_EQ(rig.task(started.taskID)->updatedAt, completedAt);
    EXPECT_TRUE(rig.queue->items().isEmpty());
}

TEST_F(AgentMonitorCoordinatorTest, TakingOverAQueuedRunsTaskWithdrawsItsReminder)
{
    send(AgentProvider::Codex, AgentHookEvent::Started, 1, 1);
    const AgentRun run = lastRun();
    send(AgentProvider::Codex, AgentHookEvent::Completed, 1, 1);
    ASSERT_EQ(rig.queue->items().size(), 1);

    rig.taskStore->undoDone(run.taskID);
    EXPECT_TRUE(test::waitUntil([&] { return rig.queue->items().isEmpty(); }));
    EXPECT_TRUE(
        test::waitUntil([&] { return rig.run(run.id).reminderState == AgentRunReminderState::None; }));
    EXPECT_EQ(rig.run(run.id).userOverride, AgentRunUserOverride::Reopened);
    rig.clock.advance(1min);
    EXPECT_TRUE(rig.presenter.requests.empty());
}

TEST_F(AgentMonitorCoordinatorTest, EnvelopesChangeNothingAndLeaveNoTraceWhileMonitoringIsOff)
{
    struct Case {
        const char* name;
        bool monitoring;
        bool (LocalSettingsStore::*providerSwitch)(bool);
    };
    const Case cases[] = {
        {"monitoring off", false, nullptr},
        {"Claude Code off", true, &LocalSettingsStore::updateClaudeCodeMonitoringEnabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitoringRig local;
        local.enableMonitoring(c.monitoring);
        if (c.providerSwitch) {
            (local.settings.get()->*c.providerSwitch)(false);
        }
        // A run that started before the switch went off.
        const AgentHookEnvelopeV1 earlier =
            local.envelope(AgentProvider::ClaudeCode, AgentHookEvent::Started, 9, 9);
        const AgentRunStartResult existing =
            local.runStore->recordRunStart(AgentProvider::ClaudeCode, earlier.sessionHash, earlier.turnHash,
                                           std::nullopt, std::nullopt, std::nullopt, earlier.occurredAt);
        const QList<AgentRun> runsBefore = local.runStore->runs();
        const AppSettings settingsBefore = local.settings->settings();

        MemoryLogSink log;
        for (const AgentHookEvent event : kAllAgentHookEvents) {
            local.coordinator->handle(local.envelope(AgentProvider::ClaudeCode, event, 9, 9));
            local.coordinator->handle(local.envelope(AgentProvider::ClaudeCode, event, 1, std::nullopt));
        }
        EXPECT_EQ(local.runStore->runs(), runsBefore);
        EXPECT_TRUE(local.taskStore->tasks().isEmpty());
        EXPECT_EQ(local.settings->settings(), settingsBefore);
        EXPECT_FALSE(local.settings->isAgentConnectionVerified(AgentProvider::ClaudeCode));
        EXPECT_EQ(local.runStore->orphanTerminalEventCount(), 0);
        EXPECT_EQ(local.coordinator->lastIntegrationError(), std::nullopt);
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(local.run(existing.run.id).state, AgentRunState::Running);
    }
    // Another provider still reaches the coordinator while Claude Code is off.
    rig.settings->updateClaudeCodeMonitoringEnabled(false);
    send(AgentProvider::Codex, AgentHookEvent::Started, 1, 1);
    EXPECT_EQ(rig.runStore->runs().size(), 1);
}

TEST_F(AgentMonitorCoordinatorTest, TheHourlySweepEndsRunsSilentForADayInclusive)
{
    rig.coordinator->start();
    ASSERT_TRUE(rig.coordinator->isListening());
    send(AgentProvider::ClaudeCode, AgentHookEvent::Started, 1, 1);
    const QUuid silent = lastRun().id;
    rig.clock.advance(1s);
    send(AgentProvider::ClaudeCode, AgentHookEvent::Started, 2, 2);
    const QUuid younger = lastRun().id;

    // The sweeps run every hour; the 24th comes exactly a day after the first start.
    rig.clock.advance(std::chrono::hours(24) - 1s);
    EXPECT_EQ(rig.run(silent).state, AgentRunState::Terminal);
    EXPECT_EQ(rig.run(silent).outcome, AgentRunOutcome::Lost);
    EXPECT_EQ(rig.run(silent).endedAt, rig.clock.now());
    EXPECT_EQ(rig.task(rig.run(silent).taskID)->status, TodoTaskStatus::Done);
    EXPECT_EQ(rig.run(younger).state, AgentRunState::Running); // a second short of a day

    // Called directly: the cut-off is inclusive.
    rig.coordinator->expireLostRuns(rig.run(younger).lastEventAt.addSecs(86399));
    EXPECT_EQ(rig.run(younger).state, AgentRunState::Running);
    rig.coordinator->expireLostRuns(rig.run(younger).lastEventAt.addSecs(86400));
    EXPECT_EQ(rig.run(younger).outcome, AgentRunOutcome::Lost);
    rig.coordinator->stop(false, rig.clock.now());
}

// A turn whose agent process has ended can send no end of its own (codex exec ended by
// SIGTERM, or its terminal closed): the sweep ends it as cancelled once that very process is
// certainly gone. A process that still runs, an id now held by a later process, a table that
// cannot be read, and a turn whose process was never confirmed are told apart.
TEST_F(AgentMonitorCoordinatorTest, ARunWhoseAgentProcessEndedIsCancelledBySweep)
{
    using Entry = ProcessTable::Entry;
    MemoryLogSink log;
    rig.coordinator->start();
    ASSERT_TRUE(rig.coordinator->isListening());
    const auto startWithProcess = [&](int session, qint32 processID, quint64 startTime) {
        AgentHookEnvelopeV1 envelope =
            rig.envelope(AgentProvider::Codex, AgentHookEvent::Started, session, session);
        envelope.originProcessID = processID;
        envelope.originProcessStartTime = startTime;
        rig.coordinator->handle(envelope);
        return lastRun().id;
    };
    auto& table = rig.processes->entries;
    table = {{101, {Entry::Status::Running, 5000}},
             {102, {Entry::Status::Running, 5000}},
             {103, {Entry::Status::Running, 5000}},
             {104, {Entry::Status::Running, 5000}},
             {105, {Entry::Status::Running, 7777}}};
    const QUuid killed = startWithProcess(1, 101, 5000);
    const QUuid reused = startWithProcess(2, 102, 5000);
    const QUuid unreadable = startWithProcess(3, 103, 5000);
    const QUuid alive = startWithProcess(4, 104, 5000);
    // Named with another start time than the process with that id has: not confirmed.
    const QUuid unconfirmed = startWithProcess(5, 105, 5000);
    send(AgentProvider::Codex, AgentHookEvent::Started, 6, 6); // an older helper names no process
    const QUuid unnamed = lastRun().id;
    EXPECT_EQ(rig.run(killed).originProcessID, 101);

    table.erase(101);
    table[102] = {Entry::Status::Running, 9000};
    table[103] = {Entry::Status::Unknown, 0};
    table.erase(105);
    rig.clock.advance(AgentMonitorCoordinator::kAgentProcessSweepInterval - 1ms);
    EXPECT_EQ(rig.run(killed).state, AgentRunState::Running) << "no sweep yet";
    rig.clock.advance(1ms);
    for (const QUuid& id : {killed, reused}) {
        EXPECT_EQ(rig.run(id).outcome, AgentRunOutcome::Cancelled);
        EXPECT_EQ(rig.run(id).endedAt, rig.clock.now());
        EXPECT_EQ(rig.task(rig.run(id).taskID)->status, TodoTaskStatus::Done);
    }
    for (const QUuid& id : {unreadable, alive, unconfirmed, unnamed}) {
        EXPECT_EQ(rig.run(id).state, AgentRunState::Running);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_runs_process_ended metadata_keys=count")));

    // Read again later, the process that was unreadable is gone; the live one ends when it does.
    table[103] = {Entry::Status::Gone, 0};
    rig.clock.advance(AgentMonitorCoordinator::kAgentProcessSweepInterval);
    EXPECT_EQ(rig.run(unreadable).outcome, AgentRunOutcome::Cancelled);
    EXPECT_EQ(rig.run(alive).state, AgentRunState::Running);
    table.erase(104);
    rig.coordinator->endRunsOfEndedAgents(rig.clock.now());
    EXPECT_EQ(rig.run(alive).outcome, AgentRunOutcome::Cancelled);
    EXPECT_EQ(rig.run(unconfirmed).state, AgentRunState::Running);
    EXPECT_EQ(rig.run(unnamed).state, AgentRunState::Running);
    rig.coordinator->stop(false, rig.clock.now());
}

// A start time the bridge cannot use is left out of the envelope: the turn still becomes a
// run, which then goes without a liveness check. Sent over the socket, as the helper does.
TEST_F(AgentMonitorCoordinatorTest, AnEnvelopeWithABadStartTimeStillStartsItsRun)
{
    using Entry = ProcessTable::Entry;
    rig.coordinator->start();
    ASSERT_TRUE(rig.coordinator->isListening());
    rig.processes->entries = {{77, {Entry::Status::Running, 5000}}};
    const QByteArray processMembers[] = {
        R"("originProcessID":77,"originProcessStartTime":5000)", // usable: the liveness check applies
        R"("originProcessID":77,"originProcessStartTime":-5000)",
        R"("originProcessID":77,"originProcessStartTime":5000.0)",
        R"("originProcessID":77,"originProcessStartTime":"5000")",
        R"("originProcessID":77,"originProcessStartTime":true)",
        R"("originProcessID":77,"originProcessStartTime":[5000])",
        R"("originProcessID":77,"originProcessStartTime":{"ticks":5000})",
        R"("originProcessStartTime":5000)",
    };
    QList<QUuid> runs;
    for (const QByteArray& members : processMembers) {
        SCOPED_TRACE(members.toStdString());
        QJsonObject object = test::validEnvelopeObject();
        object.insert(QStringLiteral("sessionHash"), test::testHash(100 + int(runs.size())));
        object.insert(QStringLiteral("occurredAt"), iso8601Text(rig.clock.now()));
        const QByteArray message = "{" + members + "," + test::compactJson(object).mid(1) + "\n";
        ASSERT_TRUE(test::sendToAgentSocket(rig.coordinator->bridgeServer().socketPath(), message));
        ASSERT_TRUE(test::waitUntil([&] { return rig.runStore->runs().size() > runs.size(); }));
        runs.append(lastRun().id);
        EXPECT_EQ(rig.run(runs.last()).state, AgentRunState::Running);
        EXPECT_TRUE(rig.task(rig.run(runs.last()).taskID));
    }

    rig.processes->entries.clear();
    rig.clock.advance(AgentMonitorCoordinator::kAgentProcessSweepInterval);
    EXPECT_EQ(rig.run(runs.first()).outcome, AgentRunOutcome::Cancelled) << "its process ended";
    for (const QUuid& id : runs.mid(1)) {
        EXPECT_EQ(rig.run(id).state, AgentRunState::Running) << "nothing known of its process";
    }
    rig.coordinator->stop(false, rig.clock.now());
}

TEST_F(AgentMonitorCoordinatorTest, QuittingEndsManyRunningTurnsInOneChangeOfEachStore)
{
    constexpr int kTurns = 40;
    for (int session = 1; session <= kTurns; ++session) {
        send(AgentProvider::ClaudeCode, AgentHookEvent::Started, session, session);
    }
    const QUuid takenOver = rig.runStore->runs().first().id;
    rig.taskStore->complete(rig.runStore->runs().first().taskID);
    ASSERT_TRUE(
        test::waitUntil([&] { return rig.run(takenOver).userOverride == AgentRunUserOverride::Completed; }));
    send(AgentProvider::ClaudeCode, AgentHookEvent::Completed, 2, 2); // ended before the quit
    const AgentRun endedBefore = rig.run(rig.runStore->runs()[1].id);
    ASSERT_EQ(rig.queue->items().size(), 1);

    int runPublications = 0;
    int taskPublications = 0;
    QObject::connect(rig.runStore.get(), &AgentRunStore::runsChanged, [&] { ++runPublications; });
    QObject::connect(rig.taskStore.get(), &TaskStore::tasksChanged, [&] { ++taskPublications; });
    const QDateTime quitAt = rig.clock.now().addSecs(60);
    rig.coordinator->stop(true, quitAt);

    // One change ends the runs, one takes the reminder from the run the user took over, one
    // marks the others' reminders as queued.
    EXPECT_EQ(runPublications, 3);
    EXPECT_EQ(taskPublications, 1);
    EXPECT_EQ(rig.run(endedBefore.id), endedBefore) << "a run that had ended stays as it was";
    for (const AgentRun& run : rig.runStore->runs()) {
        if (run.id == endedBefore.id) {
            continue;
        }
        SCOPED_TRACE(run.sessionIdentityHash.toStdString());
        EXPECT_EQ(run.state, AgentRunState::Terminal);
        EXPECT_EQ(run.outcome, AgentRunOutcome::Lost);
        EXPECT_EQ(run.endedAt, quitAt);
        EXPECT_EQ(rig.task(run.taskID)->status, TodoTaskStatus::Done);
        EXPECT_EQ(run.reminderState,
                  run.id == takenOver ? AgentRunReminderState::None : AgentRunReminderState::Pending);
    }
    EXPECT_EQ(rig.persistence->runs, rig.runStore->runs()) << "everything was saved";
    EXPECT_EQ(rig.queue->items().size(), kTurns - 1) << "every run but the one taken over keeps its reminder";
}

TEST_F(AgentMonitorCoordinatorTest, StartListensAndQuittingEndsRunsAsLostWithTheirRemindersKept)
{
    MemoryLogSink log;
    rig.coordinator->start();
    ASSERT_TRUE(rig.coordinator->isListening());
    EXPECT_EQ(rig.coordinator->lastIntegrationError(), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_bridge_started")));
    const QString socket = rig.coordinator->bridgeServer().socketPath();
    EXPECT_TRUE(QFileInfo::exists(socket));
    rig.coordinator->start(); // while listening: nothing more
    EXPECT_TRUE(rig.coordinator->isListening());

    send(AgentProvider::Codex, AgentHookEvent::Started, 1, 1);
    const QUuid runID = lastRun().id;
    rig.coordinator->stop(true, rig.clock.now());
    EXPECT_FALSE(rig.coordinator->isListening());
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_EQ(rig.run(runID).outcome, AgentRunOutcome::Lost);
    ASSERT_EQ(rig.queue->items().size(), 1);
    EXPECT_FALSE(rig.queue->hasScheduledProcessing());
    rig.clock.advance(1min);
    EXPECT_TRUE(rig.presenter.requests.empty());

    // The next launch shows the warning flight once monitoring starts.
    rig.restart();
    rig.coordinator->recoverAfterUnexpectedTermination(rig.clock.now());
    ASSERT_EQ(rig.queue->items().size(), 1);
    rig.coordinator->start();
    rig.clock.advance(0ms);
    ASSERT_EQ(rig.presenter.requests.size(), 1u);
    EXPECT_EQ(rig.presenter.requests.front().options.bannerStyle, FlightReminderBannerStyle::AgentWarning);
    EXPECT_EQ(rig.run(runID).reminderState, AgentRunReminderState::Delivered);
    rig.coordinator->stop(false, rig.clock.now());
}

TEST_F(AgentMonitorCoordinatorTest, ABridgeThatCannotStartIsPublishedAndLogged)
{
    MemoryLogSink log;
    // Start refuses a socket directory that is a symbolic link.
    QTemporaryDir elsewhere;
    const QString directory = rig.coordinator->bridgeServer().directoryPath();
    ASSERT_TRUE(QFile::link(elsewhere.path(), directory));
    rig.coordinator->start();
    EXPECT_FALSE(rig.coordinator->isListening());
    EXPECT_EQ(rig.coordinator->lastIntegrationError(), QStringLiteral("bridge_unavailable"));
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_bridge_start_failed metadata_keys=error_type")));

    // Monitoring off: start does nothing at all.
    ASSERT_TRUE(QFile::remove(directory));
    rig.enableMonitoring(false);
    rig.coordinator->start();
    EXPECT_FALSE(rig.coordinator->isListening());
    rig.enableMonitoring(true);
    rig.coordinator->start();
    EXPECT_TRUE(rig.coordinator->isListening());
    EXPECT_EQ(rig.coordinator->lastIntegrationError(), std::nullopt);
    rig.coordinator->stop(false, rig.clock.now());
}

TEST_F(AgentMonitorCoordinatorTest, RecoveryAtLaunchSettlesWhatThePreviousProcessLeft)
{
    MemoryLogSink log;
    // The previous process: one run still running, one that ended before its task was
    // completed (the process died in between), one whose reminder was pending.
    send(AgentProvider::ClaudeCode, AgentHookEvent::Started, 1, 1);
    const AgentRun running = lastRun();
    send(AgentProvider::Codex, AgentHookEvent::Started, 2, 2);
    const AgentRun interrupted = lastRun();
    send(AgentProvider::Cursor, AgentHookEvent::Started, 3, 3);
    const AgentRun pending = lastRun();
    send(AgentProvider::Cursor, AgentHookEvent::Completed, 3, 3);
    // Its end reached the database, the task's completion and the queue did not.
    rig.runStore->recordRunTerminal(AgentProvider::Codex, interrupted.sessionIdentityHash,
                                    interrupted.turnIdentityHash, AgentRunOutcome::Completed,
                                    rig.clock.now());
    const TodoTaskList tasks = rig.taskStore->tasks();
    rig.defaults->remove(AgentCompletionReminderQueue::kDefaultsKey);

    rig.restart();
    rig.taskStore->setTasks(tasks);
    rig.clock.advance(1h);
    rig.coordinator->recoverAfterUnexpectedTermination(rig.clock.now());

    EXPECT_EQ(rig.run(running.id).outcome, AgentRunOutcome::Lost);
    EXPECT_EQ(rig.run(running.id).endedAt, rig.clock.now());
    for (const AgentRun& run : {running, interrupted, pending}) {
        EXPECT_EQ(rig.task(run.taskID)->status, TodoTaskStatus::Done);
    }
    QList<QUuid> queued;
    for (const AgentCompletionReminderItem& item : rig.queue->items()) {
        queued.append(item.runID);
    }
    EXPECT_EQ(queued.size(), 3);
    EXPECT_TRUE(queued.contains(running.id) && queued.contains(interrupted.id) &&
                queued.contains(pending.id));
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_terminal_tasks_reconciled metadata_keys=count")));
    EXPECT_TRUE(log.contains(QStringLiteral("event=agent_runs_recovered_as_lost metadata_keys=count")));
}

TEST_F(AgentMonitorCoordinatorTest, SwitchingAProviderOffEndsItsRunsAsLost)
{
    send(AgentProvider::Codex, AgentHookEvent::Started, 1, 1);
    const QUuid codex = lastRun().id;
    send(AgentProvider::Cursor, AgentHookEvent::Started, 2, 2);
    const QUuid cursor = lastRun().id;
    rig.coordinator->markProviderDisabled(AgentProvider::Codex, rig.clock.now());
    EXPECT_EQ(rig.run(codex).outcome, AgentRunOutcome::Lost);
    EXPECT_EQ(rig.run(cursor).state, AgentRunState::Running);
}

} // namespace
