#pragma once

// A monitoring set-up over fakes: settings, run and task stores in memory, a fake clock, a
// presenter that answers with queued outcomes, and the reminder queue and coordinator
// over them (the bridge server's socket directory inside a temporary folder).

#include "AgentMonitoring/Core/AgentCompletionReminderQueue.h"
#include "AgentMonitoring/Core/AgentMonitorCoordinator.h"
#include "Core/AgentRunPersistence.h"
#include "Platform/ProcessTable.h"
#include "Platform/UserDefaults.h"

#include "AgentBridgeTestClient.h"
#include "support/FakeClock.h"
#include "support/MemoryLogSink.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <deque>
#include <map>
#include <memory>

#include <unistd.h>

namespace vellomark::test {

// Keeps runs in memory, as the database would across a restart.
class MemoryRunPersistence final : public AgentRunPersistence {
public:
    QList<AgentRun> loadAgentRuns() override { return runs; }
    void saveAgentRun(const AgentRun& run) override
    {
        for (AgentRun& stored : runs) {
            if (stored.id == run.id) {
                stored = run;
                return;
            }
        }
        runs.append(run);
    }
    void saveAgentRuns(const QList<AgentRun>& changed) override
    {
        for (const AgentRun& run : changed) {
            saveAgentRun(run);
        }
    }

    QList<AgentRun> runs;
};

// A process table that holds what the test puts in it (any other id is gone), or, once
// told, the system's own.
class FakeProcessTable final : public ProcessTable {
public:
    Entry entry(qint32 processID) const override
    {
        if (useSystemTable) {
            return ProcessTable::system()->entry(processID);
        }
        const auto found = entries.find(processID);
        return found == entries.end() ? Entry{Entry::Status::Gone, 0} : found->second;
    }

    std::map<qint32, Entry> entries;
    bool useSystemTable = false;
};

// The presenter: records each request and answers with the next queued outcome (shown
// when none is queued).
class FakePresenter {
public:
    struct Request {
        TodoTask task;
        FlightReminderActions actions;
        ReminderScheduleOptions options;
        QDateTime at;
    };

    explicit FakePresenter(Clock& clock) : clock_(clock) {}

    QCoro::Task<ReminderScheduleOutcome> schedule(TodoTask task, FlightReminderActions actions,
                                                  ReminderScheduleOptions options)
    {
        requests.push_back({std::move(task), std::move(actions), options, clock_.now()});
        ReminderScheduleOutcome outcome = ReminderScheduleOutcome::shown();
        if (!outcomes.empty()) {
            outcome = outcomes.front();
            outcomes.pop_front();
        }
        co_return outcome;
    }

    std::vector<Request> requests;
    std::deque<ReminderScheduleOutcome> outcomes;

private:
    Clock& clock_;
};

class MonitoringRig {
public:
    MonitoringRig()
        : defaults(std::make_shared<UserDefaults>(directory.filePath(QStringLiteral("UserDefaults.json")))),
          persistence(std::make_shared<MemoryRunPersistence>())
    {
        build();
    }

    // Everything but the defaults, the stored runs and the clock is made anew, as at a
    // launch after the process ended.
    void restart()
    {
        coordinator.reset();
        queue.reset();
        taskStore.reset();
        runStore.reset();
        settings.reset();
        build();
    }

    void enableMonitoring(bool enabled = true) { settings->updateAgentMonitoringEnabled(enabled); }

    AgentHookEnvelopeV1 envelope(AgentProvider provider, AgentHookEvent event, int session,
                                 std::optional<int> turn) const
    {
        AgentHookEnvelopeV1 envelope;
        envelope.provider = provider;
        envelope.event = event;
        envelope.sessionHash = testHash(session);
        if (turn) {
            envelope.turnHash = testHash(*turn);
        }
        envelope.occurredAt = clock.now();
        return envelope;
    }

    std::optional<TodoTask> task(const QUuid& id) const
    {
        for (const TodoTask& task : taskStore->tasks()) {
            if (task.id == id) {
                return task;
            }
        }
        return std::nullopt;
    }

    AgentRun run(const QUuid& id) const
    {
        for (const AgentRun& run : runStore->runs()) {
            if (run.id == id) {
                return run;
            }
        }
        ADD_FAILURE() << "no such run";
        return {};
    }

    // Runs the queued work of the event loop (the coordinator's run-list observer).
    static void drainEvents() { QCoreApplication::processEvents(); }

    QTemporaryDir directory;
    FakeClock clock;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<MemoryRunPersistence> persistence;
    std::shared_ptr<FakeProcessTable> processes = std::make_shared<FakeProcessTable>();
    FakePresenter presenter{clock};
    std::vector<AgentCompletionReminderItem> activated;
    bool activationSucceeds = true;
    int openAgentTasksCount = 0;

    std::unique_ptr<LocalSettingsStore> settings;
    std::unique_ptr<AgentRunStore> runStore;
    std::unique_ptr<TaskStore> taskStore;
    std::unique_ptr<AgentCompletionReminderQueue> queue;
    std::unique_ptr<AgentMonitorCoordinator> coordinator;

private:
    void build()
    {
        settings = std::make_unique<LocalSettingsStore>(defaults);
        runStore = std::make_unique<AgentRunStore>(persistence);
        AgentRunStore* runs = runStore.get();
        taskStore = std::make_unique<TaskStore>(
            TodoTaskList{}, nullptr,
            [runs](const QUuid& taskID, AgentRunUserOverride userOverride) {
                runs->recordUserOverride(taskID, userOverride);
            },
            clock);
        queue = std::make_unique<AgentCompletionReminderQueue>(AgentCompletionReminderQueue::Dependencies{
            defaults, *taskStore, *settings, PrivacyLogger(),
            [this](TodoTask task, FlightReminderActions actions, ReminderScheduleOptions options) {
                return presenter.schedule(std::move(task), std::move(actions), options);
            },
            [runs](const QList<QUuid>& runIDs, AgentRunReminderState state) {
                runs->updateReminderStates(runIDs, state);
            },
            [this](const AgentCompletionReminderItem& item) {
                activated.push_back(item);
                return activationSucceeds;
            },
            [this] { ++openAgentTasksCount; }, clock});
        coordinator = std::make_unique<AgentMonitorCoordinator>(
            *taskStore, *runStore, *settings, *queue,
            std::make_unique<AgentBridgeServer>(::getuid(), directory.path()), PrivacyLogger(), clock,
            processes);
    }
};

} // namespace vellomark::test
