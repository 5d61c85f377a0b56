/*
 * Keeps the list of agent runs in step with start and terminal events and with the user's choices.
 * A lookup turns an identity, run id or task id into an index in runs_, which stays valid because
 * runs are only replaced in place or appended. A change to one run is made on a copy and stored by
 * replace; a change to several goes through changeRuns, which edits the list directly. Publishing
 * the list and saving runs happen in those two methods only, so a new kind of change should go
 * through one of them.
 */
#include "AgentMonitoring/Core/AgentRunStore.h"

#include "Core/TextMetrics.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace vellomark {

namespace {

// The turn a lookup uses: trimmed, and none when nothing is left.
std::optional<QString> normalisedTurn(const std::optional<QString>& turn)
{
    return turn ? trimmedNonEmpty(*turn) : std::nullopt;
}

bool hasIdentity(const AgentRun& run, AgentProvider provider, const QString& session,
                 const std::optional<QString>& turn)
{
    // The turns are compared as optionals: two absent turns are equal, while an absent one never
    // equals a present one, so a session's runs with and without a turn stay apart.
    return run.provider == provider && run.sessionIdentityHash == session && run.turnIdentityHash == turn;
}

// `runs` stably ordered by the date `key` picks.
// `run` ended with `outcome` at `occurredAt`, its reminder waiting.
AgentRun endedRun(AgentRun run, AgentRunOutcome outcome, const QDateTime& occurredAt)
{
    run.state = AgentRunState::Terminal;
    run.outcome = outcome;
    run.endedAt = occurredAt;
    // An event can arrive late: with a last event at 10:00:05 and an end at 10:00:03, endedAt
    // becomes 10:00:03 while lastEventAt stays at 10:00:05, so it never moves back.
    run.lastEventAt = std::max(run.lastEventAt, occurredAt);
    run.reminderState = AgentRunReminderState::Pending;
    return run;
}

// Sorts its own copy by the value `key` returns, so runs_ keeps its order and the indexes into it
// stay right.
template <typename Key> QList<AgentRun> sortedBy(QList<AgentRun> runs, Key key)
{
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const AgentRun& a, const AgentRun& b) { return key(a) < key(b); });
    return runs;
}

} // namespace

AgentRunStore::AgentRunStore(std::shared_ptr<AgentRunPersistence> persistence, QObject* parent)
    : QObject(parent), persistence_(std::move(persistence))
{
    // The load emits nothing, since no listener can be connected during construction; whoever
    // needs the loaded runs reads runs().
    if (persistence_) {
        runs_ = persistence_->loadAgentRuns();
    }
}

QList<AgentRun> AgentRunStore::activeRuns() const
{
    QList<AgentRun> running;
    std::copy_if(runs_.cbegin(), runs_.cend(), std::back_inserter(running),
                 [](const AgentRun& run) { return run.state == AgentRunState::Running; });
    return sortedBy(std::move(running), [](const AgentRun& run) { return run.startedAt; });
}

QList<AgentRun> AgentRunStore::reminderRuns(AgentRunReminderState state) const
{
    QList<AgentRun> matching;
    std::copy_if(runs_.cbegin(), runs_.cend(), std::back_inserter(matching),
                 [state](const AgentRun& run) { return run.reminderState == state; });
    return sortedBy(std::move(matching), [](const AgentRun& run) { return run.lastEventAt; });
}

std::optional<qsizetype> AgentRunStore::indexOfRun(AgentProvider provider, const QString& sessionIdentityHash,
                                                   const std::optional<QString>& turnIdentityHash) const
{
    const std::optional<QString> turn = normalisedTurn(turnIdentityHash);
    std::optional<qsizetype> lastMatch;
    std::optional<qsizetype> lastRunning;
    for (qsizetype i = 0; i < runs_.size(); ++i) {
        if (!hasIdentity(runs_[i], provider, sessionIdentityHash, turn)) {
            continue;
        }
        // With a turn the first match answers at once. Without one several runs of a session can
        // match, so the scan goes on to the end: for ended, running, ended it remembers index 2 as
        // the last match and index 1 as the last running one, and returns 1.
        if (turn) {
            return i;
        }
        lastMatch = i;
        if (runs_[i].state == AgentRunState::Running) {
            lastRunning = i;
        }
    }
    return lastRunning ? lastRunning : lastMatch;
}

