#pragma once

#include "Core/AgentRun.h"
#include "Core/AgentRunPersistence.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vellomark {

// The owner of every agent run the application has recorded.
//
// It loads the runs once from the database, publishes the list, answers lookups and
// applies each change in memory and in the database at once: the new list is published
// first, then the changed run is written. Runs are never removed. It decides nothing on
// its own beyond matching events to runs; the monitor coordinator decides when runs
// start and end. Everything runs on the GUI thread.
//
// A run is identified by its provider, its session hash (compared exactly) and its turn
// hash. A turn hash given to a lookup is trimmed of white space and line breaks first;
// an empty result counts as no turn. An absent turn matches only runs without a turn
// hash, a present turn only runs with that same turn hash.
class AgentRunStore : public QObject {
    Q_OBJECT

public:
    // Loads the runs from `persistence`; without one the store keeps its runs in memory.
    explicit AgentRunStore(std::shared_ptr<AgentRunPersistence> persistence = nullptr,
                           QObject* parent = nullptr);

    // Every run: oldest start first as loaded, new runs appended at the end.
    const QList<AgentRun>& runs() const { return runs_; }
    // Terminal events that matched no run since launch (not persisted), and the latest.
    int orphanTerminalEventCount() const { return orphanTerminalEventCount_; }
    const std::optional<AgentOrphanTerminalEvent>& lastOrphanTerminalEvent() const
    {
        return lastOrphanTerminalEvent_;
    }

    // The RUNNING runs by start time; runs that started together keep their list order.
    QList<AgentRun> activeRuns() const;
    // The runs in `state` by last event time; ties keep their list order.
    QList<AgentRun> reminderRuns(AgentRunReminderState state) const;

    // With a turn: the first run of that identity. Without: the last running one of
    // that identity, else the last one, else nothing.
    std::optional<AgentRun> run(AgentProvider provider, const QString& sessionIdentityHash,
                                const std::optional<QString>& turnIdentityHash) const;
    // The first run whose task is `taskID`.
    std::optional<AgentRun> run(const QUuid& taskID) const;

    // Refreshes the run this start belongs to, or inserts a new RUNNING run with fresh
    // run and task ids. Without a turn only a running run without turn of the session is
    // refreshed, so each new turn of such a session starts a new run.
    AgentRunStartResult recordRunStart(AgentProvider provider, const QString& sessionIdentityHash,
                                       const std::optional<QString>& turnIdentityHash,
                                       const std::optional<QString>& workspaceDisplayName,
                                       const std::optional<QString>& originBundleID,
                                       std::optional<qint32> originProcessID, const QDateTime& occurredAt);
    // Ends the matching running run with `outcome` at `occurredAt` (its reminder becomes
    // PENDING); a run that had ended already is a duplicate, and an event that matches no
    // run is counted as an orphan. Orphans are not persisted.
    AgentRunTerminalResult recordRunTerminal(AgentProvider provider, const QString& sessionIdentityHash,
                                             const std::optional<QString>& turnIdentityHash,
                                             AgentRunOutcome outcome, const QDateTime& occurredAt);
    // Counts a terminal event that ends no run as an orphan, whatever run its identity names
    // (the coordinator found that run is not the event's to end).
    void recordOrphanTerminal(AgentProvider provider, AgentRunOutcome outcome, const QDateTime& occurredAt);
    // Ends each RUNNING run among `runIDs` with `outcome` at `occurredAt`, as
    // recordRunTerminal does one, in one change: one publication and one save. Ids of ended or
    // unknown runs are passed over. Returns the ended runs.
    QList<AgentRun> recordRunsTerminal(const QList<QUuid>& runIDs, AgentRunOutcome outcome,
                                       const QDateTime& occurredAt);
    // Moves a running run's last event (and origin process id, when given) forward when
    // `lastEventAt` is later. Nothing for an unknown or ended run; the run unchanged,
    // without a write, when the date is not later.
    std::optional<AgentRun> touchRun(const QUuid& runID, const QDateTime& lastEventAt,
                                     std::optional<qint32> originProcessID);
    // Sets the field of the first run with that run id (or task id) and writes it, even
    // when the value does not change. Nothing when no run matches.
    std::optional<AgentRun> updateReminderState(const QUuid& runID, AgentRunReminderState state);
    // The same for every run among `runIDs`, in one publication and one save (none when no
    // run matches).
    void updateReminderStates(const QList<QUuid>& runIDs, AgentRunReminderState state);
    std::optional<AgentRun> recordUserOverride(const QUuid& taskID, AgentRunUserOverride userOverride);
    // Every UNREAD reminder becomes NONE: one publication and one save, none when no run
    // is unread.
    void markUnreadRemindersRead();

signals:
    void runsChanged(const QList<vellomark::AgentRun>& runs);
    // The orphan count and the last orphan changed.
    void orphanTerminalEventsChanged();

private:
    std::optional<qsizetype> indexOfRun(AgentProvider provider, const QString& sessionIdentityHash,
                                        const std::optional<QString>& turnIdentityHash) const;
    std::optional<qsizetype> indexWhere(const std::function<bool(const AgentRun&)>& predicate) const;
    std::optional<qsizetype> indexOfRunID(const QUuid& runID) const;
    std::optional<qsizetype> indexOfTaskID(const QUuid& taskID) const;
    std::optional<AgentRun> runAt(std::optional<qsizetype> index) const;
    // Applies `change` to the run at `index` and stores it; nothing without an index.
    std::optional<AgentRun> changeRun(std::optional<qsizetype> index,
                                      const std::function<void(AgentRun&)>& change);
    // Lets `change` change each run (it answers whether it did), then publishes the list once
    // and writes the changed runs in one save; nothing when none changed. Returns them.
    QList<AgentRun> changeRuns(const std::function<bool(AgentRun&)>& change);
    // Puts `run` at `index`, publishes the list and writes the run.
    AgentRun replace(qsizetype index, const AgentRun& run);

    QList<AgentRun> runs_;
    int orphanTerminalEventCount_ = 0;
    std::optional<AgentOrphanTerminalEvent> lastOrphanTerminalEvent_;
    std::shared_ptr<AgentRunPersistence> persistence_;
};

} // namespace vellomark
