#pragma once

#include "AgentMonitoring/Core/AgentBridgeServer.h"
#include "AgentMonitoring/Core/AgentCompletionReminderQueue.h"
#include "AgentMonitoring/Core/AgentHookEnvelopeV1.h"
#include "AgentMonitoring/Core/AgentRunStore.h"
#include "Core/Clock.h"
#include "Core/LocalSettingsStore.h"
#include "Core/PrivacyLogger.h"
#include "Core/TaskStore.h"
#include "Platform/ProcessTable.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace vellomark {

// Turns the hook events of the local coding agents into agent runs and code-agent tasks.
//
// It owns the bridge server and receives each valid envelope on the GUI thread. While
// monitoring, and the envelope's provider, are switched on, a started turn opens a RUNNING
// run and its DOING task; the turn's end (completed, failed, cancelled, session ended)
// finishes the run and completes its task whatever the outcome, and the run is queued for
// a completion flight. The end of a session ends every run still running in it that the
// same agent process started, whatever its turn. Envelopes that arrive while monitoring or
// their provider is off change nothing and leave no trace, not even a log line.
//
// One session may run in several agent processes at once (a Claude Code session resumed in
// two terminals): an event that names its agent process never ends a run that another,
// known agent process started; such a run ends with its own process's events. An end that
// finds only such runs to match ends nothing and is counted and published as an orphan.
//
// It also ends the runs that can no longer end by themselves: an older Codex turn of a
// session when a new one starts, and the earlier Claude Code turns of a session and agent
// process when its current turn ends (CANCELLED), runs silent for a day (hourly sweep), runs of a
// provider switched off, runs still running when the application quits or when it starts
// after an earlier process (LOST), and runs whose agent process has ended (CANCELLED): the
// helper names the agent's process and its start time, which is checked once when the turn
// starts and then every half minute; a run ends only once that very process is certainly
// gone, never when nothing or something unreadable is known of it. When the user completes, reopens or
// deletes a run's task, the run's reminder is withdrawn. GUI thread only.
class AgentMonitorCoordinator final : public QObject {
    Q_OBJECT

public:
    static inline const QString kBridgeUnavailable = QStringLiteral("bridge_unavailable");
    static inline const QString kAmbiguousRootTurn = QStringLiteral("ambiguous_root_turn");
    static inline const QString kOrphanTerminal = QStringLiteral("orphan_terminal");
    // How long a run may stay silent before the sweep ends it as lost, and how often the
    // sweep runs while listening.
    static constexpr qint64 kLostAfterSeconds = 86400;
    static constexpr std::chrono::milliseconds kLostSweepInterval{3600 * 1000};
    // How often, while listening, the running runs' agent processes are looked for.
    static constexpr std::chrono::milliseconds kAgentProcessSweepInterval{30 * 1000};

    AgentMonitorCoordinator(TaskStore& taskStore, AgentRunStore& runStore, LocalSettingsStore& settingsStore,
                            AgentCompletionReminderQueue& reminderQueue,
                            std::unique_ptr<AgentBridgeServer> bridgeServer,
                            std::optional<PrivacyLogger> logger, Clock& clock,
                            std::shared_ptr<const ProcessTable> processes = nullptr,
                            QObject* parent = nullptr);
    ~AgentMonitorCoordinator() override;

    bool isListening() const { return isListening_; }
    // The code of the last integration problem ("bridge_unavailable",
    // "ambiguous_root_turn", "orphan_terminal"); nothing once the bridge started.
    const std::optional<QString>& lastIntegrationError() const { return lastIntegrationError_; }
    AgentBridgeServer& bridgeServer() { return *bridgeServer_; }

    // With monitoring on: re-queues pending reminders, asks the queue to process, and
    // starts listening unless it already does. A bridge that cannot start is logged and
    // published as "bridge_unavailable".
    void start();
    // Optionally ends every running run as LOST at `at`, then stops the bridge, the lost-run
    // sweep and the queue's processing. The integration error stays.
    void stop(bool markActiveLost, const QDateTime& at);
    // Processes one envelope.
    void handle(const AgentHookEnvelopeV1& envelope);
    // Ends every running run of `provider` as LOST at `at`; the bridge keeps running.
    void markProviderDisabled(AgentProvider provider, const QDateTime& at);
    // At launch: completes the open tasks of runs that ended earlier, ends the runs the
    // previous process left running as LOST, and re-queues pending reminders.
    void recoverAfterUnexpectedTermination(const QDateTime& at);
    // Ends the running runs whose last event lies at or before `now` minus a day as LOST.
    void expireLostRuns(const QDateTime& now);
    // Ends as CANCELLED, at `now`, the running runs whose agent process has ended.
    void endRunsOfEndedAgents(const QDateTime& now);

    // The provider's own monitoring setting (whatever the global one says).
    bool providerIsEnabled(AgentProvider provider) const;