std::optional<qsizetype>
AgentRunStore::indexWhere(const std::function<bool(const AgentRun&)>& predicate) const
{
    const auto found = std::find_if(runs_.cbegin(), runs_.cend(), predicate);
    return found == runs_.cend() ? std::nullopt : std::optional<qsizetype>(found - runs_.cbegin());
}

std::optional<qsizetype> AgentRunStore::indexOfRunID(const QUuid& runID) const
{
    return indexWhere([&](const AgentRun& candidate) { return candidate.id == runID; });
}

std::optional<qsizetype> AgentRunStore::indexOfTaskID(const QUuid& taskID) const
{
    return indexWhere([&](const AgentRun& candidate) { return candidate.taskID == taskID; });
}

std::optional<AgentRun> AgentRunStore::runAt(std::optional<qsizetype> index) const
{
    // Returns a copy, which later changes to the list do not reach.
    return index ? std::optional<AgentRun>(runs_[*index]) : std::nullopt;
}

std::optional<AgentRun> AgentRunStore::run(AgentProvider provider, const QString& sessionIdentityHash,
                                           const std::optional<QString>& turnIdentityHash) const
{
    return runAt(indexOfRun(provider, sessionIdentityHash, turnIdentityHash));
}

std::optional<AgentRun> AgentRunStore::run(const QUuid& taskID) const
{
    return runAt(indexOfTaskID(taskID));
}

AgentRun AgentRunStore::replace(qsizetype index, const AgentRun& run)
{
    runs_[index] = run;
    emit runsChanged(runs_);
    if (persistence_) {
        persistence_->saveAgentRun(run);
    }
    return run;
}

AgentRunStartResult AgentRunStore::recordRunStart(AgentProvider provider, const QString& sessionIdentityHash,
                                                  const std::optional<QString>& turnIdentityHash,
                                                  const std::optional<QString>& workspaceDisplayName,
                                                  const std::optional<QString>& originBundleID,
                                                  std::optional<qint32> originProcessID,
                                                  const QDateTime& occurredAt)
{
    const std::optional<QString> turn = normalisedTurn(turnIdentityHash);
    std::optional<qsizetype> existing;
    // Without a turn, indexOfRun would fall back to an ended run, and the next turn of the session
    // would be taken for the old one. The backward scan therefore accepts running runs only and
    // stops at the last of them.
    if (turn) {
        existing = indexOfRun(provider, sessionIdentityHash, turn);
    } else {
        for (qsizetype i = runs_.size() - 1; i >= 0; --i) {
            if (hasIdentity(runs_[i], provider, sessionIdentityHash, std::nullopt) &&
                runs_[i].state == AgentRunState::Running) {
                existing = i;
                break;
            }
        }
    }
    if (existing) {
        const AgentRun found = runs_[*existing];
        // touchRun answers nothing for an ended run, so a start repeated after the end of its turn
        // returns that run as it is and does not set it running again. The existing run also keeps
        // its workspace name and bundle id.
        const auto touched = touchRun(found.id, occurredAt, originProcessID);
        return {touched.value_or(found), false};
    }

    AgentRun run;
    run.id = QUuid::createUuid();
    run.taskID = QUuid::createUuid();
    run.provider = provider;
    run.sessionIdentityHash = sessionIdentityHash;
    run.turnIdentityHash = turn;
    run.workspaceDisplayName = workspaceDisplayName;
    run.originBundleID = originBundleID;
    run.originProcessID = originProcessID;
    run.state = AgentRunState::Running;
    run.startedAt = occurredAt;
    run.lastEventAt = occurredAt;
    // Appending first gives replace a slot to write. It stores the same run there again and does
    // the publishing and saving, so an insertion takes the same path as a change.
    runs_.append(run);
    return {replace(runs_.size() - 1, run), true};
}

AgentRunTerminalResult AgentRunStore::recordRunTerminal(AgentProvider provider,
                                                        const QString& sessionIdentityHash,
                                                        const std::optional<QString>& turnIdentityHash,
                                                        AgentRunOutcome outcome, const QDateTime& occurredAt)
{
    const auto index = indexOfRun(provider, sessionIdentityHash, turnIdentityHash);
    if (!index) {
        recordOrphanTerminal(provider, outcome, occurredAt);
        return {std::nullopt, AgentRunTerminalDisposition::Orphaned};
    }
    const AgentRun& run = runs_[*index];
    // The first terminal event wins: a second one changes neither the outcome nor the end time,
    // and the reminder is not set to pending again.
    if (run.state == AgentRunState::Terminal) {
        return {run, AgentRunTerminalDisposition::Duplicate};
    }
    // endedRun takes the run by value, so the element `run` refers to is copied before replace
    // overwrites it.
    return {replace(*index, endedRun(run, outcome, occurredAt)), AgentRunTerminalDisposition::Updated};
}

