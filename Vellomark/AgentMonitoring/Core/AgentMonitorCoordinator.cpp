/*
 * Turns the hook events that arrive over the bridge into changes of the run store, the task store
 * and the reminder queue. start() opens the bridge and passes each envelope to handle(), which
 * drops events of disabled providers and sends the others down the start, terminal or session-end
 * path. An ended run is recorded in the run store first; only an actual update goes on to its task
 * and reminder. The process noted at a run's start helps decide which later events may end it. Two
 * repeating timers end runs whose agent process has gone or which have been silent too long.
 */
#include "AgentMonitoring/Core/AgentMonitorCoordinator.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

#include <system_error>

namespace vellomark {

namespace {

// Gives the log one of two fixed names and never the text of what(), which may contain paths or
// other local details.
QString errorTypeName(const std::exception& error)
{
    if (dynamic_cast<const std::system_error*>(&error)) {
        return QStringLiteral("system_error");
    }
    return QStringLiteral("exception");
}

PrivacyLogValue providerValue(AgentProvider provider)
{
    return PrivacyLogValue::publicText(toRaw(provider));
}

} // namespace

AgentMonitorCoordinator::AgentMonitorCoordinator(TaskStore& taskStore, AgentRunStore& runStore,
                                                 LocalSettingsStore& settingsStore,
                                                 AgentCompletionReminderQueue& reminderQueue,
                                                 std::unique_ptr<AgentBridgeServer> bridgeServer,
                                                 std::optional<PrivacyLogger> logger, Clock& clock,
                                                 std::shared_ptr<const ProcessTable> processes,
                                                 QObject* parent)
    : QObject(parent), taskStore_(taskStore), runStore_(runStore), settingsStore_(settingsStore),
      reminderQueue_(&reminderQueue),
      bridgeServer_(bridgeServer ? std::move(bridgeServer) : std::make_unique<AgentBridgeServer>()),
      logger_(std::move(logger)), clock_(clock),
      processes_(processes ? std::move(processes) : ProcessTable::system())
{
    // The signal covers later changes only; the direct call below it handles runs that are already
    // in the store at construction.
    connect(&runStore_, &AgentRunStore::runsChanged, this,
            [this](const QList<AgentRun>& runs) { withdrawOverriddenReminders(runs); });
    withdrawOverriddenReminders(runStore_.runs());
}

AgentMonitorCoordinator::~AgentMonitorCoordinator() = default;

void AgentMonitorCoordinator::withdrawOverriddenReminders(const QList<AgentRun>& runs)
{
    QList<QUuid> runIDs;
    for (const AgentRun& run : runs) {
        // Requiring a reminder state other than None also ends the cycle: the queued update below
        // changes the store, but a run already set to None is not collected again.
        if (run.userOverride != AgentRunUserOverride::None &&
            run.reminderState != AgentRunReminderState::None) {
            runIDs.append(run.id);
        }
    }
    if (runIDs.isEmpty()) {
        return;
    }
    // Later, on the event loop: the run store is still publishing its change, and a change
    // made from inside the publication would be written before the one being published.
    QMetaObject::invokeMethod(
        this,
        [this, runIDs] {
            // The ids are captured by value because the list of runs belongs to the publication.
            // The queue is tested when this runs, not when it was posted, as it may have gone in
            // between.
            for (const QUuid& runID : runIDs) {
                if (reminderQueue_) {
                    reminderQueue_->cancel(runID);
                }
                runStore_.updateReminderState(runID, AgentRunReminderState::None);
            }
        },
        Qt::QueuedConnection);
}

// May be called again while listening: the pending reminders are then queued and scheduled anew,
// but the bridge and the timers are left as they are. With monitoring switched off it does nothing
// at all.
void AgentMonitorCoordinator::start()
{
    if (!settingsStore_.settings().agentMonitoringEnabled) {
        return;
    }
    reconcilePendingReminders();
    if (reminderQueue_) {
        reminderQueue_->scheduleProcessing(reminderQueue_->delayUntilOldestBatchIsReady());
    }
    if (isListening_) {
        return;
    }
    // The server keeps the handler, so the handler holds a guarded pointer and ignores an envelope
    // that comes after the coordinator is destroyed.
    QPointer<AgentMonitorCoordinator> self(this);
    try {
        bridgeServer_->start([self](const AgentHookEnvelopeV1& envelope) {
            if (self) {
                self->handle(envelope);
            }
        });
    } catch (const std::exception& failure) {
        // A failed start leaves reminder processing scheduled but starts neither timer. As the
        // listening flag stays false, a later start() tries the bridge again.
        setListening(false);
        setLastIntegrationError(kBridgeUnavailable);
        error(QStringLiteral("agent_bridge_start_failed"),
              {{QStringLiteral("error_type"), PrivacyLogValue::publicText(errorTypeName(failure))}});
        return;
    }
    setListening(true);
    setLastIntegrationError(std::nullopt);
    startLostTimer();
    startAgentProcessTimer();
    info(QStringLiteral("agent_bridge_started"));
}

// Runs are ended as lost before the queue stops, since ending them may still enqueue reminders.
// Without markActiveLost the runs stay active in the store, while both sweeps that could end them
// are stopped.
void AgentMonitorCoordinator::stop(bool markActiveLost, const QDateTime& at)
{
    if (markActiveLost) {
        finishAsLost(runStore_.activeRuns(), at);
    }
    bridgeServer_->stop();
    lostTimer_.reset();
    agentProcessTimer_.reset();
    if (reminderQueue_) {
        reminderQueue_->stopProcessing();
    }
    setListening(false);
}

void AgentMonitorCoordinator::handle(const AgentHookEnvelopeV1& envelope)
{
    // Comes before the connection flag is written, so an event of a disabled provider neither
    // changes a run nor marks the connection as verified.
    if (!settingsStore_.settings().agentMonitoringEnabled || !providerIsEnabled(envelope.provider)) {
        return;
    }
    // Every accepted event proves the connection. The flag is written only when it changes:
    // a settings write (an atomic, synced file) costs more than the rest of the event.
    if (!settingsStore_.isAgentConnectionVerified(envelope.provider)) {
        settingsStore_.updateAgentConnectionVerified(envelope.provider, true);
    }
    // Started after the settings write, so the logged duration covers the handling of the event
    // alone.
    QElapsedTimer elapsed;
    elapsed.start();
    switch (envelope.event) {
    case AgentHookEvent::Started:
        handleStart(envelope);
        break;
    case AgentHookEvent::Completed:
        handleTerminal(envelope, AgentRunOutcome::Completed);
        break;
    case AgentHookEvent::Failed:
        handleTerminal(envelope, AgentRunOutcome::Failed);
        break;
    case AgentHookEvent::Cancelled:
        handleTerminal(envelope, AgentRunOutcome::Cancelled);
        break;
    case AgentHookEvent::SessionEnded:
        handleSessionEnd(envelope);
        break;
    }
    info(QStringLiteral("agent_event_processed"),
         {{QStringLiteral("provider"), providerValue(envelope.provider)},
          {QStringLiteral("event"), PrivacyLogValue::publicText(toRaw(envelope.event))},
          {QStringLiteral("duration_ms"), PrivacyLogValue::numeric(elapsed.elapsed())}});
}

// Records the run and, for a new one only, creates its task. The process is noted before the test
// for a new run, so a repeated start event can still supply or refresh the process of a running
// turn without creating a second task.
void AgentMonitorCoordinator::handleStart(const AgentHookEnvelopeV1& envelope)
{
    const AgentRunStartResult result = runStore_.recordRunStart(
        envelope.provider, envelope.sessionHash, envelope.turnHash, envelope.workspaceName,
        envelope.originBundleID, envelope.originProcessID, envelope.occurredAt);
    recordAgentProcess(result.run, envelope);
    if (!result.wasInserted) {
        return;
    }
    // Older turns are cancelled before the new task is created; the new run itself is excluded by
    // its id.
    cancelSupersededCodexRuns(result.run, envelope.occurredAt);
    const QString title = envelope.title.value_or(fallbackTitle(envelope.provider));
    taskStore_.ensureCodeAgentTask(result.run, title,
                                   agentTaskDetail(envelope.provider, envelope.workspaceName));
}

void AgentMonitorCoordinator::handleTerminal(const AgentHookEnvelopeV1& envelope, AgentRunOutcome outcome)
{
    // A completed or failed Claude Code turn also closes earlier turns left open by the same
    // process. With turns A, B and C running there and Completed naming C, A and B are cancelled
    // and C is completed. A Cancelled event skips this and ends only the turn it designates.
    if (envelope.provider == AgentProvider::ClaudeCode && outcome != AgentRunOutcome::Cancelled) {
        if (const auto ending = endEarlierClaudeCodeTurns(envelope)) {
            finish(*ending, outcome, envelope.occurredAt);
            return;
        }
    }
    endDesignatedTurn(envelope, outcome, sessionRunsOpenTo(envelope));
}

// Ends at most one turn: the one named by the event, or else the sole candidate. `candidates` must
// already exclude runs known to belong to another process; it is used only when the event has no
// turn hash.
void AgentMonitorCoordinator::endDesignatedTurn(const AgentHookEnvelopeV1& envelope, AgentRunOutcome outcome,
                                                const QList<AgentRun>& candidates)
{
    if (envelope.turnHash) {
        // A turn that another agent process runs ends with that process's own end.
        const auto named = runStore_.run(envelope.provider, envelope.sessionHash, envelope.turnHash);
        // Only a proven mismatch blocks the ending. When the relation is Unknown, because one side
        // lacks process data, the named turn is still passed to the store.
        if (named && named->state == AgentRunState::Running &&
            agentProcessRelation(*named, envelope) == AgentProcessRelation::Other) {
            recordOrphan(envelope, outcome);
            return;
        }
        recordTerminal(envelope, envelope.turnHash, outcome);
        return;
    }
    // With two or more candidates nothing is ended, since a guess could complete the wrong task.
    // The runs stay active until a later event or one of the sweeps ends them.
    if (candidates.size() > 1) {
        setLastIntegrationError(kAmbiguousRootTurn);
        error(QStringLiteral("agent_terminal_ambiguous"),
              {{QStringLiteral("provider"), providerValue(envelope.provider)},
               {QStringLiteral("active_count"), PrivacyLogValue::numeric(candidates.size())}});
        return;
    }
    // Without this test the event would reach the store with no turn and no process check,
    // although the session's running turn is known to belong to another process.
    if (candidates.isEmpty() && sessionRunsElsewhere(envelope)) {
        recordOrphan(envelope, outcome);
        return;
    }
    recordTerminal(envelope, candidates.isEmpty() ? std::nullopt : candidates.first().turnIdentityHash,
                   outcome);
}

// Counts proven mismatches only: a run whose process is Unknown does not make the session run
// elsewhere.
bool AgentMonitorCoordinator::sessionRunsElsewhere(const AgentHookEnvelopeV1& envelope) const
{
    const QList<AgentRun> running = runStore_.activeRuns();
    return std::any_of(running.cbegin(), running.cend(), [&](const AgentRun& run) {
        return run.provider == envelope.provider && run.sessionIdentityHash == envelope.sessionHash &&
               agentProcessRelation(run, envelope) == AgentProcessRelation::Other;
    });
}

// For endings refused here, before recordRunTerminal() is called, so the orphan has to be entered
// in the store explicitly. When recordRunTerminal() itself answers Orphaned, reportOrphan() alone
// is used.
void AgentMonitorCoordinator::recordOrphan(const AgentHookEnvelopeV1& envelope, AgentRunOutcome outcome)
{
    runStore_.recordOrphanTerminal(envelope.provider, outcome, envelope.occurredAt);
    reportOrphan(envelope, outcome);
}

void AgentMonitorCoordinator::reportOrphan(const AgentHookEnvelopeV1& envelope, AgentRunOutcome outcome)
{
    setLastIntegrationError(kOrphanTerminal);
    error(QStringLiteral("agent_terminal_orphaned"),
          {{QStringLiteral("provider"), providerValue(envelope.provider)},
           {QStringLiteral("outcome"), PrivacyLogValue::publicText(toRaw(outcome))}});
}

// The store decides whether the ending counts. Only Updated reaches the task and the reminder, so
// a repeated terminal event ends in Duplicate and cannot remind twice.
void AgentMonitorCoordinator::recordTerminal(const AgentHookEnvelopeV1& envelope,
                                             const std::optional<QString>& turn, AgentRunOutcome outcome)
{
    const AgentRunTerminalResult result = runStore_.recordRunTerminal(envelope.provider, envelope.sessionHash,
                                                                      turn, outcome, envelope.occurredAt);
    switch (result.disposition) {
    case AgentRunTerminalDisposition::Orphaned:
        reportOrphan(envelope, outcome);
        break;
    case AgentRunTerminalDisposition::Duplicate:
        break;
    case AgentRunTerminalDisposition::Updated:
        applyTerminal(*result.run);
        break;
    }
}

void AgentMonitorCoordinator::handleSessionEnd(const AgentHookEnvelopeV1& envelope)
{
    // The end of a session ends whatever still runs in it in this agent process. Its turn id
    // says nothing then: an agent may end the session from a command that never opened a turn
    // (Claude Code's "/exit"), or after a turn that sent no end of its own (an interrupted
    // one). Where no turn of this process is known, it ends only the turn it designates, as
    // the end of a turn does: another process may still work in the session. A session that
    // ends with nothing running is the usual case, not an orphan; one whose running turns are
    // all another process's ends none of them and is counted as an orphan.
    const QList<AgentRun> open = sessionRunsOpenTo(envelope);
    // A separate list, because `open` is still needed below when no run is proven to belong to
    // this process.
    QList<AgentRun> own = open;
    own.removeIf([&](const AgentRun& run) {
        return agentProcessRelation(run, envelope) != AgentProcessRelation::Same;
    });
    if (!own.isEmpty()) {
        for (const AgentRun& run : std::as_const(own)) {
            finish(run, AgentRunOutcome::Cancelled, envelope.occurredAt);
        }
        return;
    }
    // Every run left here has an Unknown process. One such run is the designated turn when the
    // event names none; two such runs are reported as ambiguous and keep running.
    if (!open.isEmpty()) {
        endDesignatedTurn(envelope, AgentRunOutcome::Cancelled, open);
    } else if (sessionRunsElsewhere(envelope)) {
        recordOrphan(envelope, AgentRunOutcome::Cancelled);
    }
}

// Compares id and start time together, since the system reuses process ids. A run noted as process
// 4100 started at 10:00 is Other for an event from process 4100 started at 10:20. Missing data on
// either side gives Unknown, which callers must not treat as a match or as a mismatch.
AgentMonitorCoordinator::AgentProcessRelation
AgentMonitorCoordinator::agentProcessRelation(const AgentRun& run, const AgentHookEnvelopeV1& envelope) const
{
    const auto process = agentProcesses_.constFind(run.id);
    if (!envelope.originProcessID || !envelope.originProcessStartTime || process == agentProcesses_.cend()) {
        return AgentProcessRelation::Unknown;
    }
    return process->processID == *envelope.originProcessID &&
                   process->startTime == *envelope.originProcessStartTime
               ? AgentProcessRelation::Same
               : AgentProcessRelation::Other;
}

// Keeps the session's runs whose process is Same or Unknown. Callers that need proof of ownership
// must filter the result again for Same, as the session end and the Claude Code path do.
QList<AgentRun> AgentMonitorCoordinator::sessionRunsOpenTo(const AgentHookEnvelopeV1& envelope) const
{
    QList<AgentRun> running = runStore_.activeRuns();
    running.removeIf([&](const AgentRun& run) {
        return run.provider != envelope.provider || run.sessionIdentityHash != envelope.sessionHash ||
               agentProcessRelation(run, envelope) == AgentProcessRelation::Other;
    });
    return running;
}

// Ends a run already picked from the active runs, using its own turn hash. Any disposition but
// Updated is ignored silently, so a run that has ended in the meantime is no error.
void AgentMonitorCoordinator::finish(const AgentRun& run, AgentRunOutcome outcome, const QDateTime& at)
{
    const AgentRunTerminalResult result =
        runStore_.recordRunTerminal(run.provider, run.sessionIdentityHash, run.turnIdentityHash, outcome, at);
    if (result.disposition == AgentRunTerminalDisposition::Updated) {
        applyTerminal(*result.run);
    }
}

// Takes a run that the store has just ended. The user's override wins: the task is left alone and
// the reminder withdrawn. Otherwise a reminder is queued only if the task store applied the
// ending; if it did not, the state is set to None so that the run is not picked up as pending
// later.
void AgentMonitorCoordinator::applyTerminal(const AgentRun& run)
{
    if (run.userOverride != AgentRunUserOverride::None) {
        runStore_.updateReminderState(run.id, AgentRunReminderState::None);
        if (reminderQueue_) {
            reminderQueue_->cancel(run.id);
        }
        return;
    }
    if (taskStore_.applyCodeAgentTerminal(run) == CodeAgentTerminalApplication::Applied) {
        if (reminderQueue_) {
            reminderQueue_->enqueue(run);
        }
    } else {
        runStore_.updateReminderState(run.id, AgentRunReminderState::None);
    }
}

// A new Codex turn replaces the session's earlier ones, whichever process ran them. Without a turn
// hash on the new run nothing is cancelled.
void AgentMonitorCoordinator::cancelSupersededCodexRuns(const AgentRun& newRun, const QDateTime& at)
{
    if (newRun.provider != AgentProvider::Codex || !newRun.turnIdentityHash) {
        return;
    }
    QList<AgentRun> superseded;
    for (const AgentRun& run : runStore_.activeRuns()) {
        // The comparison of start times protects newer turns from a late event: if the start of a
        // 10:00 turn arrives after that of a 10:05 turn, the 10:05 turn is kept.
        if (run.id != newRun.id && run.provider == AgentProvider::Codex &&
            run.sessionIdentityHash == newRun.sessionIdentityHash &&
            run.turnIdentityHash != newRun.turnIdentityHash && run.startedAt <= newRun.startedAt) {
            superseded.append(run);
        }
    }
    // Done after the search, because each finish() changes the set of active runs.
    for (const AgentRun& run : std::as_const(superseded)) {
        finish(run, AgentRunOutcome::Cancelled, at);
    }
    logSuperseded(AgentProvider::Codex, int(superseded.size()));
}

// Cancels the other turns of this process and returns the one the event ends, still running, for
// the caller to finish with the real outcome. An empty result means nothing was changed and the
// caller must use the general path. Only runs proven to be of the same process are touched.
std::optional<AgentRun>
AgentMonitorCoordinator::endEarlierClaudeCodeTurns(const AgentHookEnvelopeV1& envelope)
{
    QList<AgentRun> running = sessionRunsOpenTo(envelope);
    running.removeIf([&](const AgentRun& run) {
        return agentProcessRelation(run, envelope) != AgentProcessRelation::Same;
    });
    if (running.isEmpty()) {
        return std::nullopt;
    }
    // The turn that ends: the one the event names, else the newest (the list is by start).
    const QString named = envelope.turnHash.value_or(QString()).trimmed();
    auto ending = std::find_if(running.begin(), running.end(), [&](const AgentRun& run) {
        return run.turnIdentityHash.value_or(QString()) == named;
    });
    // The named turn is not among this process's runs, so it is no basis for cancelling the
    // others.
    if (envelope.turnHash && ending == running.end()) {
        return std::nullopt;
    }
    // Copied before the removal below, which would invalidate the iterator. Without a hash in the
    // event the search result is ignored and the last run is taken.
    const AgentRun endingRun = envelope.turnHash ? *ending : running.last();
    running.removeIf([&](const AgentRun& run) { return run.id == endingRun.id; });
    for (const AgentRun& run : std::as_const(running)) {
        finish(run, AgentRunOutcome::Cancelled, envelope.occurredAt);
    }
    logSuperseded(AgentProvider::ClaudeCode, int(running.size()));
    return endingRun;
}

void AgentMonitorCoordinator::logSuperseded(AgentProvider provider, int count) const
{
    if (count > 0) {
        info(QStringLiteral("agent_runs_superseded"),
             {{QStringLiteral("provider"), providerValue(provider)},
              {QStringLiteral("count"), PrivacyLogValue::numeric(count)}});
    }
}

// Puts reminders that the store still holds as Pending back into the queue. Overridden runs are
// passed over, since their reminders are withdrawn elsewhere.
void AgentMonitorCoordinator::reconcilePendingReminders()
{
    if (!reminderQueue_) {
        return;
    }
    for (const AgentRun& run : runStore_.reminderRuns(AgentRunReminderState::Pending)) {
        if (run.userOverride == AgentRunUserOverride::None) {
            reminderQueue_->enqueue(run);
        }
    }
}

int AgentMonitorCoordinator::finishAsLost(const QList<AgentRun>& runs, const QDateTime& at)
{
    // As finish() and applyTerminal() for each run, but in one change of each store: quitting
    // with hundreds of running turns costs a few publications and saves, not hundreds. The
    // runs end first, so that their tasks' completion is not taken for the user's.
    QList<QUuid> runIDs;
    runIDs.reserve(runs.size());
    for (const AgentRun& run : runs) {
        runIDs.append(run.id);
    }
    // Only the runs returned here go further; the task store then answers with the ids of those
    // whose ending it applied.
    const QList<AgentRun> ended = runStore_.recordRunsTerminal(runIDs, AgentRunOutcome::Lost, at);
    const QSet<QUuid> completed = taskStore_.applyCodeAgentTerminals(ended);
    QList<QUuid> withoutReminder;
    QList<AgentRun> reminded;
    for (const AgentRun& run : ended) {
        // Sorts the ended runs. If A is overridden, B's task was not changed and C's was, then A
        // and B get the state None, A is also cancelled in the queue, and C alone is enqueued.
        if (run.userOverride != AgentRunUserOverride::None || !completed.contains(run.id)) {
            withoutReminder.append(run.id);
            if (reminderQueue_ && run.userOverride != AgentRunUserOverride::None) {
                reminderQueue_->cancel(run.id);
            }
        } else {
            reminded.append(run);
        }
    }
    runStore_.updateReminderStates(withoutReminder, AgentRunReminderState::None);
    if (reminderQueue_) {
        reminderQueue_->enqueue(reminded);
    }
    // Counts the runs handed in, not those the store returned as ended.
    return int(runs.size());
}

// Ends the provider's running turns at once: after it is disabled, handle() drops its events, so
// no terminal event could end them.
void AgentMonitorCoordinator::markProviderDisabled(AgentProvider provider, const QDateTime& at)
{
    QList<AgentRun> runs = runStore_.activeRuns();
    runs.removeIf([provider](const AgentRun& run) { return run.provider != provider; });
    finishAsLost(runs, at);
}

// First brings tasks into line with runs that were already terminal when the program stopped, then
// ends the runs still marked active as lost. Pending reminders come last, when no run is left
// active by the earlier steps for want of an ending.
void AgentMonitorCoordinator::recoverAfterUnexpectedTermination(const QDateTime& at)
{
    const int reconciled = taskStore_.reconcilePersistedCodeAgentTerminalRuns(runStore_.runs());
    if (reconciled > 0) {
        info(QStringLiteral("agent_terminal_tasks_reconciled"),
             {{QStringLiteral("count"), PrivacyLogValue::numeric(reconciled)}});
    }
    const int lost = finishAsLost(runStore_.activeRuns(), at);
    if (lost > 0) {
        info(QStringLiteral("agent_runs_recovered_as_lost"),
             {{QStringLiteral("count"), PrivacyLogValue::numeric(lost)}});
    }
    reconcilePendingReminders();
}

// Silence is measured from the last event, not from the start, so a long turn that keeps reporting
// is kept. A run whose last event lies exactly on the cut-off expires.
void AgentMonitorCoordinator::expireLostRuns(const QDateTime& now)
{
    const QDateTime cutOff = now.addSecs(-kLostAfterSeconds);
    QList<AgentRun> silent = runStore_.activeRuns();
    silent.removeIf([&](const AgentRun& run) { return run.lastEventAt > cutOff; });
    const int expired = finishAsLost(silent, now);
    if (expired > 0) {
        info(QStringLiteral("agent_runs_expired"),
             {{QStringLiteral("count"), PrivacyLogValue::numeric(expired)}});
    }
}

// Notes the process only for a running run and only when the event gives both id and start time.
// Without an entry the run's relation stays Unknown and the process sweep passes it over.
void AgentMonitorCoordinator::recordAgentProcess(const AgentRun& run, const AgentHookEnvelopeV1& envelope)
{
    if (run.state != AgentRunState::Running || !envelope.originProcessID ||
        !envelope.originProcessStartTime) {
        return;
    }
    // Checked here, while the agent certainly runs: a process id of another process table
    // (an agent in a container of its own) names no process of ours, or another one.
    const ProcessTable::Entry entry = processes_->entry(*envelope.originProcessID);
    // The start time must match the event's, otherwise the id may belong to an unrelated process
    // whose end would later cancel this run.
    if (entry.status == ProcessTable::Entry::Status::Running &&
        entry.startTime == *envelope.originProcessStartTime) {
        agentProcesses_.insert(run.id, {*envelope.originProcessID, entry.startTime});
    }
}

// Cancels the runs whose noted process has ended. Runs without a noted process are left for the
// silence sweep.
void AgentMonitorCoordinator::endRunsOfEndedAgents(const QDateTime& now)
{
    QList<AgentRun> ended;
    QHash<QUuid, AgentProcess> stillRunning;
    for (const AgentRun& run : runStore_.activeRuns()) {
        const auto process = agentProcesses_.constFind(run.id);
        if (process == agentProcesses_.cend()) {
            continue;
        }
        const ProcessTable::Entry entry = processes_->entry(process->processID);
        // Gone, or its id now belongs to a process that started later.
        const bool agentEnded =
            entry.status == ProcessTable::Entry::Status::Gone ||
            (entry.status == ProcessTable::Entry::Status::Running && entry.startTime != process->startTime);
        if (agentEnded) {
            ended.append(run);
        } else {
            stillRunning.insert(run.id, *process);
        }
    }
    // Runs that ended some other way are forgotten here too.
    agentProcesses_ = std::move(stillRunning);
    for (const AgentRun& run : std::as_const(ended)) {
        finish(run, AgentRunOutcome::Cancelled, now);
    }
    if (!ended.isEmpty()) {
        info(QStringLiteral("agent_runs_process_ended"),
             {{QStringLiteral("count"), PrivacyLogValue::numeric(ended.size())}});
    }
}

// Each firing schedules the next, which repeats the sweep until stop() resets the handle. The next
// one is scheduled before the sweep, so a stop() called during the sweep would cancel it as well.
void AgentMonitorCoordinator::startAgentProcessTimer()
{
    agentProcessTimer_ = clock_.schedule(kAgentProcessSweepInterval, [this] {
        startAgentProcessTimer();
        endRunsOfEndedAgents(clock_.now());
    });
}

// Repeats in the same way as the process timer, with its own interval and handle.
void AgentMonitorCoordinator::startLostTimer()
{
    lostTimer_ = clock_.schedule(kLostSweepInterval, [this] {
        startLostTimer();
        expireLostRuns(clock_.now());
    });
}

QString AgentMonitorCoordinator::fallbackTitle(AgentProvider provider)
{
    return displayName(provider) + QStringLiteral(" task");
}

// A workspace named "api" gives the display name followed by " · api"; a missing or empty name
// adds no separator.
QString AgentMonitorCoordinator::agentTaskDetail(AgentProvider provider,
                                                 const std::optional<QString>& workspaceName)
{
    QString detail = displayName(provider);
    if (workspaceName && !workspaceName->isEmpty()) {
        detail += QStringLiteral(" \u00B7 ") + *workspaceName;
    }
    return detail;
}

// Reads the settings afresh at each call, so a switch in them applies from the next event on. A
// value outside the enumeration counts as disabled.
bool AgentMonitorCoordinator::providerIsEnabled(AgentProvider provider) const
{
    const AppSettings& settings = settingsStore_.settings();
    switch (provider) {
    case AgentProvider::ClaudeCode:
        return settings.claudeCodeMonitoringEnabled;
    case AgentProvider::Codex:
        return settings.codexMonitoringEnabled;
    case AgentProvider::Cursor:
        return settings.cursorMonitoringEnabled;
    }
    return false;
}

// Emits only on a real change: a failed start while not listening sends no signal.
void AgentMonitorCoordinator::setListening(bool listening)
{
    if (isListening_ != listening) {
        isListening_ = listening;
        emit isListeningChanged(listening);
    }
}

// The same error twice in a row is signalled once. Events handled later do not clear it; only a
// start that opens the bridge does.
void AgentMonitorCoordinator::setLastIntegrationError(std::optional<QString> error)
{
    if (lastIntegrationError_ != error) {
        lastIntegrationError_ = std::move(error);
        emit lastIntegrationErrorChanged(lastIntegrationError_);
    }
}

// The logger is optional; without one the entry is dropped and the work goes on.
void AgentMonitorCoordinator::info(const QString& event, const PrivacyLogMetadata& metadata) const
{
    if (logger_) {
        logger_->info(event, metadata);
    }
}

void AgentMonitorCoordinator::error(const QString& event, const PrivacyLogMetadata& metadata) const
{
    if (logger_) {
        logger_->error(event, metadata);
    }
}

} // namespace vellomark