    // "Claude Code task", "Codex task", "Cursor task".
    static QString fallbackTitle(AgentProvider provider);
    // The provider's name, followed by " · " and the workspace name when there is one.
    static QString agentTaskDetail(AgentProvider provider, const std::optional<QString>& workspaceName);

signals:
    void isListeningChanged(bool isListening);
    void lastIntegrationErrorChanged(const std::optional<QString>& error);

private:
    void handleStart(const AgentHookEnvelopeV1& envelope);
    void handleTerminal(const AgentHookEnvelopeV1& envelope, AgentRunOutcome outcome);
    // Ends every running run of the envelope's session and agent process as CANCELLED,
    // whatever its turn. When no run of that process is known, the envelope ends the turn it
    // names, or the session's only running turn, as any end of a turn does; when every turn
    // still running in the session is another process's, it is an orphan.
    void handleSessionEnd(const AgentHookEnvelopeV1& envelope);
    // How a run stands to the agent process an envelope names.
    enum class AgentProcessRelation {
        Same,
        // The run's agent process is known and is another one.
        Other,
        // The envelope names no process, or the run's process was never confirmed.
        Unknown,
    };
    AgentProcessRelation agentProcessRelation(const AgentRun& run, const AgentHookEnvelopeV1& envelope) const;
    // The running runs of the envelope's provider and session that the envelope may end: all
    // but those of another agent process. By start time.
    QList<AgentRun> sessionRunsOpenTo(const AgentHookEnvelopeV1& envelope) const;
    // Ends the turn the envelope names; without a name, the only one of `candidates`, or
    // nothing (and the ambiguity published) when there are several. An end whose turn is
    // another process's running one, or that finds no candidate while the session runs in
    // another process, ends nothing and is an orphan.
    void endDesignatedTurn(const AgentHookEnvelopeV1& envelope, AgentRunOutcome outcome,
                           const QList<AgentRun>& candidates);
    // Whether a run of the envelope's provider and session is running in another, known
    // agent process.
    bool sessionRunsElsewhere(const AgentHookEnvelopeV1& envelope) const;
    // Counts the envelope's end as an orphan in the run store without ending any run, and
    // publishes it.
    void recordOrphan(const AgentHookEnvelopeV1& envelope, AgentRunOutcome outcome);
    // Publishes an orphan end ("orphan_terminal") and logs it.
    void reportOrphan(const AgentHookEnvelopeV1& envelope, AgentRunOutcome outcome);
    // Records the end of the envelope's session and `turn`, and applies it to the run.
    void recordTerminal(const AgentHookEnvelopeV1& envelope, const std::optional<QString>& turn,
                        AgentRunOutcome outcome);
    void finish(const AgentRun& run, AgentRunOutcome outcome, const QDateTime& at);
    void applyTerminal(const AgentRun& run);
    void cancelSupersededCodexRuns(const AgentRun& newRun, const QDateTime& at);
    // At the end of a Claude Code turn (Stop or StopFailure) in an agent process with several
    // running turns of the session: ends every turn of that process but the ending one as
    // CANCELLED and returns the ending one (the turn the event names, else the newest). A
    // Claude Code process runs one turn of a session at a time, so when it stops nothing of
    // the session still works in it; another process that resumed the same session works on
    // by itself. A new prompt alone says nothing: a prompt typed while a turn runs is taken
    // into that turn (and its hook runs then), while a turn stopped with Esc sends no hook.
    std::optional<AgentRun> endEarlierClaudeCodeTurns(const AgentHookEnvelopeV1& envelope);
    void logSuperseded(AgentProvider provider, int count) const;
    void reconcilePendingReminders();
    // Ends every run of `runs` as LOST at `at`; returns how many ended.
    int finishAsLost(const QList<AgentRun>& runs, const QDateTime& at);
    void startLostTimer();
    void startAgentProcessTimer();
    // Keeps the agent process of `run` when the process the envelope names runs now and
    // started when the envelope says.
    void recordAgentProcess(const AgentRun& run, const AgentHookEnvelopeV1& envelope);
    void withdrawOverriddenReminders(const QList<AgentRun>& runs);
    void setListening(bool listening);
    void setLastIntegrationError(std::optional<QString> error);
    void info(const QString& event, const PrivacyLogMetadata& metadata = {}) const;
    void error(const QString& event, const PrivacyLogMetadata& metadata = {}) const;

    TaskStore& taskStore_;
    AgentRunStore& runStore_;
    LocalSettingsStore& settingsStore_;
    QPointer<AgentCompletionReminderQueue> reminderQueue_;
    std::unique_ptr<AgentBridgeServer> bridgeServer_;
    std::optional<PrivacyLogger> logger_;
    Clock& clock_;
    bool isListening_ = false;
    std::optional<QString> lastIntegrationError_;
    std::unique_ptr<ClockTimer> lostTimer_;
    std::unique_ptr<ClockTimer> agentProcessTimer_;

    // The agent process of a run started in this process's life, as a process table entry
    // must read while it still runs.
    struct AgentProcess {
        qint32 processID = 0;
        quint64 startTime = 0;
    };
    std::shared_ptr<const ProcessTable> processes_;
    QHash<QUuid, AgentProcess> agentProcesses_;
};

} // namespace vellomark