void AgentRunStore::recordOrphanTerminal(AgentProvider provider, AgentRunOutcome outcome,
                                         const QDateTime& occurredAt)
{
    // The count goes on rising while only the newest event is kept.
    ++orphanTerminalEventCount_;
    lastOrphanTerminalEvent_ = AgentOrphanTerminalEvent{provider, outcome, occurredAt};
    emit orphanTerminalEventsChanged();
}

QList<AgentRun> AgentRunStore::recordRunsTerminal(const QList<QUuid>& runIDs, AgentRunOutcome outcome,
                                                  const QDateTime& occurredAt)
{
    // A set makes each test cheap while changeRuns walks the whole list, and repeated ids have no
    // effect.
    const QSet<QUuid> wanted(runIDs.cbegin(), runIDs.cend());
    return changeRuns([&](AgentRun& run) {
        if (run.state != AgentRunState::Running || !wanted.contains(run.id)) {
            return false;
        }
        run = endedRun(run, outcome, occurredAt);
        return true;
    });
}

std::optional<AgentRun> AgentRunStore::touchRun(const QUuid& runID, const QDateTime& lastEventAt,
                                                std::optional<qint32> originProcessID)
{
    const auto index = indexOfRunID(runID);
    if (!index || runs_[*index].state == AgentRunState::Terminal) {
        return std::nullopt;
    }
    AgentRun run = runs_[*index];
    // Equal times count as not later, so an event delivered twice causes one write. The origin
    // process id is then left alone too, even when a new one is given.
    if (!(lastEventAt > run.lastEventAt)) {
        return run;
    }
    run.lastEventAt = lastEventAt;
    if (originProcessID) {
        run.originProcessID = originProcessID;
    }
    return replace(*index, run);
}

std::optional<AgentRun> AgentRunStore::updateReminderState(const QUuid& runID, AgentRunReminderState state)
{
    return changeRun(indexOfRunID(runID), [state](AgentRun& run) { run.reminderState = state; });
}

std::optional<AgentRun> AgentRunStore::recordUserOverride(const QUuid& taskID,
                                                          AgentRunUserOverride userOverride)
{
    return changeRun(indexOfTaskID(taskID),
                     [userOverride](AgentRun& run) { run.userOverride = userOverride; });
}

std::optional<AgentRun> AgentRunStore::changeRun(std::optional<qsizetype> index,
                                                 const std::function<void(AgentRun&)>& change)
{
    if (!index) {
        return std::nullopt;
    }
    AgentRun run = runs_[*index];
    change(run);
    return replace(*index, run);
}

void AgentRunStore::markUnreadRemindersRead()
{
    changeRuns([](AgentRun& run) {
        if (run.reminderState != AgentRunReminderState::Unread) {
            return false;
        }
        run.reminderState = AgentRunReminderState::None;
        return true;
    });
}

void AgentRunStore::updateReminderStates(const QList<QUuid>& runIDs, AgentRunReminderState state)
{
    if (runIDs.isEmpty()) {
        return;
    }
    const QSet<QUuid> wanted(runIDs.cbegin(), runIDs.cend());
    changeRuns([&](AgentRun& run) {
        if (!wanted.contains(run.id)) {
            return false;
        }
        run.reminderState = state;
        return true;
    });
}

QList<AgentRun> AgentRunStore::changeRuns(const std::function<bool(AgentRun&)>& change)
{
    QList<AgentRun> changed;
    // `change` works on the stored run itself, so it must answer true whenever it altered
    // something: after a false answer the altered run would stay in memory but be left out of the
    // save.
    for (AgentRun& run : runs_) {
        if (change(run)) {
            changed.append(run);
        }
    }
    if (changed.isEmpty()) {
        return changed;
    }
    emit runsChanged(runs_);
    if (persistence_) {
        persistence_->saveAgentRuns(changed);
    }
    return changed;
}

} // namespace vellomark
